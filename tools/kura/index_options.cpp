/*
 * Parses the values of the --primary and --index options into index descriptors. Each value is
 * split on colons into parts with blanks trimmed, and a secondary value's first part is the index
 * name. TIndexOptionParser then reads the comma-separated key fields, each with an optional /desc,
 * followed by the modifiers. Every syntax problem becomes an EUsageError prefixed with the option
 * and its value. Field and index names are converted from UTF-8 to cp932 both for lookup and in
 * the result.
 */
#include "tools/kura/index_options.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/storage/formats/names.h"
#include "platform/text/charset.h"
#include "tools/kura/command.h"

namespace kura::tool {
namespace {

constexpr char kPartSeparator = ':';
constexpr char kFieldSeparator = ',';
constexpr char kDirectionSeparator = '/';
constexpr std::string_view kDescending = "desc";
constexpr std::string_view kUnique = "unique";
constexpr std::string_view kNoCase = "nocase";
constexpr std::string_view kCompressPrefix = "compress=";
constexpr std::array<std::string_view, 4> kCompressionNames = {"none", "dupbyte", "trailbyte", "full"};

// Always yields at least one part, each trimmed of blanks. "a, b" gives "a" and "b", "Name," gives
// "Name" and an empty part, and empty text gives one empty part, which later fails as an unknown
// field.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    // On the last part, substr with npos takes the rest of the text.
    parts.push_back(TrimBlanks(text.substr(start, end == std::string_view::npos ? end : end - start)));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// 'text', quoted for messages.
std::string Quoted(std::string_view text) {
  std::string quoted(1, '\'');
  quoted.append(text);
  quoted += '\'';
  return quoted;
}

class TIndexOptionParser {
 public:
  // context_ prefixes every message, e.g. "--index ByName:Nobody: the table has no field
  // 'Nobody'". fields_ is only a view, so the field list must outlive the parser.
  TIndexOptionParser(std::string_view option, std::string_view value, std::span<const TFieldDescriptor> fields)
      : context_(std::string(option) + " " + std::string(value)), fields_(fields) {}

  // The key fields, then the modifiers; `allowUnique` for secondary indexes.
  TIndexDescriptor Parse(std::string_view name, std::span<const std::string_view> parts, bool allowUnique) const {
    if (parts.empty()) Fail("names no fields");
    const std::vector<TIndexField> keyFields = KeyFields(parts.front());
    // A primary index is always unique and cannot take the unique modifier, which then falls
    // through to the error branch. A secondary index becomes unique only through the modifier.
    bool unique = !allowUnique;
    bool caseInsensitive = false;
    std::optional<TIndexCompression> compression;
    // Each modifier may appear only once. A repeat fails the same way as an unknown word, as
    // "Name:nocase:nocase" does.
    for (const std::string_view modifier : parts.subspan(1)) {
      if (allowUnique && SameNameIgnoringCase(modifier, kUnique) && !unique) {
        unique = true;
      } else if (SameNameIgnoringCase(modifier, kNoCase) && !caseInsensitive) {
        caseInsensitive = true;
      } else if (IsCompression(modifier) && !compression) {
        // The word after compress= is matched ignoring case, so compress=Full works.
        compression = CompressionOf(modifier.substr(kCompressPrefix.size()));
      } else {
        Fail("has the unknown or repeated modifier " + Quoted(modifier));
      }
    }
    // Without compress= the index is uncompressed.
    return MakeIndexDescriptor(platform::Utf8ToCp932(name), keyFields, unique, caseInsensitive,
                               compression.value_or(TIndexCompression::icNone), fields_);
  }

  // Being [[noreturn]] lets CompressionOf end after Fail without returning a value.
  [[noreturn]] void Fail(const std::string& problem) const { throw EUsageError(context_ + ": " + problem); }

 private:
  std::vector<TIndexField> KeyFields(std::string_view list) const {
    std::vector<TIndexField> keyFields;
    for (const std::string_view item : Split(list, kFieldSeparator)) {
      const std::vector<std::string_view> nameAndDirection = Split(item, kDirectionSeparator);
      // More than one slash, or a second part other than desc in any case, is refused;
      // "Name/desc/desc" has three parts.
      if (nameAndDirection.size() > 2 ||
          (nameAndDirection.size() == 2 && !SameNameIgnoringCase(nameAndDirection[1], kDescending))) {
        Fail(Quoted(item) + " is not FIELD or FIELD/desc");
      }
      // The name is converted to cp932 first, because the field names are stored in that form.
      const TFieldDescriptor* field = FindFieldByName(fields_, platform::Utf8ToCp932(nameAndDirection[0]));
      if (field == nullptr) Fail("the table has no field " + Quoted(nameAndDirection[0]));
      // A key field is descending only when /desc was given.
      keyFields.push_back(TIndexField{.number = static_cast<std::int16_t>(field->number),
                                      .descending = nameAndDirection.size() == 2});
    }
    return keyFields;
  }

  static bool IsCompression(std::string_view modifier) {
    return modifier.size() >= kCompressPrefix.size() &&
           SameNameIgnoringCase(modifier.substr(0, kCompressPrefix.size()), kCompressPrefix);
  }

  TIndexCompression CompressionOf(std::string_view word) const {
    for (std::size_t i = 0; i < kCompressionNames.size(); ++i) {
      // The position in kCompressionNames is cast to the enum, so the array must list the
      // compressions in the enum's numeric order.
      if (SameNameIgnoringCase(word, kCompressionNames[i])) return static_cast<TIndexCompression>(i);
    }
    Fail("knows no compression " + Quoted(word) + " (none, dupbyte, trailbyte or full)");
  }

  std::string context_;
  std::span<const TFieldDescriptor> fields_;
};

}  // namespace

TIndexDescriptor ParsePrimaryIndexOption(std::string_view utf8Value, std::span<const TFieldDescriptor> fields) {
  const TIndexOptionParser parser("--primary", utf8Value, fields);
  const std::vector<std::string_view> parts = Split(utf8Value, kPartSeparator);
  // The primary index gets an empty name.
  return parser.Parse("", parts, false);
}

TIndexDescriptor ParseSecondaryIndexOption(std::string_view utf8Value, std::span<const TFieldDescriptor> fields) {
  const TIndexOptionParser parser("--index", utf8Value, fields);
  const std::vector<std::string_view> parts = Split(utf8Value, kPartSeparator);
  // Requires a name and at least one more part. "ByName" alone fails here, and so does ":Name"
  // because of its empty name. "ByName:" passes here and fails later on its empty field name.
  if (parts.size() < 2 || parts.front().empty()) parser.Fail("is not NAME:FIELD...");
  return parser.Parse(parts.front(), std::span(parts).subspan(1), true);
}

std::string_view IndexCompressionName(TIndexCompression compression) {
  const auto index = static_cast<std::size_t>(compression);
  // An empty view for a value outside the four known names.
  return index < kCompressionNames.size() ? kCompressionNames[index] : std::string_view{};
}

}  // namespace kura::tool
