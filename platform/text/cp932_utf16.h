#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

// Fast cp932 <-> UTF-16 steps for the locale services, which run on every key
// comparison: conversions reuse one ICU converter per thread and short texts stay on the
// stack.
namespace kura::platform {

// Stands for every byte sequence that is not a cp932 character: a lead byte without its
// trail byte, an unassigned code, the undefined single bytes. A noncharacter, which
// ICU's collation sorts after every character.
inline constexpr char16_t kNotCp932 = u'\uFFFF';

// A cp932 text in UTF-16, one code unit per character (cp932 has no characters beyond
// the basic plane). Texts of up to kStackUnits bytes need no heap.
class TCp932AsUtf16 {
 public:
  explicit TCp932AsUtf16(std::string_view cp932);
  TCp932AsUtf16(const TCp932AsUtf16&) = delete;
  TCp932AsUtf16& operator=(const TCp932AsUtf16&) = delete;

  std::u16string_view View() const { return {data_, length_}; }

 private:
  static constexpr std::size_t kStackUnits = 256;
  std::array<char16_t, kStackUnits> stack_;
  std::unique_ptr<char16_t[]> heap_;
  char16_t* data_ = nullptr;
  std::size_t length_ = 0;
};

// The cp932 bytes of `text` appended to `out`; false, with `out` unchanged, when cp932
// has no character (round trip or best fit) for some part of it.
bool AppendAsCp932(std::u16string_view text, std::string& out);

}  // namespace kura::platform
