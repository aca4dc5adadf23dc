#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/cursor/maintenance_progress.h"
#include "engine/storage/blobs/blob_chain_check.h"

namespace kura {

// The local date and time as the logs give it: "YYYY-MM-DD HH:MM:SS".
std::string LogTimeText();

// The log of a verify or repair pass: its lines through the log callback, in the texts
// the engine's clients know, and the number of problems reported. A repair says of each
// problem it mended ", error fixed".
class TMaintenanceLog {
 public:
  // The callback must outlive the log.
  TMaintenanceLog(const TLogCallback& callback, bool repair) : callback_(callback), repair_(repair) {}

  bool Repair() const noexcept { return repair_; }
  std::uint32_t Problems() const noexcept { return problems_; }

  // "Verification of table" / "Repair of table" with the table's name and the time.
  void Started(std::string_view tableName);
  // The stages: headers, records with their BLOBs, indexes.
  void Headers();
  void Records();
  void Indexes();

  // A problem described in the pass's own words (header counters and lists, index
  // definitions), with ", error fixed" in a repair, which mends it.
  void Problem(const std::string& text);
  // What a repair did beyond mending, or what it could not bring back; not a problem.
  void Note(const std::string& text);
  void TextIndexParameters();
  void InvalidRecordID(std::uint32_t slot, std::int32_t recordID);
  void InvalidChecksum(std::uint32_t slot, std::int32_t recordID);
  void BlobFault(TBlobChainFault fault, std::uint32_t slot, std::string_view fieldName);
  void BlobLost(std::string_view fieldName, std::uint32_t slot);
  // Before a repair rebuilds the indexes: "..., starting to fix indexes".
  void IndexesInvalid();
  void RebuildError(std::uint32_t slot, std::string_view error);
  void UnexpectedError(std::string_view error, std::uint32_t slot);

 private:
  void Write(const std::string& line) const;
  static std::string Record(std::uint32_t slot) { return "physical record #" + std::to_string(slot); }

  const TLogCallback& callback_;
  bool repair_;
  std::uint32_t problems_ = 0;
};

}  // namespace kura
