/*
 * Feeds fuzz input to the table stream loader: the lowest bit of the first byte picks restoring
 * mode, and the remaining bytes are the stream. Each input starts from a fresh copy of an empty
 * sample table and is loaded into it under an exclusive cursor. The table is then saved in the
 * same mode, and when the load ran to its end, the saved count must equal the loaded count.
 * Otherwise a logic_error escapes to the fuzzer, and afterwards the table must be closed again.
 */
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "engine/common/kura_engine_error.h"
#include "engine/cursor/data_cursor.h"
#include "engine/cursor/table_stream.h"
#include "fuzz/file_set.h"
#include "fuzz/fuzz_database.h"
#include "fuzz/fuzz_targets.h"
#include "fuzz/sample_table.h"

namespace kura::fuzz {
namespace {

constexpr std::string_view kTable = "Loaded";
constexpr std::uint8_t kRestoringBit = 1;

// The files of an empty sample table, made once: each input starts from a copy.
const TFileSet& EmptyTable() {
  // Built on the first call only and shared by every later input; the table is deleted again so
  // each input's WriteFileSet starts from these files.
  static const TFileSet files = [] {
    TFuzzDatabase& fuzz = TFuzzDatabase::Instance();
    CreateSampleTable(fuzz.Database(), kTable, 0);
    TFileSet empty = ReadFileSet(fuzz, kTable);
    fuzz.Database().DeleteTable(kTable);
    return empty;
  }();
  return files;
}

}  // namespace

int FuzzTableStream(const std::uint8_t* data, std::size_t size) {
  TFuzzDatabase& fuzz = TFuzzDatabase::Instance();
  const bool restoring = size > 0 && (data[0] & kRestoringBit) != 0;
  // An empty input counts as not restoring and gives an empty stream; otherwise byte 0 is spent on
  // the flag and never reaches the stream, e.g. {0x01, 'a'} restores from "a".
  std::istringstream in(size > 0 ? std::string(reinterpret_cast<const char*>(data) + 1, size - 1) : std::string());
  const TScratchFiles table = WriteFileSet(fuzz, kTable, EmptyTable());
  {
    TDataCursor cursor(fuzz.Database());
    cursor.OpenCursor(kTable, {.exclusive = true});
    std::optional<std::uint32_t> loaded;
    try {
      // loaded stays empty when the loader throws, so the count check below applies only to
      // streams read in full.
      loaded = LoadFromStream(cursor, in, restoring);
    } catch (const EKuraEngineError&) {
      // A bad stream is refused; the records before the bad one stay.
    }
    std::ostringstream out;
    const std::uint32_t saved = SaveToStream(cursor, out, restoring);
    if (loaded && saved != *loaded) throw std::logic_error("a loaded table saves other records than it loaded");
    cursor.CloseCursor();
  }
  fuzz.RequireClosed(kTable);
  return 0;
}

}  // namespace kura::fuzz
