// Shared by the end-to-end tests of velmora: a scratch folder per test, running velmora and the
// independent checkers (pdftotext, qpdf), and reading their answers.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/process_runner.h"
#include "tests/support/file_bytes.h"

namespace cli_test {

namespace fs = std::filesystem;

inline const std::string kCorpus = CORPUS_DIR;

inline ProcessResult Velmora(std::vector<std::string> args) {
    args.insert(args.begin(), VELMORA_BIN);
    return RunProcess(args);
}

inline std::string ReadFile(const fs::path& path) {
    return testsupport::ReadBytes(path);
}

// pdftotext's text with every run of white space read as one space.
inline std::string PdfText(const fs::path& pdf) {
    const ProcessResult r = RunProcess({"/usr/bin/pdftotext", "-q", "-raw", pdf.string(), "-"});
    std::istringstream words(r.Out);
    std::string text, word;
    while (words >> word) text += (text.empty() ? "" : " ") + word;
    return text;
}

inline int Occurrences(const std::string& text, const std::string& needle) {
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
        ++n;
    return n;
}

// The URI of every link action, as qpdf reads them.
inline std::vector<std::string> LinkUris(const fs::path& pdf) {
    const ProcessResult r = RunProcess({"/usr/bin/qpdf", "--json", "--json-key=qpdf", pdf.string()});
    std::vector<std::string> uris;
    static const std::regex uri(R"re("/URI": "u:((?:[^"\\]|\\.)*)")re");
    for (auto it = std::sregex_iterator(r.Out.begin(), r.Out.end(), uri); it != std::sregex_iterator();
         ++it) {
        uris.push_back((*it)[1]);
    }
    return uris;
}

inline int QpdfCheck(const fs::path& pdf) {
    return RunProcess({"/usr/bin/qpdf", "--check", pdf.string()}).ExitCode;
}

class ScratchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        }
        dir_ = fs::temp_directory_path() / ("velmora_cli_" + name + "_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // Makes a package of a corpus PDF in the folder "pkg" with the given package arguments.
    std::string MakePackage(const std::string& corpusPdf, std::vector<std::string> extra) {
        std::vector<std::string> args = {"package", kCorpus + "/" + corpusPdf, "--output-dir", Path("pkg")};
        args.insert(args.end(), extra.begin(), extra.end());
        const ProcessResult r = Velmora(args);
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        return Path("pkg");
    }

    fs::path dir_;
};

}  // namespace cli_test
