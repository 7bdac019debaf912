// Loading the engine module takes a while (the module and what it needs: qpdf, FreeType, HarfBuzz,
// fontconfig, GnuTLS), time a command can spend reading and checking its package instead. A preload loads
// the module on a thread of its own, so that the first TPDF finds it loaded (a second load of a loaded
// module only counts it). Nothing is reported: a module that cannot be loaded fails the first TPDF as
// before. Wait before the first TPDF: the loading (the libraries' own initialisation included) is then
// ordered before everything the engine does, on every thread started later. The destructor waits too,
// and releases the preload's own load.
#pragma once

#include <string>
#include <thread>

class EnginePreload {
  public:
    explicit EnginePreload(std::string libraryName);
    ~EnginePreload();
    EnginePreload(const EnginePreload&) = delete;
    EnginePreload& operator=(const EnginePreload&) = delete;

    void Wait();

  private:
    void* module_ = nullptr;  // written by the thread, read after it ends
    std::thread thread_;
};
