#include "pdflib/engine_preload.h"

#include <system_error>
#include <utility>

#include "platform/module_loader.h"

EnginePreload::EnginePreload(std::string libraryName) {
    try {
        thread_ = std::thread([this, name = std::move(libraryName)] { module_ = LoadModule(name); });
    } catch (const std::system_error&) {
        // No thread to spare: the first TPDF loads the module itself.
    }
}

void EnginePreload::Wait() {
    if (thread_.joinable()) thread_.join();
}

EnginePreload::~EnginePreload() {
    Wait();
    FreeModule(module_);
}
