// Loading a shared library at run time and finding its exports by name. A small interface so that the
// binding does not depend on the platform's calls; the caller owns the module handle and frees it.
#pragma once

#include <string>

// Loads the library file `name` (a bare name is searched for along the executable's library search path:
// LD_LIBRARY_PATH, its RUNPATH, the system folders; then by dlopen itself), its symbols kept local to the
// module. A module file found is loaded after the libraries it names, each on its own, which shortens the
// loader's symbol lookups. Functions are bound when first called, as a program's own libraries are: a
// module that must not fail later (the engine) is linked with -z now, which binds its own imports as it
// loads. Returns null when it cannot be loaded.
void* LoadModule(const std::string& name);

// The address of the export `name` in `module`, or null when the module does not export it.
void* ModuleSymbol(void* module, const char* name);

// Releases one load of `module`; null does nothing.
void FreeModule(void* module);
