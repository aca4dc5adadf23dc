#include "platform/browser/page_charset.h"

#include <algorithm>
#include <array>
#include <set>

#include "platform/text/charset.h"

namespace kura::platform {
namespace {

// Browsers look for a <meta> declaration only this far into the page.
constexpr std::size_t kPrescanBytes = 1024;

// Names of cp932 on Japanese pages; ICU reads some of them as other Shift_JIS variants.
constexpr std::array<std::string_view, 9> kCp932Labels = {
    "cp932", "csshiftjis", "ms932", "ms_kanji", "shift-jis",
    "shift_jis", "sjis", "windows-31j", "x-sjis"};

struct ByteOrderMark {
  std::string_view bytes;
  std::string_view charset;
};
constexpr std::array<ByteOrderMark, 3> kByteOrderMarks = {{
    {"\xEF\xBB\xBF", "UTF-8"},
    {"\xFE\xFF", "UTF-16BE"},
    {"\xFF\xFE", "UTF-16LE"},
}};

bool IsHtmlSpace(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string AsciiLowered(std::string_view text) {
  std::string lowered(text);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), AsciiLower);
  return lowered;
}

// `lowerPrefix` is in lower case.
bool StartsWithIgnoringCase(std::string_view text, std::string_view lowerPrefix) {
  return text.size() >= lowerPrefix.size() &&
         AsciiLowered(text.substr(0, lowerPrefix.size())) == lowerPrefix;
}

// The charset named in the value of <meta content="text/html; charset=...">, in lower
// case as the prescan delivers attribute values.
std::optional<std::string_view> CharsetInContent(std::string_view content) {
  constexpr std::string_view kCharset = "charset";
  std::size_t pos = 0;
  while ((pos = content.find(kCharset, pos)) != std::string_view::npos) {
    pos += kCharset.size();
    while (pos < content.size() && IsHtmlSpace(content[pos])) ++pos;
    if (pos >= content.size() || content[pos] != '=') continue;
    ++pos;
    while (pos < content.size() && IsHtmlSpace(content[pos])) ++pos;
    if (pos >= content.size()) return std::nullopt;
    const char quote = content[pos];
    if (quote == '"' || quote == '\'') {
      const std::size_t end = content.find(quote, pos + 1);
      if (end == std::string_view::npos) return std::nullopt;
      return content.substr(pos + 1, end - pos - 1);
    }
    const std::size_t end = std::min(content.find_first_of("\t\n\f\r ;", pos), content.size());
    return content.substr(pos, end - pos);
  }
  return std::nullopt;
}

// The byte-stream prescan of HTML: walks tags, comments and attributes of the first
// bytes of a page without building a tree, looking for a charset declaration.
class MetaPrescan {
 public:
  explicit MetaPrescan(std::string_view bytes) : bytes_(bytes.substr(0, kPrescanBytes)) {}

  std::optional<std::string> DeclaredCharset() {
    while (pos_ < bytes_.size()) {
      const std::string_view rest = bytes_.substr(pos_);
      if (rest.starts_with("<!--")) {
        pos_ += 2;  // "<!-->" is a whole comment
        SkipPast("-->");
      } else if (StartsWithIgnoringCase(rest, "<meta") && rest.size() > 5 &&
                 (IsHtmlSpace(rest[5]) || rest[5] == '/')) {
        pos_ += 6;
        if (auto charset = MetaCharset()) return charset;
      } else if (rest.size() > 2 && rest[0] == '<' &&
                 (IsAsciiLetter(rest[1]) || (rest[1] == '/' && IsAsciiLetter(rest[2])))) {
        pos_ = std::min(bytes_.find_first_of("\t\n\f\r >", pos_), bytes_.size());
        while (NextAttribute()) {
        }
      } else if (rest.starts_with("<!") || rest.starts_with("</") || rest.starts_with("<?")) {
        SkipPast(">");
      } else {
        ++pos_;
      }
    }
    return std::nullopt;
  }

 private:
  struct Attribute {
    std::string name;
    std::string value;
  };

  bool AtEnd() const { return pos_ >= bytes_.size(); }
  char Current() const { return bytes_[pos_]; }

  void SkipPast(std::string_view marker) {
    const std::size_t found = bytes_.find(marker, pos_);
    pos_ = found == std::string_view::npos ? bytes_.size() : found + marker.size();
  }

  void SkipSpaces() {
    while (!AtEnd() && IsHtmlSpace(Current())) ++pos_;
  }

  // The attributes of the <meta> element just entered: a known charset from its
  // charset attribute, or from its content attribute when http-equiv="content-type"
  // accompanies it.
  std::optional<std::string> MetaCharset() {
    std::set<std::string> seen;
    bool gotPragma = false;
    std::optional<bool> needPragma;
    std::optional<std::string> label;
    while (auto attribute = NextAttribute()) {
      if (!seen.insert(attribute->name).second) continue;
      if (attribute->name == "http-equiv") {
        gotPragma = gotPragma || attribute->value == "content-type";
      } else if (attribute->name == "content") {
        if (label) continue;
        if (auto inContent = CharsetInContent(attribute->value)) {
          label = std::string(*inContent);
          needPragma = true;
        }
      } else if (attribute->name == "charset") {
        label = attribute->value;
        needPragma = false;
      }
    }
    if (!label || !needPragma || (*needPragma && !gotPragma)) return std::nullopt;
    std::optional<std::string> charset = CharsetFromLabel(*label);
    // Text that declared itself in ASCII bytes is not UTF-16 or UTF-32, whatever it says.
    if (charset && (charset->starts_with("utf-16") || charset->starts_with("utf-32"))) {
      return "UTF-8";
    }
    return charset;
  }

  // The next attribute of the tag being read, names and values in lower case; nothing
  // at the tag's end (its ">" consumed) or at the end of the bytes.
  std::optional<Attribute> NextAttribute() {
    while (!AtEnd() && (IsHtmlSpace(Current()) || Current() == '/')) ++pos_;
    if (AtEnd()) return std::nullopt;
    if (Current() == '>') {
      ++pos_;
      return std::nullopt;
    }
    Attribute attribute;
    // A leading "=" belongs to the name.
    while (!AtEnd() && (attribute.name.empty() || Current() != '=')) {
      if (IsHtmlSpace(Current()) || Current() == '/' || Current() == '>') break;
      attribute.name += AsciiLower(Current());
      ++pos_;
    }
    SkipSpaces();
    if (AtEnd()) return std::nullopt;
    if (Current() != '=') return attribute;
    ++pos_;
    SkipSpaces();
    if (AtEnd()) return std::nullopt;
    const char quote = Current();
    if (quote == '"' || quote == '\'') {
      const std::size_t end = bytes_.find(quote, pos_ + 1);
      if (end == std::string_view::npos) {
        pos_ = bytes_.size();
        return std::nullopt;
      }
      attribute.value = AsciiLowered(bytes_.substr(pos_ + 1, end - pos_ - 1));
      pos_ = end + 1;
      return attribute;
    }
    const std::size_t end = std::min(bytes_.find_first_of("\t\n\f\r >", pos_), bytes_.size());
    attribute.value = AsciiLowered(bytes_.substr(pos_, end - pos_));
    pos_ = end;
    return attribute;
  }

  std::string_view bytes_;
  std::size_t pos_ = 0;
};

std::string_view TrimLabel(std::string_view label) {
  constexpr std::string_view kTrimmed = "\t\n\f\r \"'";
  const std::size_t first = label.find_first_not_of(kTrimmed);
  if (first == std::string_view::npos) return {};
  return label.substr(first, label.find_last_not_of(kTrimmed) - first + 1);
}

}  // namespace

std::optional<std::string> CharsetFromLabel(std::string_view label) {
  std::string name = AsciiLowered(TrimLabel(label));
  if (name.empty()) return std::nullopt;
  if (std::find(kCp932Labels.begin(), kCp932Labels.end(), name) != kCp932Labels.end()) {
    return std::string(kCp932);
  }
  if (!IsKnownCharset(name)) return std::nullopt;
  return name;
}

PageEncoding DetectPageEncoding(std::string_view rawBytes, std::string_view headerCharset) {
  for (const ByteOrderMark& bom : kByteOrderMarks) {
    if (rawBytes.starts_with(bom.bytes)) return {std::string(bom.charset), bom.bytes.size()};
  }
  if (auto charset = CharsetFromLabel(headerCharset)) return {*charset, 0};
  if (auto charset = MetaPrescan(rawBytes).DeclaredCharset()) return {*charset, 0};
  return {std::string(kCp932), 0};
}

}  // namespace kura::platform
