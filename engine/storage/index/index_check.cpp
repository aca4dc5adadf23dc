/*
 * Checks an index file and returns the problems found as text instead of raising them. Each tree
 * is walked level by level from its root. Every page is bound and compared with its parent's
 * entry, with its neighbours on the level and with its own entries, and branch entries queue the
 * next level. Each page that a tree or the free list reaches is claimed once in reached_. This
 * stops cycles and shared pages, and once the walks are done it tells CheckEveryPageOwned which
 * pages nothing reached.
 */
#include "engine/storage/index/index_check.h"

#include <algorithm>
#include <set>
#include <span>

#include "engine/common/kura_engine_error.h"
#include "engine/storage/index/index_definition_checks.h"

namespace kura {
namespace {

// What a parent entry says about the child page it points to.
struct TChildEntry {
  // For the root only page is set; the other two members are never compared at depth 1.
  std::uint32_t page = 0;
  std::vector<std::uint8_t> firstKey{};
  std::uint32_t subtreeTotal = 0;
};

class TIndexChecker {
 public:
  TIndexChecker(TIndexFile& file, std::uint32_t recordSlots)
      : file_(file), recordSlots_(recordSlots) {}

  // Returns the leaf entries found.
  std::uint32_t CheckTree(std::uint8_t slot, const TKeyComparison& compare);
  void CheckFreeList();
  void CheckEveryPageOwned();
  std::vector<std::string>& Problems() { return problems_; }

 private:
  // A previousPage of 0 means no page of the level has been checked yet.
  struct TLevelState {
    std::size_t depth = 0;
    bool leaves = false;
    std::uint32_t previousPage = 0;
    std::uint32_t previousNext = 0;
    std::vector<std::uint8_t> previousKey{};
  };

  // Checks one page of a level and queues its children; false when the tree cannot be
  // followed further.
  bool CheckPage(const TChildEntry& entry, TLevelState& level, std::vector<TChildEntry>& children);
  bool Claim(std::uint32_t page, const std::string& what);
  // label_ names the tree or list being checked, so each problem says where it lies.
  void Report(std::string text) { problems_.push_back(label_ + ": " + std::move(text)); }
  static std::string PageText(std::uint32_t page) { return "page " + std::to_string(page); }

  TIndexFile& file_;
  std::uint32_t recordSlots_;
  // The pages a tree or the free list reached: only those, since a damaged header may
  // claim any number of pages.
  std::set<std::uint32_t> reached_;
  std::vector<std::string> problems_;
  std::string label_;
  std::uint8_t slot_ = 0;
  // Points at the caller's comparison and is valid only while CheckTree runs.
  const TKeyComparison* compare_ = nullptr;
  std::uint32_t leafEntries_ = 0;
};

// Page numbers run from 1 to SlotCount. A page already in reached_ is refused, so a cycle in the
// links or a page shared by two trees ends the walk instead of looping.
bool TIndexChecker::Claim(std::uint32_t page, const std::string& what) {
  if (page == 0 || page > file_.SlotCount()) {
    Report(what + " " + std::to_string(page) + " is not a page of the file");
    return false;
  }
  if (!reached_.insert(page).second) {
    Report(PageText(page) + " is reached twice");
    return false;
  }
  return true;
}

// The walk is breadth-first: level holds the entries for one depth in parent order, and children
// collects those for the next depth. The level state starts afresh at each depth, so side links
// are checked only within a level.
std::uint32_t TIndexChecker::CheckTree(std::uint8_t slot, const TKeyComparison& compare) {
  slot_ = slot;
  compare_ = &compare;
  label_ = IndexLabel(file_.Descriptor(slot), slot);
  leafEntries_ = 0;
  const std::uint32_t root = file_.RootPage(slot);
  // An empty tree has root 0 and no entries.
  if (root == 0) return 0;
  std::vector<TChildEntry> level{TChildEntry{.page = root}};
  for (std::size_t depth = 1; !level.empty(); ++depth) {
    if (depth > TIndexFile::kMaxTreeDepth) {
      Report("the tree is deeper than " + std::to_string(TIndexFile::kMaxTreeDepth) + " levels");
      break;
    }
    TLevelState state{.depth = depth};
    std::vector<TChildEntry> children;
    for (const TChildEntry& entry : level) {
      // One page that cannot be followed ends the whole tree, and the leaf entries counted so far
      // are returned.
      if (!CheckPage(entry, state, children)) return leafEntries_;
    }
    // The last page of a level must link on to no page.
    if (state.previousNext != 0) {
      Report("the last " + PageText(state.previousPage) + " of level " + std::to_string(depth) + " links to page " +
             std::to_string(state.previousNext));
    }
    level = std::move(children);
  }
  return leafEntries_;
}

bool TIndexChecker::CheckPage(const TChildEntry& entry, TLevelState& level, std::vector<TChildEntry>& children) {
  const std::string where = level.depth == 1 ? "root page" : "child page";
  if (!Claim(entry.page, where)) return false;
  const std::string page = PageText(entry.page);
  TPageHandle handle;
  try {
    // A page that cannot be read becomes a problem rather than an exception.
    handle = file_.GetUnboundPage(entry.page);
  } catch (const EKuraEngineError& error) {
    Report(page + ": " + error.what());
    return false;
  }
  // TryBind returns an empty text on success and the reason otherwise.
  if (const std::string_view problem = handle->TryBind(file_.PageFormat(slot_)); !problem.empty()) {
    Report(page + ": " + std::string(problem));
    return false;
  }
  const TPage& current = *handle;
  const bool root = level.depth == 1;
  // A text-index page never belongs to these trees, and only the page at depth 1 may carry the
  // root flag. A breach is reported, but the walk goes on.
  if (current.Type() == TPageType::ptTextIndex || current.IsRoot() != root) {
    Report(page + " has the page type " + std::to_string(static_cast<int>(current.Type())) +
           (root ? ", which no root has" : ", which only a root has"));
  }
  // The first page of a level decides whether the level holds leaves or branches, and a later page
  // that differs stops the tree.
  if (level.previousPage == 0) {
    level.leaves = current.IsLeaf();
  } else if (current.IsLeaf() != level.leaves) {
    Report(page + " is a " + (current.IsLeaf() ? "leaf" : "branch") + " on a level of " +
           (level.leaves ? "leaves" : "branches"));
    return false;
  }
  // A page without entries has no keys to compare, so the tree stops here.
  if (current.Count() == 0) {
    Report(page + " has no entries");
    return false;
  }
  if (current.IsOverfull()) Report(page + " is overfull");
  // Only packed leaves may carry an encoded size.
  if (!(current.IsLeaf() && current.Format().PacksLeaves()) && current.EncodedSize() != 0) {
    Report(page + " stores an encoded size although its entries are not packed");
  }
  // previousPage is 0 for the first page, so its back link must be 0 as well.
  if (current.PreviousPage() != level.previousPage) {
    Report(page + " links back to page " + std::to_string(current.PreviousPage()) + " instead of page " +
           std::to_string(level.previousPage));
  }
  if (level.previousPage != 0 && level.previousNext != entry.page) {
    Report(PageText(level.previousPage) + " links on to page " + std::to_string(level.previousNext) +
           " instead of page " + std::to_string(entry.page));
  }
  // Below the root, a page's first key must equal the key in its parent entry. Unless the format
  // keeps no counts, its subtree total must also match the parent's count.
  if (!root) {
    if (!std::ranges::equal(current.FirstKey(), entry.firstKey)) {
      Report(page + " begins with another key than its parent entry holds");
    }
    if (!current.Format().noCounts && current.SubtreeTotal() != entry.subtreeTotal) {
      Report(page + " holds " + std::to_string(current.SubtreeTotal()) + " records, its parent entry counts " +
             std::to_string(entry.subtreeTotal));
    }
  }
  // Keys rise strictly across a level, so a page's first key must lie above the last key of the
  // page before it.
  if (!level.previousKey.empty() && (*compare_)(level.previousKey, current.FirstKey()) >= 0) {
    Report(page + " begins with a key not above the last key of page " + std::to_string(level.previousPage));
  }
  // Entries are numbered from 1, and only the first pair out of order is reported.
  for (std::uint16_t i = 1; i < current.Count(); ++i) {
    if ((*compare_)(current.EntryKey(i), current.EntryKey(i + 1)) >= 0) {
      Report(page + ": entry " + std::to_string(i + 1) + " is not above entry " + std::to_string(i));
      break;
    }
  }
  // Branch entries queue their child pages in order, and leaf entries must name a record from 1 to
  // recordSlots.
  for (std::uint16_t i = 1; i <= current.Count(); ++i) {
    const std::span<const std::uint8_t> key = current.EntryKey(i);
    if (!current.IsLeaf()) {
      children.push_back(TChildEntry{.page = current.EntryPointer(i),
                                     .firstKey = {key.begin(), key.end()},
                                     .subtreeTotal = current.EntryCount(i)});
    } else if (current.EntryPointer(i) == 0 || current.EntryPointer(i) > recordSlots_) {
      Report(page + ": entry " + std::to_string(i) + " names record " + std::to_string(current.EntryPointer(i)) +
             " of " + std::to_string(recordSlots_));
    }
  }
  if (current.IsLeaf()) leafEntries_ += current.Count();
  // These values let the next page on the level be checked against this one.
  level.previousPage = entry.page;
  level.previousNext = current.NextPage();
  const std::span<const std::uint8_t> lastKey = current.LastKey();
  level.previousKey.assign(lastKey.begin(), lastKey.end());
  return true;
}

// Follows NextPage from the header's first free page. Claim refuses a page already reached, so a
// loop, or a page also used by a tree, ends the walk. Free pages are read unbound and must hold no
// entries.
void TIndexChecker::CheckFreeList() {
  label_ = "the free list";
  for (std::uint32_t page = file_.Header().firstFreePage; page != 0;) {
    if (!Claim(page, "free page")) return;
    try {
      const TPageHandle free = file_.GetUnboundPage(page);
      if (free->Count() != 0) Report(PageText(page) + " holds " + std::to_string(free->Count()) + " entries");
      page = free->NextPage();
    } catch (const EKuraEngineError& error) {
      Report(PageText(page) + ": " + error.what());
      return;
    }
  }
}

// Relies on reached_ being ordered. With 10 slots and pages 1, 2 and 5 reached, the gaps reported
// are pages 3 to 4 and pages 6 to 10. A gap of a single page gets the singular message.
void TIndexChecker::CheckEveryPageOwned() {
  label_ = "the file";
  // One problem per run of pages between those reached.
  std::uint64_t runStart = 1;
  // Counting is 64-bit, so page + 1 and SlotCount + 1 cannot wrap.
  const auto reportUpTo = [&](std::uint64_t end) {
    if (end == runStart + 1) {
      Report(PageText(static_cast<std::uint32_t>(runStart)) + " belongs to no index and is not free");
    } else if (end > runStart + 1) {
      Report("pages " + std::to_string(runStart) + " to " + std::to_string(end - 1) +
             " belong to no index and are not free");
    }
  };
  for (const std::uint32_t page : reached_) {
    reportUpTo(page);
    runStart = std::uint64_t{page} + 1;
  }
  reportUpTo(std::uint64_t{file_.SlotCount()} + 1);
}

}  // namespace

// Checks the trees of slots 0 to SecondaryIndexCount, then the free list, then page ownership.
// This order matters because the ownership check relies on every page the earlier walks reached.
std::vector<std::string> CheckIndexFile(TIndexFile& file, const TIndexCheckSubject& subject) {
  TIndexChecker checker(file, subject.recordSlots);
  for (std::uint8_t slot = 0; slot <= file.SecondaryIndexCount(); ++slot) {
    const std::uint32_t entries = checker.CheckTree(slot, subject.comparisonOf(slot));
    // When a record count is given, each tree must hold exactly one leaf entry per record.
    if (subject.recordCount && entries != *subject.recordCount) {
      checker.Problems().push_back(IndexLabel(file.Descriptor(slot), slot) + " holds " + std::to_string(entries) +
                                   " entries, the table has " + std::to_string(*subject.recordCount) + " records");
    }
  }
  // The free list is walked after the trees, so a page that is on both is reported under the free
  // list.
  checker.CheckFreeList();
  // The full-text index keeps pages of its own kind that only it can account for.
  if (file.RootPage(kTextIndexSlot) == 0 && file.SecondRootPage(kTextIndexSlot) == 0) checker.CheckEveryPageOwned();
  return std::move(checker.Problems());
}

// Checks one tree alone, without the free list or page ownership. reached_ starts empty, so only
// pages this tree itself reaches twice are reported.
std::vector<std::string> CheckIndexTree(TIndexFile& file, std::uint8_t slot, const TKeyComparison& compare,
                                        std::uint32_t recordSlots) {
  TIndexChecker checker(file, recordSlots);
  checker.CheckTree(slot, compare);
  return std::move(checker.Problems());
}

}  // namespace kura
