// Positioning and reading: the ends, steps, moves by a count or to an ordinal, and the
// current record with or without an edit lock.
#include <cstdlib>

#include "engine/common/engine_error_codes.h"
#include "engine/cursor/data_cursor.h"
#include "engine/storage/formats/record_layout.h"
#include "engine/storage/tables/data_session.h"

namespace kura {

void TDataCursor::First() {
  Run([&] { MoveToEdge(true); });
}

void TDataCursor::Last() {
  Run([&] { MoveToEdge(false); });
}

void TDataCursor::MoveToEdge(bool first) {
  crack_ = TCrack::ckNone;
  if (!Land(first ? Order().First() : Order().Last(), first, false)) SetEmpty();
}

std::uint16_t TDataCursor::Next(std::span<std::uint8_t> record) {
  CheckRecordSpan(record);
  return Run([&] {
    const std::uint16_t code = Advance(1);
    if (code == 0) CopyOut(record);
    return code;
  });
}

std::uint16_t TDataCursor::Prior(std::span<std::uint8_t> record) {
  CheckRecordSpan(record);
  return Run([&] {
    const std::uint16_t code = Advance(-1);
    if (code == 0) CopyOut(record);
    return code;
  });
}

std::uint16_t TDataCursor::MoveBy(std::int32_t count) {
  if (count == 0) return 0;
  return Run([&] { return Advance(count); });
}

std::uint16_t TDataCursor::Advance(std::int32_t count) {
  const bool forward = count > 0;
  // Records still to pass from the current one.
  auto steps = static_cast<std::uint32_t>(std::abs(static_cast<std::int64_t>(count)));
  if (forward ? bof_ : eof_) {
    // From one end the first step reaches the first (last) record.
    MoveToEdge(forward);
    if (bof_ && eof_) return EndCode(forward);
    if (--steps == 0) return 0;
  } else if (forward ? eof_ : bof_) {
    return EndCode(forward);
  } else if (crack_ == (forward ? TCrack::ckBefore : TCrack::ckAfter)) {
    // The current record took the place of one that vanished: it is the first step.
    --steps;
  }
  crack_ = TCrack::ckNone;
  const auto distance = static_cast<std::int32_t>(steps);
  const bool singleStep = count == 1 || count == -1;
  const bool continuesScan = singleStep && lastStep_.direction == count && lastStep_.record == position_.record;
  // Set for this move only.
  struct TScanFlag {
    bool& flag;
    ~TScanFlag() { flag = false; }
  };
  scanning_ = continuesScan;
  const TScanFlag scanFlag{scanning_};
  lastStep_ = {};
  const TOrderPosition target = steps == 0 ? position_ : Order().Move(position_, forward ? distance : -distance);
  if (Land(target, forward, false)) {
    if (singleStep) lastStep_ = {.direction = count, .record = position_.record};
    return 0;
  }
  MarkEnd(forward);
  return EndCode(forward);
}

std::uint16_t TDataCursor::StateCode() const {
  if (bof_ && eof_) return kErrNoCurrentRecord;
  if (bof_) return kErrBeginningOfTable;
  if (eof_) return kErrEndOfTable;
  return 0;
}

std::uint16_t TDataCursor::GetCurrentRecord(std::span<std::uint8_t> record, bool lock) {
  CheckRecordSpan(record);
  return Run([&]() -> std::uint16_t {
    if (const std::uint16_t code = StateCode(); code != 0) return code;
    if (lock) return ReadCurrentForEdit(record);
    // A record that vanished gives way to its neighbour, forward first; the caller gets
    // the neighbour, so no crack is kept.
    Settle({.position = position_, .exact = true}, false);
    if (const std::uint16_t code = StateCode(); code != 0) return code;
    CopyOut(record);
    return 0;
  });
}

std::uint16_t TDataCursor::ReadCurrentForEdit(std::span<std::uint8_t> record) {
  const std::uint32_t slot = position_.record;
  // The caller's view of the record: what the stored record must still be.
  const std::vector<std::uint8_t> callersCopy =
      record.empty() ? currentRecord_ : std::vector<std::uint8_t>(record.begin(), record.end());
  beforeRecord_ = currentRecord_;
  const bool pessimistic = table_->Session().LockProtocol() == TLockProtocol::lpPessimistic;
  bool lockedNow = false;
  if (pessimistic && lockedRecord_ != slot) {
    // One edit at a time: a lock left from an earlier one goes.
    ReleaseRecordLock();
    table_->LockRecord(static_cast<std::int32_t>(slot));
    lockedRecord_ = slot;
    lockedNow = true;
  } else if (!pessimistic && DetectsChanges()) {
    // Nothing is locked: what other users committed is taken over before comparing.
    table_->CheckTableChanged();
  }
  try {
    if (!mode_.exclusive) {
      std::vector<std::uint8_t> stored = ReadSlotAfterChanges(slot);
      if (!Passes(stored) || RecordHashOf(stored) != RecordHashOf(callersCopy)) {
        ReleaseRecordLock();
        Raise(kErrRecordChanged);
      }
      currentRecord_ = std::move(stored);
      beforeRecord_ = currentRecord_;
    }
  } catch (...) {
    if (lockedNow && lockedRecord_ == slot) ReleaseRecordLock();
    throw;
  }
  editBegun_ = true;
  CopyOut(record);
  return 0;
}

std::int32_t TDataCursor::RecordNumber() {
  return Run([&]() -> std::int32_t {
    if (indexOrder_ == nullptr || StateCode() != 0) return 0;
    return static_cast<std::int32_t>(indexOrder_->OrdinalOf(position_));
  });
}

bool TDataCursor::GotoRecordNumber(std::int32_t number) {
  return Run([&] {
    crack_ = TCrack::ckNone;
    if (number < 1) {
      MarkEnd(false);
      return false;
    }
    const TOrderPosition target = Order().AtOrdinal(static_cast<std::uint32_t>(number));
    if (!Land(target, true, false)) {
      MarkEnd(true);
      return false;
    }
    if (indexOrder_ == nullptr) return position_.record == target.record;
    return indexOrder_->OrdinalOf(position_) == static_cast<std::uint32_t>(number);
  });
}

std::int32_t TDataCursor::RecordCount() {
  return Run([&] { return static_cast<std::int32_t>(Order().Count()); });
}

std::int32_t TDataCursor::TotalRecordCount() {
  return Run([&] { return static_cast<std::int32_t>(LiveCount()); });
}

}  // namespace kura
