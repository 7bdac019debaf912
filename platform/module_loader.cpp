#include "platform/module_loader.h"

#include <dlfcn.h>

void* LoadModule(const std::string& name) {
    return dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* ModuleSymbol(void* module, const char* name) {
    if (module == nullptr) return nullptr;
    return dlsym(module, name);
}

void FreeModule(void* module) {
    if (module != nullptr) dlclose(module);
}
