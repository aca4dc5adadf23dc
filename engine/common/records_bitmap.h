#pragma once

#include <cstdint>
#include <vector>

namespace kura {

// A set of record numbers 1..Size() held as a bit array: record n is bit (n - 1) % 64 of
// word (n - 1) / 64. Bits beyond the size are always 0, so counts and searches can work
// a word at a time.
class TRecordsBitmap {
 public:
  TRecordsBitmap() = default;
  explicit TRecordsBitmap(std::int32_t size);

  std::int32_t Size() const { return size_; }
  // Keeps the records up to n, drops those above it; records added by growing are absent.
  // Throws std::invalid_argument for a negative size.
  void SetSize(std::int32_t n);

  // False for numbers outside 1..Size().
  bool Test(std::int32_t n) const;
  // Throw std::out_of_range for numbers outside 1..Size().
  void Include(std::int32_t n);
  void Exclude(std::int32_t n);

  std::int32_t CountSet() const;

  // Moves `position` to the k-th record of the set after (FindNext) or before (FindPrior)
  // it and returns true; returns false and leaves `position` alone when the set has fewer
  // than k records on that side. Position 0 is before the first record, Size() + 1 after
  // the last. Throw std::invalid_argument for k < 1.
  bool FindNext(std::int32_t& position, std::int32_t k = 1) const;
  bool FindPrior(std::int32_t& position, std::int32_t k = 1) const;

  // Set algebra against the records `other` holds; records beyond this bitmap's size are
  // never added, so bitmaps of different sizes combine soundly.
  void IntersectWith(const TRecordsBitmap& other);
  void UniteWith(const TRecordsBitmap& other);
  void Invert();

  void ClearAll();
  void SetAll();
  // Takes the size and the records of `other`.
  void Assign(const TRecordsBitmap& other);

 private:
  using Word = std::uint64_t;
  static constexpr std::int32_t WordBits = 64;

  static std::size_t WordCount(std::int32_t size);
  void ClearTail();
  void CheckRecord(std::int32_t n) const;

  std::vector<Word> words_;
  std::int32_t size_ = 0;
};

}  // namespace kura
