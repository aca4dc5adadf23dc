/*
 * Turns a `--field` text into a field descriptor: it splits the text at every colon, strips a
 * trailing "required", checks the number of parts, looks up the type name and fills in name, type,
 * subtype, size and scale.
 */
#include "tools/kura/field_option.h"

#include <string>
#include <vector>

#include "engine/storage/formats/names.h"
#include "platform/text/charset.h"
#include "tools/kura/command.h"
#include "tools/kura/field_type_names.h"
#include "tools/kura/number_argument.h"

namespace kura::tool {
namespace {

constexpr char kSeparator = ':';
constexpr std::string_view kRequired = "required";

// Empty parts are kept, e.g. "N:T::2" gives "N", "T", "" and "2"; text without a colon gives one
// part.
std::vector<std::string_view> SplitFieldOption(std::string_view option) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = option.find(kSeparator, start);
    parts.push_back(option.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

template <typename T>
T OptionalNumber(std::string_view text, std::string_view what) {
  // An empty part leaves the value-initialized T{}, which is zero for the number types used here.
  return text.empty() ? T{} : ParseNumberArgument<T>(text, what);
}

}  // namespace

TFieldDescriptor ParseFieldOption(std::string_view utf8Option, std::uint16_t number) {
  std::vector<std::string_view> parts = SplitFieldOption(utf8Option);
  const std::string context = "field " + std::string(utf8Option);
  TFieldDescriptor field{.number = number};
  // "required" counts only after at least NAME and TYPE and regardless of case, so "N:required"
  // reads as a field of type "required" while "N:T:required" is a required field without a size.
  if (parts.size() > 2 && SameNameIgnoringCase(parts.back(), kRequired)) {
    field.required = true;
    parts.pop_back();
  }
  // Once any "required" is removed, 2 to 4 parts must remain and the name must not be empty.
  if (parts.size() < 2 || parts.size() > 4 || parts[0].empty()) {
    throw EUsageError(context + ": expected NAME:TYPE[:SIZE[:SCALE]][:required]");
  }
  const TFieldTypeInfo* type = FieldTypeNamed(parts[1]);
  if (type == nullptr) throw EUsageError(context + ": unknown type " + std::string(parts[1]));
  // The name is given in UTF-8 and stored in cp932.
  field.name = platform::Utf8ToCp932(parts[0]);
  field.type = type->type;
  field.subtype = type->subtype;
  if (parts.size() > 2) field.declaredSize = OptionalNumber<std::uint16_t>(parts[2], "size in " + context);
  if (parts.size() > 3) field.scale = OptionalNumber<std::uint8_t>(parts[3], "scale in " + context);
  return field;
}

}  // namespace kura::tool
