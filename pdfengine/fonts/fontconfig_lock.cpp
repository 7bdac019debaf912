#include "pdfengine/fonts/fontconfig_lock.h"

#include <atomic>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <system_error>

namespace pdfengine {

namespace {

std::mutex& FontconfigMutex() {
    static std::mutex mutex;
    return mutex;
}

bool initialised = false;  // guarded by FontconfigMutex()
std::atomic<bool> warmUpStarted{false};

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

void FontconfigWarmUp::Start() {
    if (thread_.joinable() || warmUpStarted.exchange(true)) return;
    try {
        thread_ = std::thread([] {
            try {
                const FontconfigLock lock;
            } catch (const std::exception&) {
                // The lock taken for real work tries again and reports the failure.
            }
        });
    } catch (const std::system_error&) {
        // No thread to spare: fontconfig starts when it is first needed, as without a warm-up.
    }
}

FontconfigWarmUp::~FontconfigWarmUp() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace pdfengine
