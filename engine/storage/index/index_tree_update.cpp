/*
 * Applies insertions and deletions to an index B+tree whose branch entries carry each child's
 * first key and subtree total. Each operation descends with the TTreeWalk member to a leaf,
 * changes that leaf, and then carries the change up the recorded path. RefreshUpward rewrites
 * parent entries. Split pushes a new right page into the parent and may grow a new root.
 * RemoveFromBranch drops the entries of released pages, rebalancing underfull branches and
 * collapsing a single-entry root. Pages on each level are chained through previous and next page
 * numbers, which splits, merges and unlinks keep in step.
 */
#include "engine/storage/index/index_tree_update.h"

#include <algorithm>

#include "engine/common/engine_error_codes.h"

namespace kura {

void TTreeUpdate::Insert(std::span<const std::uint8_t> key, std::uint32_t recordNumber) {
  // An empty tree gets a root leaf holding the single entry; inserting after position 0 yields
  // position 1.
  if (walk_.Root() == nullptr) {
    TPage& root = walk_.Allocate();
    root.SetType(TPageType::ptRootLeaf);
    root.SetEntryPointer(root.InsertEntryAfter(0, key), recordNumber);
    walk_.File().SetRootPage(walk_.Slot(), root.Number());
    return;
  }
  TTreePath path = walk_.DescendByKey(key);
  TPathStep& leafStep = path.back();
  TPage& leaf = *leafStep.page;
  // The leaf position is the first entry >= key, or Count()+1 when every key is smaller, so an
  // equal key there means the key is already indexed.
  if (leafStep.position <= leaf.Count() && walk_.Compare(leaf.EntryKey(leafStep.position), key) == 0) {
    walk_.File().RaiseIndexError(kErrDuplicateKey, walk_.Slot());
  }
  // Inserting after position-1 places the key at the found position and keeps the leaf ordered;
  // e.g. found position 3 inserts after entry 2.
  leafStep.position = leaf.InsertEntryAfter(static_cast<std::uint16_t>(leafStep.position - 1), key);
  leaf.SetEntryPointer(leafStep.position, recordNumber);
  const std::size_t level = path.size() - 1;
  // A split refreshes its own parents, so RefreshUpward is needed only when the leaf still fits.
  if (leaf.IsOverfull()) {
    Split(path, level);
  } else {
    RefreshUpward(path, level);
  }
}

void TTreeUpdate::Delete(std::span<const std::uint8_t> key, std::uint32_t recordNumber) {
  TTreePath path = walk_.DescendByKey(key);
  if (path.empty()) walk_.RaiseCorrupt();
  const TPathStep& leafStep = path.back();
  TPage& leaf = *leafStep.page;
  // The entry must match both the key and the record number; any other outcome is treated as a
  // corrupt index.
  if (leafStep.position > leaf.Count() || walk_.Compare(leaf.EntryKey(leafStep.position), key) != 0 ||
      leaf.EntryPointer(leafStep.position) != recordNumber) {
    walk_.RaiseCorrupt();
  }
  leaf.DeleteEntry(leafStep.position);
  const std::size_t level = path.size() - 1;
  if (leaf.Count() > 0) {
    RefreshUpward(path, level);
    return;
  }
  // Leaves are never merged; an empty one leaves the tree.
  if (level == 0) {
    walk_.File().ReleasePage(leaf);
    walk_.File().SetRootPage(walk_.Slot(), 0);
    return;
  }
  // The leaf leaves its level's chain before release; then its entry is dropped from the branch
  // one level up.
  Unlink(leaf);
  walk_.File().ReleasePage(leaf);
  RemoveFromBranch(path, level - 1);
}

void TTreeUpdate::SetAsEntry(TPage& parent, std::uint16_t position, const TPage& child) {
  // The key is rewritten only when the child has a first key that differs; the subtree total is
  // reset every time.
  if (child.Count() > 0 && !std::ranges::equal(parent.EntryKey(position), child.FirstKey())) {
    parent.SetEntryKey(position, child.FirstKey());
  }
  parent.SetEntryCount(position, child.SubtreeTotal());
}

void TTreeUpdate::RefreshUpward(const TTreePath& path, std::size_t level) {
  // Works bottom-up so each parent reads a child total that is already refreshed; e.g. with level
  // 2 it sets path[1]'s entry from the leaf, then path[0]'s from path[1].
  for (std::size_t child = level; child > 0; --child) {
    SetAsEntry(*path[child - 1].page, path[child - 1].position, *path[child].page);
  }
}

void TTreeUpdate::Split(TTreePath& path, std::size_t level) {
  TPage& left = *path[level].page;
  const bool wasRoot = level == 0;
  // Splitting the root adds a level, which must stay below kMaxTreeDepth.
  if (wasRoot && path.size() >= TIndexFile::kMaxTreeDepth) walk_.RaiseCorrupt();
  TPage& right = walk_.Allocate();
  const TPageType type = left.IsLeaf() ? TPageType::ptLeaf : TPageType::ptBranch;
  left.SetType(type);
  right.SetType(type);
  // The left page keeps (Count()+1)/2 entries and the right takes the rest; e.g. 7 entries leave 4
  // on the left and 3 on the right.
  left.MoveTailTo(right, static_cast<std::uint16_t>((left.Count() + 1) / 2));
  right.SetPreviousPage(left.Number());
  right.SetNextPage(left.NextPage());
  if (left.NextPage() != 0) walk_.Fetch(left.NextPage()).SetPreviousPage(right.Number());
  left.SetNextPage(right.Number());
  // Halving by count can still leave a packed leaf overfull by bytes.
  if (left.IsLeaf() && left.Format().PacksLeaves()) BalanceSplitLeaves(left, right);

  if (wasRoot) {
    MakeNewRoot(left, right);
    return;
  }
  TPage& parent = *path[level - 1].page;
  const std::uint16_t position = path[level - 1].position;
  // The left entry is refreshed because its total shrank, and the right page's entry is inserted
  // right after it.
  SetAsEntry(parent, position, left);
  const std::uint16_t rightPosition = parent.InsertEntryAfter(position, right.FirstKey());
  parent.SetEntryPointer(rightPosition, right.Number());
  parent.SetEntryCount(rightPosition, right.SubtreeTotal());
  // An overfull parent splits in turn, climbing toward the root, and that split does the
  // refreshing above it.
  if (parent.IsOverfull()) {
    Split(path, level - 1);
  } else {
    RefreshUpward(path, level - 1);
  }
}

void TTreeUpdate::BalanceSplitLeaves(TPage& left, TPage& right) {
  while (left.IsOverfull() && left.Count() > 1) left.MoveTailTo(right, static_cast<std::uint16_t>(left.Count() - 1));
  while (right.IsOverfull() && right.Count() > 1) right.MoveHeadTo(left, 1);
  // Each loop moves one entry at a time across the boundary and keeps at least one entry per side;
  // a side that is still overfull cannot be fitted.
  if (left.IsOverfull() || right.IsOverfull()) walk_.RaiseCorrupt();
}

void TTreeUpdate::MakeNewRoot(TPage& left, TPage& right) {
  TPage& root = walk_.Allocate();
  root.SetType(TPageType::ptRootBranch);
  for (const TPage* child : {&left, &right}) {
    const std::uint16_t position = root.InsertEntryAfter(root.Count(), child->FirstKey());
    root.SetEntryPointer(position, child->Number());
    root.SetEntryCount(position, child->SubtreeTotal());
  }
  walk_.File().SetRootPage(walk_.Slot(), root.Number());
}

void TTreeUpdate::RemoveFromBranch(TTreePath& path, std::size_t level) {
  TPage& branch = *path[level].page;
  branch.DeleteEntry(path[level].position);
  // The root is never rebalanced, only collapsed.
  if (level == 0) {
    CollapseRoot(branch);
    return;
  }
  // The parent entry is refreshed first so that it matches the shrunken branch.
  RefreshUpward(path, level);
  // E.g. capacity 9 gives 9/2 = 4, so a branch with 3 entries or fewer is merged or shares
  // entries.
  if (branch.Count() < branch.Capacity() / 2) Rebalance(path, level);
}

void TTreeUpdate::CollapseRoot(TPage& root) {
  TPage* current = &root;
  // Loops because the promoted child may itself be a branch with one entry.
  while (!current->IsLeaf() && current->Count() == 1) {
    TPage& child = walk_.Fetch(current->EntryPointer(1));
    child.SetType(child.IsLeaf() ? TPageType::ptRootLeaf : TPageType::ptRootBranch);
    child.SetPreviousPage(0);
    child.SetNextPage(0);
    walk_.File().SetRootPage(walk_.Slot(), child.Number());
    walk_.File().ReleasePage(*current);
    current = &child;
  }
  // A root branch loses entries only while it has two or more.
  if (current->Count() == 0) walk_.RaiseCorrupt();
}

void TTreeUpdate::Rebalance(TTreePath& path, std::size_t level) {
  TPage& page = *path[level].page;
  const TPathStep& parentStep = path[level - 1];
  // The left neighbour, unless the page is its parent's first child with siblings after
  // it. A page that is its parent's only child (branches of long keys may hold a single
  // entry) and first on its level takes the right neighbour: every level below the root
  // has two pages at least.
  const bool useRight = (parentStep.position == 1 && parentStep.page->Count() > 1) || page.PreviousPage() == 0;
  const std::uint32_t neighbourNumber = useRight ? page.NextPage() : page.PreviousPage();
  if (neighbourNumber == 0) walk_.RaiseCorrupt();
  TPage& neighbour = walk_.Fetch(neighbourNumber);
  if (neighbour.Count() == 0 || neighbour.IsLeaf() != page.IsLeaf()) walk_.RaiseCorrupt();
  // The neighbour may have another parent: its own path carries its changes upward.
  const TTreePath neighbourPath = walk_.DescendByKey(neighbour.FirstKey(), level + 1);
  if (neighbourPath.size() != level + 1 || neighbourPath.back().page->Number() != neighbourNumber) walk_.RaiseCorrupt();

  const std::size_t total = std::size_t{page.Count()} + neighbour.Count();
  if (total < page.Capacity()) {
    if (useRight) {
      page.MoveTailTo(neighbour, 0);
    } else {
      page.MoveHeadTo(neighbour, page.Count());
    }
    Unlink(page);
    walk_.File().ReleasePage(page);
    // The neighbour's path is refreshed before the page's parent entry is deleted, while its
    // positions still hold; the deletion would shift them in a shared parent.
    RefreshUpward(neighbourPath, level);
    RemoveFromBranch(path, level - 1);
    return;
  }
  // The neighbour receives the larger half; the left page keeps the lower keys.
  TPage& left = useRight ? page : neighbour;
  TPage& right = useRight ? neighbour : page;
  // E.g. total 9: with a right neighbour the page keeps 4 and the neighbour 5; with a left
  // neighbour the neighbour keeps 5 and the page 4.
  const auto leftCount = static_cast<std::uint16_t>(useRight ? total / 2 : (total + 1) / 2);
  if (left.Count() > leftCount) {
    left.MoveTailTo(right, leftCount);
  } else {
    right.MoveHeadTo(left, static_cast<std::uint16_t>(leftCount - left.Count()));
  }
  RefreshUpward(neighbourPath, level);
  RefreshUpward(path, level);
}

void TTreeUpdate::Unlink(TPage& page) {
  // Bridges the page's neighbours over it; the page's own links stay unchanged.
  if (page.PreviousPage() != 0) walk_.Fetch(page.PreviousPage()).SetNextPage(page.NextPage());
  if (page.NextPage() != 0) walk_.Fetch(page.NextPage()).SetPreviousPage(page.PreviousPage());
}

}  // namespace kura
