/*
 * Compares two index keys over a given number of leading bytes and returns -1, 0 or 1, so callers
 * can compare whole keys or only leading fields. CompareKeys walks the key fields in layout order.
 * Each part is compared as unsigned bytes, or by null byte and then locale collation for collated
 * text. A descending field flips its result. Whatever follows the parts, the RecordID suffix, is
 * compared as bytes. CompareTextIndexKeys uses the fixed head, word and tail layout of full-text
 * keys. Both functions first check that each key holds at least `length` bytes.
 */
#include "engine/storage/keys/key_compare.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/common/byte_codec.h"

namespace kura {
namespace {

int CompareBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t length) {
  const int result = std::memcmp(a, b, length);
  // memcmp gives only a sign. This maps it to exactly -1, 0 or 1.
  return (result > 0) - (result < 0);
}

std::string_view AsText(const std::uint8_t* bytes, std::size_t length) {
  return {reinterpret_cast<const char*>(bytes), length};
}

int CollateText(const platform::TLocaleCollator& collator, const std::uint8_t* a, const std::uint8_t* b,
                std::size_t length) {
  return collator.Compare(AsText(a, length), AsText(b, length));
}

// Big-endian code units up to the first zero unit; the longest wide string field has 256.
class TWideKeyText {
 public:
  TWideKeyText(const std::uint8_t* bytes, std::size_t length) {
    // length / 2 drops an odd trailing byte, which a partial length can cut off. The 256-unit
    // array caps how much is read.
    const std::size_t units = std::min(length / 2, units_.size());
    while (size_ < units) {
      const auto unit = ReadBE<char16_t>(bytes + 2 * size_);
      if (unit == 0) break;
      units_[size_++] = unit;
    }
  }
  std::u16string_view View() const { return {units_.data(), size_}; }

 private:
  // There is room for 256 units, the longest wide string field.
  std::array<char16_t, 256> units_{};
  std::size_t size_ = 0;
};

int CollatePart(const TKeyField& keyField, const platform::TLocaleCollator& collator, const std::uint8_t* a,
                const std::uint8_t* b, std::size_t length) {
  if (keyField.encoding == TKeyEncoding::keWideText) {
    return collator.Compare(TWideKeyText(a, length).View(), TWideKeyText(b, length).View());
  }
  return CollateText(collator, a, b, length);
}

// Throws std::invalid_argument naming both sizes. A key shorter than `length` is never read.
void CheckLengths(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b, std::size_t length) {
  if (a.size() < length || b.size() < length) {
    throw std::invalid_argument("keys of " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
                                " bytes cannot be compared over " + std::to_string(length) + " bytes");
  }
}

}  // namespace

int CompareKeys(const TKeyLayout& layout, std::span<const std::uint8_t> a, std::span<const std::uint8_t> b,
                std::size_t length) {
  CheckLengths(a, b, length);
  // For layouts that compare as plain bytes, the whole range is one memcmp, with no per-part
  // direction or collation.
  if (layout.ComparesAsBytes()) return CompareBytes(a.data(), b.data(), length);
  std::size_t position = 0;
  for (const TKeyField& keyField : layout.KeyFields()) {
    const std::size_t remaining = length - position;
    // A partial length that ends exactly at a part boundary stops here with equality, so later
    // fields are ignored.
    if (remaining == 0) return 0;
    // The last part may be cut short. With a 6-byte text field and length 3, the part covers the
    // null byte and two characters.
    const std::size_t partLength = std::min(kKeyNullByteSize + keyField.width, remaining);
    int result = 0;
    if (keyField.collated) {
      // Null bytes are compared before collation, so a null sorts apart from all text whatever the
      // locale does with zero-filled bytes.
      result = CompareBytes(a.data() + position, b.data() + position, kKeyNullByteSize);
      if (result == 0) {
        result = CollatePart(keyField, *layout.Collator(), a.data() + position + kKeyNullByteSize,
                             b.data() + position + kKeyNullByteSize, partLength - kKeyNullByteSize);
      }
    } else {
      result = CompareBytes(a.data() + position, b.data() + position, partLength);
    }
    // Descending negates only this part's result. The suffix compared after the loop stays
    // ascending.
    if (result != 0) return keyField.descending ? -result : result;
    position += partLength;
  }
  // When length stops inside or at the end of the parts, this compares zero bytes and returns 0.
  return CompareBytes(a.data() + position, b.data() + position, length - position);
}

int CompareTextIndexKeys(const platform::TLocaleCollator* collator, std::span<const std::uint8_t> a,
                         std::span<const std::uint8_t> b, std::size_t length) {
  CheckLengths(a, b, length);
  // Each section is clamped to what is left of `length`, so a shorter length drops bytes from the
  // end. A length of 67 uses only 3 of the 4 tail bytes.
  const std::size_t headLength = std::min(kTextIndexKeyHeadSize, length);
  if (const int result = CompareBytes(a.data(), b.data(), headLength); result != 0) return result;
  const std::size_t wordLength = std::min(kTextIndexKeyWordSize, length - headLength);
  const std::uint8_t* wordA = a.data() + headLength;
  const std::uint8_t* wordB = b.data() + headLength;
  // Without a collator the word is compared as unsigned bytes, so 'a' (0x61) sorts after 'B'
  // (0x42).
  const int wordResult = collator != nullptr ? CollateText(*collator, wordA, wordB, wordLength)
                                             : CompareBytes(wordA, wordB, wordLength);
  if (wordResult != 0) return wordResult;
  const std::size_t tailOffset = headLength + wordLength;
  return CompareBytes(a.data() + tailOffset, b.data() + tailOffset,
                      std::min(kTextIndexKeyTailSize, length - tailOffset));
}

}  // namespace kura
