#include "pdfengine/fonts/fontconfig_lock.h"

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
    }
}

FcConfig* FontconfigLock::Config() const {
    return FcConfigGetCurrent();
}

}  // namespace pdfengine
