/*
 * Turns the events of a verify or repair pass into log lines and hands each one to the log
 * callback, choosing the verify or repair wording from repair_. Problem, and the reporters built
 * on it, count a problem and add ", error fixed" in a repair. BlobFault, IndexesInvalid,
 * RebuildError and UnexpectedError count one but keep their own wording, while the stage lines,
 * Note and BlobLost count nothing. Counting happens whether or not a callback is set, so
 * Problems() is right even without a log.
 */
#include "engine/cursor/maintenance_log.h"

#include <cstdio>

#include "engine/storage/formats/calendar.h"

namespace kura {
namespace {

// Appended only by Problem, and only in a repair.
constexpr std::string_view kFixed = ", error fixed";

// Each text ends in "for " so that the caller can append the record's description. bfSizeMismatch,
// bfNone and any value outside the listed cases all fall through to the size-mismatch text.
std::string_view BlobFaultText(TBlobChainFault fault) {
  switch (fault) {
    case TBlobChainFault::bfInvalidOffset:
      return "Invalid BLOB offset in BLOB file for ";
    case TBlobChainFault::bfInvalidBlockSize:
      return "Invalid block size in BLOB file for ";
    case TBlobChainFault::bfInvalidPointer:
      return "Invalid intra-block pointer in BLOB file for ";
    case TBlobChainFault::bfRecursivePointer:
      return "Recursive intra-block pointer in BLOB file for ";
    case TBlobChainFault::bfSizeMismatch:
    case TBlobChainFault::bfNone:
      break;
  }
  return "BLOB size mismatch in BLOB file for ";
}

}  // namespace

// Gives an empty string when the current local time has no calendar form, so the line from Started
// then ends in "started at ".
std::string LogTimeText() {
  const std::optional<TCivilDateTime> now = CivilDateTimeOf(CurrentLocalDateTime());
  if (!now) return {};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02u:%02u:%02u", now->date.year, now->date.month, now->date.day,
                now->time.hour, now->time.minute, now->time.second);
  return text;
}

void TMaintenanceLog::Started(std::string_view tableName) {
  Write(std::string(repair_ ? "Repair of table " : "Verification of table ") + std::string(tableName) +
        " started at " + LogTimeText());
}

void TMaintenanceLog::Headers() { Write(repair_ ? "Repairing headers" : "Verifying headers"); }

void TMaintenanceLog::Records() {
  Write(repair_ ? "Repairing record, index, and BLOB data" : "Verifying record, index, and BLOB data");
}

void TMaintenanceLog::Indexes() { Write(repair_ ? "Repairing index data" : "Verifying index data"); }

void TMaintenanceLog::Note(const std::string& text) { Write(text); }

void TMaintenanceLog::TextIndexParameters() { Problem("Invalid or corrupt text indexing parameters in index"); }

void TMaintenanceLog::InvalidRecordID(std::uint32_t slot, std::int32_t recordID) {
  Problem("Record ID " + std::to_string(recordID) + " for " + Record(slot) + " is invalid");
}

void TMaintenanceLog::InvalidChecksum(std::uint32_t slot, std::int32_t recordID) {
  Problem("Checksum for " + Record(slot) + " (logical record ID of " + std::to_string(recordID) +
         ") is invalid and the data is most likely corrupted");
}

// Counted like a problem but written without ", error fixed", even in a repair.
void TMaintenanceLog::BlobFault(TBlobChainFault fault, std::uint32_t slot, std::string_view fieldName) {
  ++problems_;
  Write(std::string(BlobFaultText(fault)) + Record(slot) + " (field " + std::string(fieldName) + ")");
}

// Not counted as a problem.
void TMaintenanceLog::BlobLost(std::string_view fieldName, std::uint32_t slot) {
  Write("Could not recover BLOB data for field " + std::string(fieldName) + " in " + Record(slot));
}

void TMaintenanceLog::IndexesInvalid() {
  ++problems_;
  Write(repair_ ? "Indexes do not match record data and are invalid, starting to fix indexes"
                : "Indexes do not match record data and are invalid");
}

void TMaintenanceLog::RebuildError(std::uint32_t slot, std::string_view error) {
  ++problems_;
  Write("Error rebuilding index keys for " + Record(slot) + " (" + std::string(error) +
        "), the record was removed from the table");
}

void TMaintenanceLog::UnexpectedError(std::string_view error, std::uint32_t slot) {
  ++problems_;
  const std::string_view pass = repair_ ? "repair" : "verification";
  Write("Unexpected error '" + std::string(error) + "' during " + std::string(pass) + " for " + Record(slot) +
        ", continuing with " + std::string(pass));
}

// With no callback the line is dropped; callers have already counted it.
void TMaintenanceLog::Write(const std::string& line) const {
  if (callback_) callback_(line);
}

void TMaintenanceLog::Problem(const std::string& line) {
  ++problems_;
  Write(repair_ ? line + std::string(kFixed) : line);
}

}  // namespace kura
