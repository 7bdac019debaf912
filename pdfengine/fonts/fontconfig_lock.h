// The one lock over fontconfig. fontconfig's configuration is process-wide and not safe for concurrent use,
// and engine instances may work in separate threads: every call into fontconfig, wherever it is made (the
// standard fonts' metrics, matching system fonts, character fallback), is made while a FontconfigLock is
// held, and so is every cache of fontconfig's answers.
#pragma once

#include <fontconfig/fontconfig.h>

#include <memory>
#include <mutex>

namespace pdfengine {

class FontconfigLock {
  public:
    // Waits for the lock; initialises fontconfig on first use. Throws std::runtime_error when fontconfig
    // cannot be initialised.
    FontconfigLock();
    FontconfigLock(const FontconfigLock&) = delete;
    FontconfigLock& operator=(const FontconfigLock&) = delete;

    // The configuration, valid while the lock is held.
    FcConfig* Config() const;

  private:
    std::unique_lock<std::mutex> lock_;
};

// Owners of fontconfig's objects.
struct FcPatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FcFontSetDeleter {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
struct FcCharSetDeleter {
    void operator()(FcCharSet* s) const { FcCharSetDestroy(s); }
};
struct FcObjectSetDeleter {
    void operator()(FcObjectSet* s) const { FcObjectSetDestroy(s); }
};
using FcPatternPtr = std::unique_ptr<FcPattern, FcPatternDeleter>;
using FcFontSetPtr = std::unique_ptr<FcFontSet, FcFontSetDeleter>;
using FcCharSetPtr = std::unique_ptr<FcCharSet, FcCharSetDeleter>;
using FcObjectSetPtr = std::unique_ptr<FcObjectSet, FcObjectSetDeleter>;

}  // namespace pdfengine
