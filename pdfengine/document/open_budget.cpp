#include "pdfengine/document/open_budget.h"

#include <qpdf/QPDF.hh>
#include <stdexcept>
#include <utility>

#include "pdfengine/limits.h"

namespace pdfengine {

BudgetedInput::BudgetedInput(std::shared_ptr<InputSource> inner, std::uint64_t size)
    : inner_(std::move(inner)), budget_(kOpenReadFactor * size + kOpenReadAllowance) {}

void BudgetedInput::Spend(std::uint64_t bytes) {
    if (!armed_) return;
    spent_ += bytes;
    if (exceeded_.empty() && spent_ > budget_)
        exceeded_ = getName() + ": too damaged to repair (reading it took more than " +
                    std::to_string(kOpenReadFactor) + " times its size)";
    if (exceeded_.empty() && pdf_ != nullptr && pdf_->numWarnings() > kMaxOpenWarnings)
        exceeded_ = getName() + ": too damaged to repair (more than " + std::to_string(kMaxOpenWarnings) +
                    " problems)";
    // qpdf goes on past some errors: every read fails from here on, and the opener asks Exceeded().
    if (!exceeded_.empty()) throw std::runtime_error(exceeded_);
}

qpdf_offset_t BudgetedInput::findAndSkipNextEOL() {
    const qpdf_offset_t from = inner_->tell();
    const qpdf_offset_t found = inner_->findAndSkipNextEOL();
    setLastOffset(inner_->getLastOffset());  // qpdf's parser reads positions from the outer source
    Spend(static_cast<std::uint64_t>(inner_->tell() > from ? inner_->tell() - from : 1));
    return found;
}

size_t BudgetedInput::read(char* buffer, size_t length) {
    const size_t got = inner_->read(buffer, length);
    setLastOffset(inner_->getLastOffset());
    Spend(got + 1);  // an empty read is work too
    return got;
}

}  // namespace pdfengine
