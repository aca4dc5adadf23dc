#include <memory>
#include <stdexcept>
#include <string_view>

#include "engine/common/kura_engine_error.h"
#include "engine/cursor/data_cursor.h"
#include "fuzz/cursor_walk.h"
#include "fuzz/fuzz_database.h"
#include "fuzz/fuzz_targets.h"
#include "fuzz/sample_table.h"

namespace kura::fuzz {
namespace {

constexpr std::string_view kTable = "Sample";
constexpr int kRecordCount = 40;
// Moves per walk: more than the table holds, so a walk that reaches it never ends.
constexpr std::int32_t kRowLimit = 2 * kRecordCount;

// The options byte.
constexpr std::uint8_t kCaseInsensitiveBit = 1;
constexpr std::uint8_t kWholeTextsBit = 2;  // no partial comparison of texts ending in "*"
constexpr std::uint8_t kLateBit = 4;
constexpr std::uint8_t kEstimateBit = 8;
constexpr int kOrderShift = 4;  // the order: primary index, natural order, then the secondary indexes

// The database of the sample table, made at the first input and kept open by a cursor of
// its own, so that the inputs' cursors find it ready.
TDataDirectory& SampleDatabase() {
  static const std::unique_ptr<TDataCursor> keeper = [] {
    TDataDirectory& database = TFuzzDatabase::Instance().Database();
    CreateSampleTable(database, kTable, kRecordCount);
    auto cursor = std::make_unique<TDataCursor>(database);
    cursor->OpenCursor(kTable);
    return cursor;
  }();
  return keeper->Directory();
}

// Opens the cursor in the order the options byte names.
void OpenInOrder(TDataCursor& cursor, std::uint8_t options) {
  cursor.OpenCursor(kTable);
  const std::uint8_t secondaryCount = cursor.Table().IndexFile().SecondaryIndexCount();
  const int order = (options >> kOrderShift) % (secondaryCount + 2);
  if (order == 1) {
    cursor.CloseCursor();
    cursor.OpenCursor(kTable, {.naturalOrder = true});
  } else if (order > 1) {
    cursor.SetIndexByName(cursor.Table().IndexFile().Descriptor(static_cast<std::uint8_t>(order - 1)).name);
  }
}

}  // namespace

int FuzzFilter(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t options = data[0];
  const std::string_view expression(reinterpret_cast<const char*>(data) + 1, size - 1);
  TDataCursor cursor(SampleDatabase());
  OpenInOrder(cursor, options);
  try {
    TFilter& filter = cursor.AddFilter(expression,
                                       {.caseInsensitive = (options & kCaseInsensitiveBit) != 0,
                                        .partialCompare = (options & kWholeTextsBit) == 0},
                                       (options & kLateBit) != 0, (options & kEstimateBit) != 0);
    cursor.ActivateFilter(&filter);
  } catch (const EKuraEngineError&) {
    // An expression that cannot be read or evaluated is refused; the cursor shows what it
    // showed before.
  }
  const std::int32_t forward = WalkCursor(cursor, true, kRowLimit);
  const std::int32_t backward = WalkCursor(cursor, false, kRowLimit);
  if (forward < kRowLimit && (forward != backward || forward != cursor.RecordCount())) {
    throw std::logic_error("the records shown differ between the two directions and the record count");
  }
  return 0;
}

}  // namespace kura::fuzz
