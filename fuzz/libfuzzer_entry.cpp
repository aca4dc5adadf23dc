// libFuzzer's entry for the one target a fuzz program is built for (KURA_FUZZ_TARGET, its
// name in fuzz_targets.h).
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto run = kura::fuzz::FindFuzzTarget(KURA_FUZZ_TARGET)->run;
  return run(data, size);
}
