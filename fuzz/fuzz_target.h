// What every fuzz target defines: libFuzzer's entry point, called once per input. The same targets run their
// saved inputs without libFuzzer through seed_runner.cpp (the sanitizer build of CI).
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
