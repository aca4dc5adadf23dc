#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/storage/index/index_tree_walk.h"

// The changing part of the B+tree operations: insertion with splits, deletion with the
// removal of empty leaves, merging and redistribution of branches and root collapse.
// Used by TIndexTree; one object per attempt of an operation.
namespace kura {

class TTreeUpdate {
 public:
  TTreeUpdate(TIndexFile& file, std::uint8_t slot, const TKeyComparison& compare) : walk_(file, slot, compare) {}

  // A key already in the index raises 9729.
  void Insert(std::span<const std::uint8_t> key, std::uint32_t recordNumber);
  // A key (with that record number) not in the index raises 8965.
  void Delete(std::span<const std::uint8_t> key, std::uint32_t recordNumber);

 private:
  // After a change at `level` of the path: each parent entry on the way up takes its
  // child's first key and subtree total.
  void RefreshUpward(const TTreePath& path, std::size_t level);
  // Splits the overfull page at `level`; the split may climb to the root.
  void Split(TTreePath& path, std::size_t level);
  // Packed leaves are split by entries, then balanced by bytes.
  void BalanceSplitLeaves(TPage& left, TPage& right);
  void MakeNewRoot(TPage& left, TPage& right);
  // Removes entry `path[level].position` of the branch at `level`, then mends the tree.
  void RemoveFromBranch(TTreePath& path, std::size_t level);
  // While the root is a branch with a single entry, its child becomes the root.
  void CollapseRoot(TPage& root);
  // The branch at `level` has too few entries: merges it into a neighbour or shares the
  // entries of both.
  void Rebalance(TTreePath& path, std::size_t level);
  // Takes a page out of its level's list.
  void Unlink(TPage& page);
  // The parent entry at `position` takes the child's first key and subtree total.
  void SetAsEntry(TPage& parent, std::uint16_t position, const TPage& child);

  TTreeWalk walk_;
};

}  // namespace kura
