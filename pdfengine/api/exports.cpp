// The C boundary of the engine: every export checks its arguments, forwards to the instance, and turns any
// exception into the export's failure value, so that nothing but plain results crosses into the caller.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dynapdf/dynapdf_exports.h"
#include "pdfengine/api/engine_instance.h"
#include "pdfengine/content/content.h"
#include "pdfengine/document/document.h"
#include "pdfengine/writing/writing.h"
#include "platform/atomic_file.h"
#include "platform/text_encoding.h"

using pdfengine::EngineInstance;

namespace {

// The live instances, owned here: a pointer the caller passes is used only when pdfNewPDF handed it out and
// it was not deleted since, so a stale or foreign pointer gives a failure result instead of a crash.
//
// Every call looks its instance up, and the rows of a batch call from several threads at once. So that the
// usual lookup writes nothing another thread reads (a shared lock's count would bounce between the cores),
// each thread remembers the instance it found last, good while no instance was deleted since: deleting bumps
// `deletions`, which lookups only read.
struct LiveInstances {
    std::shared_mutex lock;
    std::unordered_map<const void*, std::unique_ptr<EngineInstance>> instances;
    alignas(64) std::atomic<uint64_t> deletions{0};  // on a line of its own: the lock's line is written
};

LiveInstances& Live() {
    static LiveInstances live;
    return live;
}

struct FoundLast {
    const void* handle = nullptr;
    EngineInstance* instance = nullptr;
    uint64_t deletions = 0;  // LiveInstances::deletions when it was found
};

thread_local FoundLast foundLast;

void ReportFailure(EngineInstance* instance, const char* reason) noexcept {
    if (instance == nullptr) return;
    try {
        instance->Fail(reason);
    } catch (...) {
        // No room even for the reason: the failure value alone must do.
    }
}

EngineInstance* Find(void* inst) {
    if (inst == nullptr) return nullptr;
    LiveInstances& live = Live();
    FoundLast& last = foundLast;
    if (last.handle == inst && last.deletions == live.deletions.load(std::memory_order_acquire))
        return last.instance;
    std::shared_lock<std::shared_mutex> guard(live.lock);
    auto found = live.instances.find(inst);
    if (found == live.instances.end()) return nullptr;
    // Read under the lock, which a deletion holds while it counts itself: the count goes with this map.
    last = FoundLast{inst, found->second.get(), live.deletions.load(std::memory_order_relaxed)};
    return last.instance;
}

// Runs body with the instance, or returns failure when there is none or body throws. The instance's last
// error is cleared first, so that it always tells about this call; an error body raises becomes it.
template <typename Result, typename Body>
Result WithInstance(void* inst, Result failure, Body&& body) noexcept {
    EngineInstance* instance = nullptr;
    try {
        instance = Find(inst);
        if (instance == nullptr) return failure;
        instance->ClearError();
        return body(*instance);
    } catch (const std::bad_alloc&) {
        ReportFailure(instance, "out of memory");
    } catch (const std::exception& error) {
        ReportFailure(instance, error.what());
    } catch (...) {
        ReportFailure(instance, "unexpected error");
    }
    return failure;
}

int32_t Bool(bool value) {
    return value ? 1 : 0;
}

std::u16string_view Utf16(const uint16_t* text, int32_t len) {
    return {reinterpret_cast<const char16_t*>(text), static_cast<std::size_t>(len)};
}

// Byte text as UTF-8: kept when it is UTF-8, else read as Windows-1252 (the five bytes it leaves undefined
// as the C1 controls of the same value).
std::string TextAsUtf8(const char* bytes) {
    return Utf16ToAnsi(AnsiToUtf16(bytes));
}

int32_t SetFont(EngineInstance& instance, const char* family, int32_t style, double size, bool anyFamily) {
    if (family == nullptr || style < pdfengine::StyleRegular || style > pdfengine::StyleBoldItalic) return -1;
    std::optional<pdfengine::SelectedFonts> selected = pdfengine::SelectFonts(
        instance.Fonts(), instance.DocumentPdf(), TextAsUtf8(family), style, anyFamily);
    if (!selected) return -1;
    pdfengine::TextWriteState& state = instance.WriteState();
    state.documentFonts = std::move(selected->documentFonts);
    state.face = selected->face;
    state.pendingFace = std::move(selected->pendingFace);
    state.faceSource = selected->faceSource;
    state.twinFace = selected->twinFace;
    if (std::isfinite(size) && size > 0) state.fontSize = size;
    return std::max(state.face, 0);
}

std::string WithoutSubsetPrefix(const std::string& name) {
    return name.size() > 7 && name[6] == '+' ? name.substr(7) : name;
}

// The name of a document font for the log of what drew a text: its /BaseFont, else (Type 3 fonts need
// none) the name its descriptor gives, else "[unnamed]".
std::string DocumentFontName(const pdfengine::DecodedFont& font) {
    std::string name = WithoutSubsetPrefix(font.BaseFont());
    if (name.empty()) name = WithoutSubsetPrefix(font.Design().name);
    return name.empty() ? "[unnamed]" : name;
}

// The PostScript names of the system faces that draw text with face: face itself first, then the fallbacks
// that drew characters it lacks.
std::string SystemFacesOf(pdfengine::FaceId face, std::u16string_view text) {
    std::vector<pdfengine::FaceId> faces = {face};
    for (const pdfengine::PlacedGlyph& glyph : pdfengine::LayoutText(face, text)) {
        if (std::find(faces.begin(), faces.end(), glyph.face) == faces.end()) faces.push_back(glyph.face);
    }
    std::string names;
    for (const pdfengine::FaceId drawn : faces) {
        if (!names.empty()) names += ", ";
        names += pdfengine::FaceFileOf(drawn).postscriptName;
    }
    return names;
}

// New text (not a part of the record being rewritten, which keeps the producer's positioning) is kerned
// where the producer kerned the record's font, with the pairs the content shows.
pdfengine::KerningContext KerningFor(pdfengine::ContentEditor* content, std::u16string_view text) {
    if (content == nullptr || content->CurrentRecordHolds(text)) return {};
    if (!content->CurrentFontKerned()) return {};
    // The content is counted for the pairs only when a document font draws the text (a system face needs
    // none of them), and only for those of the text.
    return {true, [content](std::u16string_view kerned) { return content->CurrentPairKerning(kerned); },
            content->CurrentRecordKerningOf(text)};
}

bool ValidColorSpace(int32_t space) {
    return space >= 0 && space <= 2;
}

}  // namespace

extern "C" {

DYNAPDF_API void* pdfNewPDF(void) {
    try {
        auto instance = std::make_unique<EngineInstance>();
        void* handle = instance.get();
        LiveInstances& live = Live();
        std::unique_lock<std::shared_mutex> guard(live.lock);
        live.instances.emplace(handle, std::move(instance));
        return handle;
    } catch (...) {
        return nullptr;
    }
}

DYNAPDF_API int32_t pdfDeletePDF(void* inst) {
    try {
        if (inst == nullptr) return 0;
        LiveInstances& live = Live();
        std::unique_ptr<EngineInstance> instance;
        {
            std::unique_lock<std::shared_mutex> guard(live.lock);
            auto found = live.instances.find(inst);
            if (found == live.instances.end()) return 0;
            instance = std::move(found->second);
            live.instances.erase(found);
            live.deletions.fetch_add(1, std::memory_order_release);  // what any thread found last may be it
        }
        instance.reset();  // outside the lock: closing a document may take a while
        return 1;
    } catch (...) {
        return 0;
    }
}

DYNAPDF_API int32_t pdfCreateNewPDFA(void* inst, const char* outFile) {
    return WithInstance(inst, 0, [&](EngineInstance& instance) {
        return Bool(instance.CreateNewDocument(outFile != nullptr ? outFile : ""));
    });
}

DYNAPDF_API int32_t pdfSetImportFlags(void* inst, uint32_t flags) {
    return WithInstance(inst, 0, [&](EngineInstance& instance) {
        instance.SetImportFlags(flags);
        return 1;
    });
}

DYNAPDF_API int32_t pdfOpenImportFileA(void* inst, const char* path, int32_t /*pwdType*/, const char* pwd) {
    return WithInstance(inst, -1, [&](EngineInstance& instance) {
        if (path == nullptr || *path == '\0') return -1;
        return instance.OpenImportFile(path, pwd != nullptr ? pwd : "");
    });
}

DYNAPDF_API int32_t pdfOpenImportFileCheckedA(void* inst, const char* path, const char* md5,
                                              int32_t /*pwdType*/, const char* pwd) {
    return WithInstance(inst, -1, [&](EngineInstance& instance) {
        if (path == nullptr || *path == '\0' || md5 == nullptr || *md5 == '\0') return -1;
        return instance.OpenImportFile(path, pwd != nullptr ? pwd : "", md5);
    });
}

DYNAPDF_API int32_t pdfOpenImportBuffer(void* inst, const void* buffer, uint32_t bufSize, int32_t /*pwdType*/,
                                        const char* pwd) {
    return WithInstance(inst, -1, [&](EngineInstance& instance) {
        if (buffer == nullptr && bufSize > 0) return -1;
        std::string bytes(static_cast<const char*>(buffer), bufSize);
        return instance.OpenImportBuffer(std::move(bytes), pwd != nullptr ? pwd : "");
    });
}

DYNAPDF_API int32_t pdfOpenImportSharedBuffer(void* inst, const void* buffer, uint32_t bufSize,
                                              int32_t /*pwdType*/, const char* pwd) {
    return WithInstance(inst, -1, [&](EngineInstance& instance) {
        if (buffer == nullptr && bufSize > 0) return -1;
        const std::string_view bytes(buffer != nullptr ? static_cast<const char*>(buffer) : "", bufSize);
        return instance.OpenImportSharedBuffer(bytes, pwd != nullptr ? pwd : "");
    });
}

DYNAPDF_API void pdfDiscardTemporaryFiles(void) {
    try {
        DiscardLiveTemporaryFiles();
    } catch (...) {
    }
}

DYNAPDF_API int32_t pdfImportPDFFile(void* inst, int32_t destPage, double scaleX, double scaleY) {
    return WithInstance(
        inst, -1, [&](EngineInstance& instance) { return instance.ImportPages(destPage, scaleX, scaleY); });
}

DYNAPDF_API int32_t pdfCloseImportFile(void* inst) {
    return WithInstance(inst, 0, [&](EngineInstance& instance) {
        instance.CloseImportFile();
        return 1;
    });
}

DYNAPDF_API int32_t pdfHaveOpenDoc(void* inst) {
    return WithInstance(inst, 0, [&](EngineInstance& instance) { return Bool(instance.HaveOpenDoc()); });
}

DYNAPDF_API int32_t pdfSetOnErrorProc(void* inst, const void* data, TPDFErrorProc proc) {
    return WithInstance(inst, 0, [&](EngineInstance& instance) {
        instance.SetErrorProc(data, proc);
        return 1;
    });
}

DYNAPDF_API int32_t pdfOpenOutputFileA(void* inst, const char* path) {
    return WithInstance(inst, 0, [&](EngineInstance& instance) {
        if (path == nullptr) return 0;
        return Bool(instance.OpenOutputFile(path));
    });
}

DYNAPDF_API int32_t pdfCloseFile(void* inst) {
    return WithInstance(inst, 0, [&](EngineInstance& instance) { return Bool(instance.CloseFile()); });
}

DYNAPDF_API int32_t pdfEditPage(void* inst, int32_t page) {
    return WithInstance(inst, 0, [&](EngineInstance& instance) { return Bool(instance.EditPage(page)); });
}

DYNAPDF_API int32_t pdfEndPage(void* inst) {
    return WithInstance(inst, 0, [&](EngineInstance& instance) { return Bool(instance.EndPage()); });
}

DYNAPDF_API int32_t pdfChangeLinkAnnot(void* inst, int32_t handle, const char* url) {
    return WithInstance(inst, -1, [&](EngineInstance& instance) {
        pdfengine::LinkAnnotations* links = instance.Links();
        if (links == nullptr || url == nullptr) {
            instance.Fail("no document is open");
            return -1;
        }
        const int32_t result = links->ChangeToUri(handle, url);
        if (result < 0 && handle >= 0 && handle < links->Count()) {
            instance.Fail("annotation " + std::to_string(handle) + " is not a link");
        } else if (result < 0) {
            instance.Fail("there is no annotation " + std::to_string(handle) + ": the document has " +
                          std::to_string(links->Count()) +
                          (links->Count() == 1 ? " annotation" : " annotations"));
        }
        return result;
    });
}

DYNAPDF_API int32_t pdfInitStack(void* inst, TPDFStack* stack) {
    return WithInstance(inst, 0, [&](EngineInstance& instance) {
        pdfengine::ContentEditor* content = instance.OpenContent();
        // Until a record is read, text is written without spacing.
        instance.WriteState().spacing = {};
        instance.WriteState().lineWordGap = 0;
        instance.DeferWordGap(std::nullopt);
        if (content == nullptr || stack == nullptr) {
            instance.Fail("no page or template is open");
            return 0;
        }
        if (content->InitStack(*stack)) return 1;
        std::string reason;
        content->ReadWhole(&reason);
        instance.Fail("the open content cannot be read: " + reason);
        return 0;
    });
}

DYNAPDF_API int32_t pdfGetPageText(void* inst, TPDFStack* stack) {
    return WithInstance(inst, 0, [&](EngineInstance& instance) {
        pdfengine::ContentEditor* content = instance.OpenContent();
        if (content == nullptr || stack == nullptr) return 0;
        if (!content->NextRecord(*stack)) return 0;
        // Text written next (the record's own characters among it) keeps the record's spacing.
        instance.WriteState().spacing = content->CurrentSpacing();
        instance.DeferWordGap(content->CurrentWordGap());
        return 1;
    });
}

DYNAPDF_API int32_t pdfReplacePageTextA(void* inst, const char* newText, TPDFStack* stack) {
    return WithInstance(inst, 0, [&](EngineInstance& instance) {
        pdfengine::ContentEditor* content = instance.OpenContent();
        // Only removal is supported: new text is written with pdfWriteTextMatrixExW.
        if (content == nullptr || stack == nullptr || newText == nullptr || *newText != '\0') return 0;
        return Bool(content->RemoveCurrent(stack->CutAtPiece));
    });
}

DYNAPDF_API int32_t pdfFlushPageContent(void* inst, TPDFStack* /*stack*/) {
    return WithInstance(inst, 0, [&](EngineInstance& instance) {
        pdfengine::ContentEditor* content = instance.OpenContent();
        if (content == nullptr) {
            instance.Fail("no page or template is open");
            return 0;
        }
        if (content->Flush()) return 1;
        std::string reason;
        if (content->ReadWhole(&reason)) reason = "it could not be rewritten";
        instance.Fail("the changed content cannot be stored: " + reason);
        return 0;
    });
}

DYNAPDF_API int32_t pdfGetTemplCount(void* inst) {
    return WithInstance(inst, -1, [&](EngineInstance& instance) { return instance.TemplateCount(); });
}

DYNAPDF_API int32_t pdfEditTemplate(void* inst, int32_t index) {
    return WithInstance(inst, 0,
                        [&](EngineInstance& instance) { return Bool(instance.EditTemplate(index)); });
}

DYNAPDF_API int32_t pdfGetTemplHandle(void* inst) {
    return WithInstance(inst, -1, [&](EngineInstance& instance) { return instance.TemplateHandle(); });
}

DYNAPDF_API int32_t pdfEditTemplate2(void* inst, int32_t handle) {
    return WithInstance(
        inst, 0, [&](EngineInstance& instance) { return Bool(instance.EditTemplateByHandle(handle)); });
}

DYNAPDF_API int32_t pdfEndTemplate(void* inst) {
    return WithInstance(inst, 0, [&](EngineInstance& instance) { return Bool(instance.EndTemplate()); });
}

DYNAPDF_API int32_t fntGetFont(int32_t handle, TPDFFontInfo* info) {
    try {
        if (info == nullptr) return 0;
        return Bool(pdfengine::FontRegistry::Describe(handle, *info));
    } catch (...) {
        return 0;
    }
}

DYNAPDF_API int32_t pdfSetFontExA(void* inst, const char* family, int32_t style, double size,
                                  int32_t /*embed*/, int32_t /*codePage*/) {
    return WithInstance(
        inst, -1, [&](EngineInstance& instance) { return SetFont(instance, family, style, size, false); });
}

DYNAPDF_API int32_t pdfSetFontA(void* inst, const char* family, int32_t style, double size, int32_t /*embed*/,
                                int32_t /*codePage*/) {
    return WithInstance(
        inst, -1, [&](EngineInstance& instance) { return SetFont(instance, family, style, size, true); });
}

DYNAPDF_API int32_t pdfSetFillColorSpace(void* inst, int32_t space) {
    return WithInstance(inst, -1, [&](EngineInstance& instance) {
        if (!ValidColorSpace(space)) return -1;
        instance.WriteState().fillSpace = space;
        return 0;
    });
}

DYNAPDF_API int32_t pdfSetFillColor(void* inst, uint32_t color) {
    return WithInstance(inst, -1, [&](EngineInstance& instance) {
        instance.WriteState().fillColor = color;
        return 0;
    });
}

DYNAPDF_API int32_t pdfSetStrokeColorSpace(void* inst, int32_t space) {
    return WithInstance(inst, -1, [&](EngineInstance& instance) {
        if (!ValidColorSpace(space)) return -1;
        instance.WriteState().strokeSpace = space;
        return 0;
    });
}

DYNAPDF_API int32_t pdfSetStrokeColor(void* inst, uint32_t color) {
    return WithInstance(inst, -1, [&](EngineInstance& instance) {
        instance.WriteState().strokeColor = color;
        return 0;
    });
}

DYNAPDF_API int32_t pdfSetTextDrawMode(void* inst, int32_t mode) {
    return WithInstance(inst, -1, [&](EngineInstance& instance) {
        if (mode < 0 || mode > 7) return -1;  // the eight render modes of Tr
        instance.WriteState().drawMode = mode;
        return 0;
    });
}

DYNAPDF_API int32_t pdfChangeFontSize(void* inst, double size) {
    return WithInstance(inst, -1, [&](EngineInstance& instance) {
        if (!std::isfinite(size)) return -1;
        instance.WriteState().fontSize = size;
        return 0;
    });
}

DYNAPDF_API int32_t pdfWriteTextMatrixExW(void* inst, const Matrix* m, const uint16_t* text, int32_t len) {
    return WithInstance(inst, 0, [&](EngineInstance& instance) {
        pdfengine::ContentEditor* content = instance.OpenContent();
        pdfengine::TextWriteState& state = instance.TakeWordGap();
        if (content == nullptr || m == nullptr || len < 0 || (text == nullptr && len > 0) ||
            !pdfengine::HasFace(state)) {
            return 0;
        }
        if (len == 0) return 1;
        const std::u16string_view shown = Utf16(text, len);
        const pdfengine::KerningContext kerning = KerningFor(content, shown);
        if (std::optional<pdfengine::DocumentFontRun> run =
                pdfengine::DocumentRunFor(state, shown, kerning)) {
            if (!content->WriteEncodedText(*m, run->font->object, run->bytes, state,
                                           pdfengine::DocumentRunWordBreaks(*run), run->adjustments))
                return 0;
            instance.WrittenFonts()[std::u16string(shown)] = {0, DocumentFontName(*run->font->font)};
            content->NoteWritten(*m, shown, pdfengine::DocumentRunWidth(*run, state.fontSize, state.spacing));
            return 1;
        }
        // The system face draws the text whole where it can (the twin, when only it has every letter).
        int32_t source = 0;
        const pdfengine::FaceId face = pdfengine::FaceForText(state, shown, &source);
        if (face < 0) return 0;
        pdfengine::TextWriteState drawn = state;
        drawn.face = face;
        if (!content->WriteText(*m, shown, drawn, kerning.kern)) return 0;
        content->NoteWritten(
            *m, shown, pdfengine::WrittenWidth(face, shown, state.fontSize, state.spacing, kerning.kern));
        instance.WrittenFonts()[std::u16string(shown)] = {source, SystemFacesOf(face, shown)};
        return 1;
    });
}

DYNAPDF_API double pdfGetTextWidthExW(void* inst, const uint16_t* text, int32_t len) {
    return WithInstance(inst, 0.0, [&](EngineInstance& instance) {
        pdfengine::TextWriteState& state = instance.TakeWordGap();
        if (text == nullptr || len <= 0 || !pdfengine::HasFace(state)) return 0.0;
        return pdfengine::WrittenTextWidth(state, Utf16(text, len),
                                           KerningFor(instance.OpenContent(), Utf16(text, len)));
    });
}

DYNAPDF_API const char* pdfGetLastErrorA(void* inst) {
    // Not through WithInstance: asking must not clear what it asks for.
    try {
        EngineInstance* instance = Find(inst);
        return instance != nullptr ? instance->LastError().c_str() : "";
    } catch (...) {
        return "";
    }
}

DYNAPDF_API int32_t pdfIsContentReadWhole(void* inst) {
    return WithInstance(inst, -1, [&](EngineInstance& instance) {
        pdfengine::ContentEditor* content = instance.OpenContent();
        if (content == nullptr) {
            instance.Fail("no page or template is open");
            return -1;
        }
        std::string reason;
        if (content->ReadWhole(&reason)) return 1;
        const int32_t handle = instance.TemplateHandle();
        instance.Fail(
            (handle < 0 ? std::string("the page's content") : "template " + std::to_string(handle)) +
            " could not be read whole: " + reason);
        return 0;
    });
}

DYNAPDF_API int32_t pdfGetTextFontA(void* inst, const uint16_t* text, int32_t len, char* font,
                                    int32_t fontSize) {
    return WithInstance(inst, -1, [&](EngineInstance& instance) {
        if (text == nullptr || len <= 0 || !instance.HaveOpenDoc()) return -1;
        const auto found = instance.WrittenFonts().find(std::u16string(Utf16(text, len)));
        if (found == instance.WrittenFonts().end()) return -1;
        if (font != nullptr && fontSize > 0) {
            const std::string& names = found->second.fonts;
            const std::size_t copied = std::min(names.size(), static_cast<std::size_t>(fontSize - 1));
            names.copy(font, copied);
            font[copied] = '\0';
        }
        return found->second.source;
    });
}

DYNAPDF_API int32_t pdfGetPageCount(void* inst) {
    return WithInstance(inst, -1, [&](EngineInstance& instance) { return instance.PageCount(); });
}

DYNAPDF_API int32_t pdfGetAnnotCount(void* inst) {
    return WithInstance(inst, -1, [&](EngineInstance& instance) {
        pdfengine::LinkAnnotations* links = instance.Links();
        return links != nullptr ? links->Count() : -1;
    });
}

DYNAPDF_API int32_t pdfGetAnnotInfoA(void* inst, int32_t handle, int32_t* page, int32_t* isLink, char* uri,
                                     int32_t uriSize) {
    return WithInstance(inst, -1, [&](EngineInstance& instance) {
        pdfengine::LinkAnnotations* links = instance.Links();
        if (links == nullptr) return -1;
        std::optional<pdfengine::LinkAnnotations::Info> info = links->Describe(handle);
        if (!info) return -1;
        if (page != nullptr) *page = info->page;
        if (isLink != nullptr) *isLink = Bool(info->isLink);
        const std::string address = info->uri.value_or("");
        if (uri != nullptr && uriSize > 0) {
            std::size_t copied = std::min(address.size(), static_cast<std::size_t>(uriSize - 1));
            address.copy(uri, copied);
            uri[copied] = '\0';
        }
        if (address.size() > static_cast<std::size_t>(INT32_MAX)) return INT32_MAX;
        return static_cast<int32_t>(address.size());
    });
}

}  // extern "C"
