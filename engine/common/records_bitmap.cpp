/*
 * Keeps a set of record numbers 1..size as bits in a vector of words, with record n at bit n-1.
 * Any method that can set bits past size_ in the last word calls ClearTail afterwards, so CountSet
 * and the searches can read whole words. Include and Exclude throw for numbers outside the range,
 * while Test answers false. FindNext and FindPrior step from a record number to the k-th member
 * after or before it.
 */
#include "engine/common/records_bitmap.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <string>

namespace kura {

namespace {

// Both searches call this first, so a step below 1 throws even when the position would find
// nothing.
void CheckStep(std::int32_t k) {
  if (k < 1) throw std::invalid_argument("record step must be at least 1, got " + std::to_string(k));
}

}  // namespace

TRecordsBitmap::TRecordsBitmap(std::int32_t size) { SetSize(size); }

// Rounds up: a size that is not a multiple of WordBits needs a partly used last word, and size 0
// needs no words.
std::size_t TRecordsBitmap::WordCount(std::int32_t size) {
  return (static_cast<std::size_t>(size) + WordBits - 1) / WordBits;
}

void TRecordsBitmap::SetSize(std::int32_t n) {
  if (n < 0) throw std::invalid_argument("records bitmap size must not be negative, got " + std::to_string(n));
  // Growing keeps the current bits and adds zero words. Shrinking leaves bits past the new size in
  // the last word until ClearTail below.
  words_.resize(WordCount(n), 0);
  size_ = n;
  ClearTail();
}

void TRecordsBitmap::ClearTail() {
  // With no partial last word there is nothing to clear, which also keeps words_.back() from being
  // called at size 0.
  if (const std::int32_t tailBits = size_ % WordBits; tailBits != 0) {
    words_.back() &= (Word{1} << tailBits) - 1;
  }
}

void TRecordsBitmap::CheckRecord(std::int32_t n) const {
  if (n < 1 || n > size_) {
    throw std::out_of_range("record " + std::to_string(n) + " outside 1.." + std::to_string(size_));
  }
}

bool TRecordsBitmap::Test(std::int32_t n) const {
  if (n < 1 || n > size_) return false;
  const auto bit = static_cast<std::uint32_t>(n - 1);
  return (words_[bit / WordBits] >> (bit % WordBits) & 1) != 0;
}

void TRecordsBitmap::Include(std::int32_t n) {
  CheckRecord(n);
  const auto bit = static_cast<std::uint32_t>(n - 1);
  words_[bit / WordBits] |= Word{1} << (bit % WordBits);
}

void TRecordsBitmap::Exclude(std::int32_t n) {
  CheckRecord(n);
  const auto bit = static_cast<std::uint32_t>(n - 1);
  words_[bit / WordBits] &= ~(Word{1} << (bit % WordBits));
}

std::int32_t TRecordsBitmap::CountSet() const {
  std::int32_t count = 0;
  for (const Word word : words_) count += std::popcount(word);
  return count;
}

bool TRecordsBitmap::FindNext(std::int32_t& position, std::int32_t k) const {
  CheckStep(k);
  // Record position + 1 is bit `position`.
  const std::int32_t firstBit = std::max(position, 0);
  if (firstBit >= size_) return false;
  std::size_t wordIndex = static_cast<std::size_t>(firstBit / WordBits);
  Word bits = words_[wordIndex] & (~Word{0} << (firstBit % WordBits));
  for (std::int32_t remaining = k;;) {
    if (const std::int32_t count = std::popcount(bits); count < remaining) {
      remaining -= count;
    } else {
      for (; remaining > 1; --remaining) bits &= bits - 1;  // drop the lowest set bit
      position = static_cast<std::int32_t>(wordIndex * WordBits) + std::countr_zero(bits) + 1;
      return true;
    }
    if (++wordIndex == words_.size()) return false;
    bits = words_[wordIndex];
  }
}

bool TRecordsBitmap::FindPrior(std::int32_t& position, std::int32_t k) const {
  CheckStep(k);
  if (position <= 1 || size_ == 0) return false;
  // Record position - 1 is bit position - 2.
  const auto lastBit = static_cast<std::size_t>(std::min(position - 1, size_) - 1);
  std::size_t wordIndex = lastBit / WordBits;
  Word bits = words_[wordIndex] & (~Word{0} >> (WordBits - 1 - lastBit % WordBits));
  for (std::int32_t remaining = k;;) {
    if (const std::int32_t count = std::popcount(bits); count < remaining) {
      remaining -= count;
    } else {
      for (; remaining > 1; --remaining) bits &= ~(Word{1} << (std::bit_width(bits) - 1));  // drop the highest
      // bit_width of the remaining bits is the 1-based place of the highest one, which is its
      // record number within the word.
      position = static_cast<std::int32_t>(wordIndex * WordBits) + std::bit_width(bits);
      return true;
    }
    // The post-decrement ends the search once word 0 has been read.
    if (wordIndex-- == 0) return false;
    bits = words_[wordIndex];
  }
}

void TRecordsBitmap::IntersectWith(const TRecordsBitmap& other) {
  for (std::size_t i = 0; i < words_.size(); ++i) {
    // Words past the other bitmap's end are cleared. AND cannot set tail bits, so no ClearTail is
    // needed.
    words_[i] &= i < other.words_.size() ? other.words_[i] : 0;
  }
}

void TRecordsBitmap::UniteWith(const TRecordsBitmap& other) {
  const std::size_t common = std::min(words_.size(), other.words_.size());
  for (std::size_t i = 0; i < common; ++i) words_[i] |= other.words_[i];
  // Needed because the other bitmap may be larger and have bits set past size_ in the shared last
  // word.
  ClearTail();
}

void TRecordsBitmap::Invert() {
  for (Word& word : words_) word = ~word;
  ClearTail();
}

void TRecordsBitmap::ClearAll() { std::fill(words_.begin(), words_.end(), Word{0}); }

void TRecordsBitmap::SetAll() {
  std::fill(words_.begin(), words_.end(), ~Word{0});
  ClearTail();
}

void TRecordsBitmap::Assign(const TRecordsBitmap& other) {
  words_ = other.words_;
  size_ = other.size_;
}

}  // namespace kura
