#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/storage/index/index_tree.h"

// The order a cursor moves in: an index or the physical order of the record slots.
namespace kura {

// A record's place in an order; none when the record number is 0.
struct TOrderPosition {
  // The physical record number (record slot).
  std::uint32_t record = 0;
  // Index orders: the leaf entry of the record.
  TIndexPosition entry{};

  bool Valid() const noexcept { return record != 0; }
};

// Where a bookmark leads: the record itself, or, when it is gone, its neighbour in the
// order (after or before the place it had). No position when the order is empty.
struct TOrderSeek {
  TOrderPosition position{};
  bool exact = false;
  // The position lies after the place sought (else before it).
  bool after = true;
};

// Movement within one order. Positions it returns carry record numbers only; whether the
// record is really there is the cursor's record check. Reads that meet another user's
// commit throw ETableChanged (the cursor restarts its operation).
class TCursorOrder {
 public:
  virtual ~TCursorOrder() = default;

  virtual TOrderPosition First() = 0;
  virtual TOrderPosition Last() = 0;
  // The neighbour of `from`; none past either end.
  virtual TOrderPosition Step(const TOrderPosition& from, bool forward) = 0;
  // `count` records on (backwards when negative); none when fewer are left.
  virtual TOrderPosition Move(const TOrderPosition& from, std::int32_t count) = 0;
  // The n-th record (1-based); none outside 1..Count().
  virtual TOrderPosition AtOrdinal(std::uint32_t ordinal) = 0;
  virtual std::uint32_t Count() = 0;
  // Record slots the data file may read with one request from `position` in the direction
  // of the move (the slot there included, at most `limit`).
  virtual std::uint32_t ReadAheadRun(const TOrderPosition& position, bool forward, std::uint32_t limit) = 0;
  // Record numbers a scan from `position` reaches next that ReadAheadRun does not cover
  // (at most `limit`, nearest first), for the data file to read while it checks for
  // changes anyway.
  virtual std::vector<std::uint32_t> ScanAhead(const TOrderPosition& position, bool forward, std::uint32_t limit) = 0;
  // The record at `position` failed the record check: the order forgets it if it can.
  virtual void Forget(const TOrderPosition& position) = 0;

  // Bookmarks: what identifies a record in this order.
  virtual std::vector<std::uint8_t> BookmarkOf(std::span<const std::uint8_t> record, std::uint32_t recordNumber) const = 0;
  virtual std::size_t BookmarkSize() const = 0;
  virtual int CompareBookmarks(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) const = 0;
  virtual TOrderSeek Find(std::span<const std::uint8_t> bookmark) = 0;
};

}  // namespace kura
