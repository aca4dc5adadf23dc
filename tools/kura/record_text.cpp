/*
 * Splits and joins tab-separated lines and maps the names of a header line to table fields. Header
 * names are unescaped, converted strictly to cp932 and matched against the field names without
 * regard to case. Formatting goes the other way, converting each field name to UTF-8 and escaping
 * it, so a written header reads back to the same fields.
 */
#include "tools/kura/record_text.h"

#include <algorithm>

#include "engine/storage/formats/names.h"
#include "platform/text/charset.h"
#include "tools/kura/strict_charset.h"
#include "tools/kura/text_escapes.h"
#include "tools/kura/text_format_error.h"

namespace kura::tool {
namespace {

constexpr char kFieldSeparator = '\t';
// The UTF-8 byte order mark, stripped only from the header line.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The field with this name; null when there is none (a name with a character that cp932
// lacks is no field's name either).
const TFieldDescriptor* FindField(std::span<const TFieldDescriptor> fields, std::string_view utf8Name) {
  std::string name;
  try {
    // A name that fails strict conversion cannot equal any cp932 field name, so it is reported as
    // no such field rather than as a conversion error.
    name = Utf8ToCp932Strictly(utf8Name);
  } catch (const ETextFormatError&) {
    return nullptr;
  }
  const auto found = std::find_if(fields.begin(), fields.end(),
                                  [&](const TFieldDescriptor& field) { return SameNameIgnoringCase(field.name, name); });
  return found == fields.end() ? nullptr : &*found;
}

// The field a header text names, or an error naming the text as written.
const TFieldDescriptor& FieldNamed(std::span<const TFieldDescriptor> fields, std::string_view headerText) {
  std::string utf8Name;
  try {
    utf8Name = UnescapeText(headerText);
  } catch (const ETextFormatError& error) {
    // An unescape failure names the header text as written, since there is no unescaped name to
    // report.
    throw EFieldTextError(std::string(headerText), error.what());
  }
  const TFieldDescriptor* field = FindField(fields, utf8Name);
  if (field == nullptr) throw EFieldTextError(utf8Name, "the table has no such field");
  return *field;
}

}  // namespace

std::vector<std::string_view> SplitFields(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  std::vector<std::string_view> texts;
  for (std::size_t start = 0;;) {
    const std::size_t end = line.find(kFieldSeparator, start);
    // When end is npos, end - start wraps around and substr takes the rest of the line, so the
    // last text is always pushed, even an empty one after a trailing tab.
    texts.push_back(line.substr(start, end - start));
    if (end == std::string_view::npos) return texts;
    start = end + 1;
  }
}

std::string JoinFields(std::span<const std::string> texts) {
  std::string line;
  for (const std::string& text : texts) {
    // Comparing addresses with the first element puts a tab before every text but the first, even
    // when texts repeat.
    if (&text != texts.data()) line += kFieldSeparator;
    line += text;
  }
  return line;
}

std::string FormatHeaderLine(std::span<const TFieldDescriptor> fields) {
  std::vector<std::string> names;
  names.reserve(fields.size());
  for (const TFieldDescriptor& field : fields) names.push_back(EscapeText(platform::Cp932ToUtf8(field.name)));
  return JoinFields(names);
}

std::vector<const TFieldDescriptor*> ParseHeaderLine(std::span<const TFieldDescriptor> fields, std::string_view line) {
  if (line.starts_with(kByteOrderMark)) line.remove_prefix(kByteOrderMark.size());
  std::vector<const TFieldDescriptor*> named;
  for (const std::string_view text : SplitFields(line)) {
    const TFieldDescriptor& field = FieldNamed(fields, text);
    // Duplicates are found by descriptor address, so "Count" and "COUNT" count as the same field.
    if (std::find(named.begin(), named.end(), &field) != named.end()) {
      throw EFieldTextError(platform::Cp932ToUtf8(field.name), "the header names the field twice");
    }
    named.push_back(&field);
  }
  return named;
}

}  // namespace kura::tool
