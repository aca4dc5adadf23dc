// Replays kept inputs through fuzz targets without libFuzzer:
//   fuzz_regressions FUZZ_DIR TARGET...
// feeds every file of FUZZ_DIR/corpus/TARGET/ and FUZZ_DIR/regressions/TARGET/ to the
// target's function. A fault shows as a crash, a sanitizer report or an exception that
// escapes the target (reported with the input's path, exit status 1).
#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_targets.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> ReadInput(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The files of the target's corpus and regression folders, in name order.
std::vector<fs::path> InputsOf(const fs::path& fuzzDirectory, std::string_view target) {
  std::vector<fs::path> inputs;
  for (const char* folder : {"corpus", "regressions"}) {
    const fs::path directory = fuzzDirectory / folder / target;
    if (!fs::is_directory(directory)) continue;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
      if (entry.is_regular_file()) inputs.push_back(entry.path());
    }
  }
  std::ranges::sort(inputs);
  return inputs;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: fuzz_regressions FUZZ_DIR TARGET...\n";
    return 2;
  }
  for (int i = 2; i < argc; ++i) {
    const kura::fuzz::TFuzzTarget* target = kura::fuzz::FindFuzzTarget(argv[i]);
    if (target == nullptr) {
      std::cerr << "fuzz_regressions: no target " << argv[i] << '\n';
      return 2;
    }
    const std::vector<fs::path> inputs = InputsOf(argv[1], target->name);
    for (const fs::path& input : inputs) {
      try {
        const std::vector<std::uint8_t> bytes = ReadInput(input);
        target->run(bytes.data(), bytes.size());
      } catch (const std::exception& error) {
        std::cerr << input.string() << ": " << error.what() << '\n';
        return 1;
      }
    }
    std::cout << target->name << ": " << inputs.size() << " inputs\n";
  }
  return 0;
}
