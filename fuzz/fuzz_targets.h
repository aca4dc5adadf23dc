#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// The fuzz targets. Each takes any bytes and returns 0; what the code under test refuses
// with its own errors (the engine's EKuraEngineError, a page's EPageError) is an answer.
// Anything else is a fault: a crash, a sanitizer report, a leak, a hang, another exception
// (which escapes the target), or a broken promise the target checks (std::logic_error).
namespace kura::fuzz {

// A table's data, index and BLOB files (file_set.h) opened with the header checks; every
// record read in natural order and in every index order, both ways, with every field and
// BLOB value; the index file checked.
int FuzzTableFiles(const std::uint8_t* data, std::size_t size);

// A stored file copy (4-byte little-endian length of the plain file, then the stream)
// read into a file: a damaged copy leaves the file as it was, and skipping the copy ends
// where reading it did.
int FuzzCopyStream(const std::uint8_t* data, std::size_t size);

// A table stream (a mode byte, bit 0: restoring, then the stream) loaded into an empty
// sample table; what it loaded is saved again.
int FuzzTableStream(const std::uint8_t* data, std::size_t size);

// A downloaded quest page (a byte N, the Content-Type charset in the N % 32 bytes after
// it, then the page): charset detection, normalising, row extraction and the row lines
// with their colours.
int FuzzQuestPage(const std::uint8_t* data, std::size_t size);

// A filter expression (an options byte, then the cp932 text) added to a cursor on the
// sample table, activated, and the records it shows walked both ways in one order.
int FuzzFilter(const std::uint8_t* data, std::size_t size);

// An SQL statement (an options byte, bit 0: live result wanted, bit 1: plan wanted, then the
// cp932 text) prepared and run over two sample tables with a row limit; its result walked
// both ways.
int FuzzSql(const std::uint8_t* data, std::size_t size);

struct TFuzzTarget {
  // The folder of its inputs under fuzz/corpus/ and fuzz/regressions/.
  std::string_view name;
  int (*run)(const std::uint8_t* data, std::size_t size);
};

std::span<const TFuzzTarget> FuzzTargets();
// Null when no target has that name.
const TFuzzTarget* FindFuzzTarget(std::string_view name);

}  // namespace kura::fuzz
