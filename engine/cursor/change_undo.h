#pragma once

#include <functional>
#include <vector>

namespace kura {

// What a record change has done so far in the table's caches, kept as the steps that undo
// it, for tables whose caches hold more than the change (exclusive use, transactions): a
// failure before the commit undoes the steps instead of dropping the caches with the
// earlier changes in them.
class TChangeUndo {
 public:
  void Add(std::function<void()> step) { steps_.push_back(std::move(step)); }
  // From here on the change cannot be undone step by step (BLOB chains are rewritten in
  // place).
  void MarkIrreversible() noexcept { irreversible_ = true; }
  // Nothing was written yet.
  bool Empty() const noexcept { return steps_.empty() && !irreversible_; }
  bool Irreversible() const noexcept { return irreversible_; }
  // Runs the steps, the last first. False when the change was irreversible or a step
  // failed: then only dropping the caches is left.
  bool Run() noexcept;

 private:
  std::vector<std::function<void()>> steps_;
  bool irreversible_ = false;
};

}  // namespace kura
