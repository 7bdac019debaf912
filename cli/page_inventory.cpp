/*
 * Collects the text records of one page and the link annotations of the whole document from the
 * engine. For text, a short-lived walker reads the page's own content, then lets WalkTemplates
 * call back for each template, and appends to one list, so reading order is record order. Links
 * come from a single pass over all annotations, sorted into pages.
 */
#include "cli/page_inventory.h"

#include <set>

#include "cli/command_errors.h"
#include "textedit/matrix.h"
#include "textedit/template_walk.h"

namespace {

class PageWalk {
  public:
    PageWalk(TPDF& pdf, int32_t page) : pdf_(pdf), page_(page) {}

    std::vector<InventoryRecord> Run() {
        ReadContent(-1);
        // Each template once per page, however often and however deep the page draws it.
        TemplateWalk walk;
        // insert reports true only for a handle not seen before, which is how a template drawn
        // twice is read once.
        walk.firstVisit = [this](int32_t handle) { return seen_.insert(handle).second; };
        walk.read = [this](int32_t handle) { ReadContent(handle); };
        walk.cannotOpen = [this](int32_t index) { Fail("open template " + std::to_string(index)); };
        WalkTemplates(pdf_, walk);
        // Moves the list out, so a PageWalk serves for one Run.
        return std::move(records_);
    }

  private:
    void Fail(const std::string& what) {
        throw CommandFailure("page " + std::to_string(page_) + ": the engine cannot " + what);
    }

    void ReadContent(int32_t content) {
        // Each content starts with its own zeroed stack, so no text state carries over from the
        // one read before.
        TPDFStack stack{};
        if (!pdf_.InitStack(stack)) Fail("read the text");
        // Ends when the engine returns false or reports no more text; either way the records read
        // so far stay.
        while (pdf_.GetPageText(stack) && stack.TextPresent != 0)
            records_.push_back(Describe(stack, content));
    }

    InventoryRecord Describe(const TPDFStack& stack, int32_t content) {
        InventoryRecord record;
        record.Content = content;
        for (int32_t i = 0; i < stack.PieceCount; ++i) {
            const TPDFPiece& piece = stack.Pieces[i];
            // Length counts 16-bit units, not bytes; pieces without text are skipped.
            if (piece.Text && piece.Length > 0)
                record.Text.append(reinterpret_cast<const char16_t*>(piece.Text), piece.Length);
        }
        TPDFFontInfo info{};
        if (stack.FontHandle != 0 && pdf_.GetFont(stack.FontHandle, info) && info.BaseFont)
            record.Font = info.BaseFont;
        // Joins the text matrix with the content's own, so that size and origin come from the same
        // transformation.
        const Matrix combined = MatrixMultiply(stack.CTM, stack.TextMatrix);
        // A font size of 12 with a matrix scale of 2 gives 24.
        record.Size = stack.FontSize * MatrixScale(combined);
        record.X = 0.0;
        record.Y = 0.0;
        // Transforms the point (0, 0) in place, which gives where the text starts.
        TransformPoint(combined, record.X, record.Y);
        return record;
    }

    TPDF& pdf_;
    int32_t page_;
    std::set<int32_t> seen_;
    std::vector<InventoryRecord> records_;
};

}  // namespace

std::vector<InventoryRecord> PageRecords(TPDF& pdf, int32_t page) {
    return PageWalk(pdf, page).Run();
}

std::vector<std::vector<InventoryLink>> LinksByPage(TPDF& pdf, int32_t pageCount) {
    // A negative count would turn into a huge size, so it gives an empty list instead.
    std::vector<std::vector<InventoryLink>> links(pageCount > 0 ? pageCount : 0);
    const int32_t count = pdf.GetAnnotCount();
    for (int32_t handle = 0; handle < count; ++handle) {
        TPDF::AnnotInfo info;
        if (!pdf.GetAnnotInfo(handle, info) || !info.isLink) continue;
        // Pages count from 1, so page 1 goes to links[0]; a link whose page lies outside the range
        // is left out, as it would index past the vector.
        if (info.page < 1 || info.page > pageCount) continue;
        links[info.page - 1].push_back(InventoryLink{handle, info.uri});
    }
    return links;
}
