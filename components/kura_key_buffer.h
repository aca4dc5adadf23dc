#pragma once

#include <cstdint>
#include <vector>

namespace kura {

// The key buffers of a dataset: the search key, the range being set, the range the cursor
// has, and the copy that Cancel puts back while a key is being set.
enum class TKeyIndex : std::uint8_t { kiLookup, kiRangeStart, kiRangeEnd, kiCurRangeStart, kiCurRangeEnd, kiSave };
inline constexpr std::size_t kKeyBufferCount = 6;

// A key being set: a record image that holds the values of the leading key fields of the
// active index. A fresh buffer is an empty record (every field null).
struct TKeyBuffer {
  // A key field was written since the buffer was cleared.
  bool modified = false;
  // The leading key fields the key gives: up to the last one written.
  std::int32_t fieldCount = 0;
  std::vector<std::uint8_t> image;

  // Back to an empty record of `recordSize` bytes.
  void Clear(std::size_t recordSize) {
    modified = false;
    fieldCount = 0;
    image.assign(recordSize, 0);
  }
  friend bool operator==(const TKeyBuffer&, const TKeyBuffer&) = default;
};

}  // namespace kura
