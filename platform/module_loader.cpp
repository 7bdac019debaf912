#include "platform/module_loader.h"

#include <dlfcn.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/needed_libraries.h"

namespace {

// The folders the dynamic loader searches for the executable's own libraries, in its order
// (LD_LIBRARY_PATH, the executable's RUNPATH with $ORIGIN expanded, the system folders).
std::vector<std::string> ExecutableSearchPath() {
    std::vector<std::string> folders;
    void* program = dlopen(nullptr, RTLD_NOW);
    if (program == nullptr) return folders;
    Dl_serinfo size{};
    if (dlinfo(program, RTLD_DI_SERINFOSIZE, &size) == 0 && size.dls_size >= sizeof(Dl_serinfo)) {
        std::unique_ptr<void, void (*)(void*)> buffer(std::malloc(size.dls_size), &std::free);
        auto* info = static_cast<Dl_serinfo*>(buffer.get());
        if (info != nullptr) {
            *info = size;  // dls_size and dls_cnt tell dlinfo how much room there is
            if (dlinfo(program, RTLD_DI_SERINFO, info) == 0) {
                for (unsigned i = 0; i < info->dls_cnt; ++i)
                    folders.emplace_back(info->dls_serpath[i].dls_name);
            }
        }
    }
    dlclose(program);
    return folders;
}

// Opens the library file at `path` after the libraries it names, each loaded on its own with what it needs.
// The loader looks a library's symbols up along the list of the load that brought it in: loaded together
// with the engine, qpdf, GnuTLS and GnuTLS's crypto libraries would look each of their many references to
// themselves up behind the engine's other libraries; loaded on their own, behind their own few (the engine
// loads in 10.3 instead of 12.1 M instructions). The module takes references of its own to them; the first
// ones are released, also when the module fails to load.
void* OpenModule(const std::string& path) {
    std::vector<void*> dependencies;
    for (const std::string& needed : NeededLibraries(path)) {
        if (void* dependency = dlopen(needed.c_str(), RTLD_LAZY | RTLD_LOCAL))
            dependencies.push_back(dependency);
    }
    void* module = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    for (void* dependency : dependencies) dlclose(dependency);
    return module;
}

}  // namespace

void* LoadModule(const std::string& name) {
    if (name.find('/') != std::string::npos) return OpenModule(name);
    // A bare name is looked up along the executable's own search path, explicitly: dlopen searches the
    // RUNPATH of its caller, and under the sanitizers the caller is their runtime, which has none.
    for (const std::string& folder : ExecutableSearchPath()) {
        if (void* module = OpenModule(folder + "/" + name)) return module;
    }
    return dlopen(name.c_str(), RTLD_LAZY | RTLD_LOCAL);
}

void* ModuleSymbol(void* module, const char* name) {
    if (module == nullptr) return nullptr;
    return dlsym(module, name);
}

void FreeModule(void* module) {
    if (module != nullptr) dlclose(module);
}
