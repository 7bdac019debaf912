#include "pdfengine/fonts/fontconfig_lock.h"

#include <cstdlib>
#include <stdexcept>

namespace pdfengine {

namespace {

std::mutex& FontconfigMutex() {
    static std::mutex mutex;
    return mutex;
}

bool initialised = false;  // guarded by FontconfigMutex()

}  // namespace

FontconfigLock::FontconfigLock() : lock_(FontconfigMutex()) {
    if (!initialised) {
        if (!FcInit()) throw std::runtime_error("fontconfig could not be initialised");
        initialised = true;
        // The configuration fontconfig loads once is released when the process ends, so that a leak
        // checker sees only real leaks. The mutex (constructed before) outlives this handler.
        std::atexit([] {
            std::lock_guard<std::mutex> guard(FontconfigMutex());
            FcFini();
        });
    }
}

FcConfig* FontconfigLock::Config() const {
    return FcConfigGetCurrent();
}

}  // namespace pdfengine
