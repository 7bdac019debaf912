// The work qpdf may do while it opens a document. qpdf 11.3 has no bound of its own: repairing a damaged
// cross-reference table (of an encrypted file above all) can read the file over and over and collect a
// warning per object for minutes. The document is read through a BudgetedInput, which counts the bytes
// qpdf reads and the warnings it collects, and fails every read past the budget, so that the open ends
// with a reason instead of running on.
#pragma once

#include <cstdint>
#include <memory>
#include <qpdf/InputSource.hh>
#include <string>

class QPDF;

namespace pdfengine {

class BudgetedInput : public InputSource {
  public:
    // Reads inner, which holds size bytes. The budget: kOpenReadFactor times size plus kOpenReadAllowance
    // bytes read, and kMaxOpenWarnings warnings of pdf (may be set later).
    BudgetedInput(std::shared_ptr<InputSource> inner, std::uint64_t size);
    void Watch(const QPDF* pdf) { pdf_ = pdf; }
    // Ends the budget: the document was opened, later reads are the run's own.
    void Disarm() { armed_ = false; }
    // Why the budget ran out; empty while it lasts. qpdf recovers from some failed reads, so the opener
    // checks this after opening.
    const std::string& Exceeded() const { return exceeded_; }

    qpdf_offset_t findAndSkipNextEOL() override;
    std::string const& getName() const override { return inner_->getName(); }
    qpdf_offset_t tell() override { return inner_->tell(); }
    void seek(qpdf_offset_t offset, int whence) override { inner_->seek(offset, whence); }
    void rewind() override { inner_->rewind(); }
    size_t read(char* buffer, size_t length) override;
    void unreadCh(char ch) override { inner_->unreadCh(ch); }

  private:
    void Spend(std::uint64_t bytes);

    std::shared_ptr<InputSource> inner_;
    const QPDF* pdf_ = nullptr;
    std::uint64_t budget_;
    std::uint64_t spent_ = 0;
    bool armed_ = true;
    std::string exceeded_;
};

}  // namespace pdfengine
