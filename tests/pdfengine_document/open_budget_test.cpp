// The work budget of opening: a file whose repair would read it over and over ends with a reason, and the
// damaged files of the corpus still open.
#include <gtest/gtest.h>

#include <string>

#include "dynapdf/dynapdf_exports.h"
#include "engine_handle.h"
#include "test_support.h"

namespace {

using namespace enginetest;

// A page tree whose kids are streams with a /Length far past the end and no endstream: repairing each one
// scans to the end of the file, so the work grows with the square of the file's size.
std::string EndlessRepairs(int kids) {
    std::string pdf =
        "%PDF-1.7\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n2 0 obj << /Type /Pages /Kids [";
    for (int i = 0; i < kids; ++i) pdf += std::to_string(3 + i) + " 0 R ";
    pdf += "] /Count " + std::to_string(kids) + " >> endobj\n";
    for (int i = 0; i < kids; ++i)
        pdf += std::to_string(3 + i) + " 0 obj << /Type /Page /Parent 2 0 R /Length 99999999 >> stream\nxx\n";
    return pdf + "trailer << /Root 1 0 R >>\n%%EOF\n";
}

TEST(OpenBudget, EndlessRepairsEndWithAReasonAndDamagedFilesStillOpen) {
    EngineHandle engine;
    const std::string endless = EndlessRepairs(4000);
    EXPECT_LT(pdfOpenImportBuffer(engine.get(), endless.data(), static_cast<uint32_t>(endless.size()), 0, ""),
              0);
    EXPECT_NE(std::string(pdfGetLastErrorA(engine.get())).find("too damaged to repair"), std::string::npos)
        << pdfGetLastErrorA(engine.get());

    const std::string damaged = ReadBytes(std::string(CORPUS_DIR) + "/cairo-links-damaged.pdf");
    EXPECT_EQ(pdfOpenImportBuffer(engine.get(), damaged.data(), static_cast<uint32_t>(damaged.size()), 0, ""),
              0)
        << pdfGetLastErrorA(engine.get());
}

}  // namespace
