#include "engine/cursor/change_undo.h"

#include <ranges>

namespace kura {

bool TChangeUndo::Run() noexcept {
  if (irreversible_) return false;
  try {
    for (const std::function<void()>& step : std::views::reverse(steps_)) step();
  } catch (...) {
    return false;
  }
  steps_.clear();
  return true;
}

}  // namespace kura
