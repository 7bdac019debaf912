// The one lock over fontconfig. fontconfig's configuration is process-wide and not safe for concurrent use,
// and engine instances may work in separate threads: every call into fontconfig, wherever it is made (the
// standard fonts' metrics, matching system fonts, character fallback), is made while a FontconfigLock is
// held, and so is every cache of fontconfig's answers.
#pragma once

#include <fontconfig/fontconfig.h>

#include <memory>
#include <mutex>
#include <thread>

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

// Reading fontconfig's configuration and caches (FcInit) takes longer than opening and reading a small
// document, and a document opened to be rebranded will most likely need a system face (the kerning of new
// text, text its own fonts cannot draw). A warm-up does it on a thread of its own, under the lock, so that
// the first FontconfigLock of the work finds it done or waits only for the rest. Once per process: a
// warm-up started when fontconfig is initialised or already being warmed up does nothing. The destructor
// waits for the thread.
class FontconfigWarmUp {
  public:
    FontconfigWarmUp() = default;
    ~FontconfigWarmUp();
    FontconfigWarmUp(const FontconfigWarmUp&) = delete;
    FontconfigWarmUp& operator=(const FontconfigWarmUp&) = delete;

    void Start();

  private:
    std::thread thread_;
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
