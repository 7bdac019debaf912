/*
 * Answers as an editor of content without text: it keeps the owner it was given, finds no records
 * and refuses removals and writes, while Flush succeeds with nothing stored.
 */
#include "pdfengine/content_editor.h"

namespace pdfengine {

struct ContentEditor::Impl {
    QPDFObjectHandle owner;
    std::vector<QPDFObjectHandle> templates;
};

ContentEditor::ContentEditor(QPDF&, QPDFObjectHandle owner, bool, FontProvider&, EmbeddedFonts&)
    : impl_(std::make_unique<Impl>()) {
    impl_->owner = owner;
}
ContentEditor::~ContentEditor() = default;
bool ContentEditor::InitStack(TPDFStack&) { return true; }
bool ContentEditor::NextRecord(TPDFStack& stack) {
    // Cleared so that a caller reusing its stack sees no text from before.
    stack.TextPresent = 0;
    return false;
}
// The reference points into impl_ and is valid only while the editor lives.
const std::vector<QPDFObjectHandle>& ContentEditor::Templates() { return impl_->templates; }
bool ContentEditor::RemoveCurrent(int32_t) { return false; }
bool ContentEditor::WriteText(const Matrix&, std::u16string_view, const TextWriteState&) { return false; }
bool ContentEditor::Flush() { return true; }
QPDFObjectHandle ContentEditor::Owner() const { return impl_->owner; }

}  // namespace pdfengine
