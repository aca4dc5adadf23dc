#include "engine/cursor/change_undo.h"

namespace kura {

bool TChangeUndo::Run() noexcept {
  if (irreversible_) return false;
  try {
    // Reverse iterators rather than std::views::reverse, which clang 14 cannot compile with
    // libstdc++ 12 (the fuzzing build).
    for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) (*step)();
  } catch (...) {
    return false;
  }
  steps_.clear();
  return true;
}

}  // namespace kura
