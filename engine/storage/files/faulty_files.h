#pragma once

#include <cstdint>
#include <memory>

#include "engine/storage/files/file_registry.h"

namespace kura::storage_test {

// The calls of disk files that write: each kind can be made to fail.
enum class TFileCall : std::uint8_t { fcWrite, fcFlush, fcTruncate, fcRename };

// Disk files that fail one chosen call: the k-th call (counted over every file the maker
// made, from the moment Arm was called) of the kinds asked for fails with the given
// system error, as a full or failing disk would; the calls before and after it succeed.
// The counting outlives the files; the maker must outlive the registry's use of it.
class TFaultyFiles {
 public:
  TFaultyFiles();

  // The maker to give TFileRegistry::SetDiskFileMaker.
  TDiskFileMaker Maker();
  // Counts the calls of the kinds in `calls` (a set of 1 << TFileCall bits) from now on
  // and fails the `failAt`-th (1-based; 0 fails none) with `errorNumber`.
  void Arm(std::uint32_t calls, std::uint64_t failAt, int errorNumber);
  // Stops counting and failing.
  void Disarm();
  // Calls counted since Arm.
  std::uint64_t Counted() const;
  // Whether the chosen call came and failed.
  bool Failed() const;

  static constexpr std::uint32_t Bit(TFileCall call) { return 1u << static_cast<std::uint32_t>(call); }

  // The shared state of the files a maker made.
  struct TState;

 private:
  std::shared_ptr<TState> state_;
};

}  // namespace kura::storage_test
