// The test side of the scripted engine library: loads it once for the whole test program (so its state
// outlives each run's own load and release) and reaches its control functions.
#pragma once

#include <dlfcn.h>

#include <stdexcept>
#include <string>

class StubEngine {
  public:
    static StubEngine& Get() {
        static StubEngine engine;
        return engine;
    }
    static const char* Path() { return RUN_STUB_ENGINE; }

    void Reset() { reset_(); }
    void SetPageText(int page, const std::string& text) { setPageText_(page, text.c_str()); }
    void Fail(const std::string& call) { fail_(call.c_str()); }
    std::string Log() const { return log_(); }

  private:
    StubEngine() : module_(dlopen(RUN_STUB_ENGINE, RTLD_NOW | RTLD_LOCAL)) {
        if (!module_) throw std::runtime_error(dlerror());
        reset_ = Symbol<void (*)()>("stubReset");
        setPageText_ = Symbol<void (*)(int, const char*)>("stubSetPageText");
        fail_ = Symbol<void (*)(const char*)>("stubFail");
        log_ = Symbol<const char* (*)()>("stubLog");
    }
    template <typename F>
    F Symbol(const char* name) {
        void* address = dlsym(module_, name);
        if (!address) throw std::runtime_error(std::string("stub engine lacks ") + name);
        return reinterpret_cast<F>(address);
    }

    void* module_;  // kept loaded for the life of the test program
    void (*reset_)() = nullptr;
    void (*setPageText_)(int, const char*) = nullptr;
    void (*fail_)(const char*) = nullptr;
    const char* (*log_)() = nullptr;
};
