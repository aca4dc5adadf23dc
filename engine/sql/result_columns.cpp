/*
 * Names and types result columns. BaseColumnName takes the alias, a plain column's name or an
 * aggregate's words, cut to 60 characters. UniqueColumnName then adds "_n" until the name clashes
 * neither with columns already planned nor with the RecordID and RecordHash pseudo fields.
 * ComputedField types a computed column from its verified expression, and CopiedField copies a
 * plain column's definition.
 */
#include "engine/sql/result_columns.h"

#include <algorithm>

#include "engine/storage/formats/field_types.h"
#include "engine/storage/formats/names.h"

namespace kura {
namespace {

// "*" is a column node but never names a result column.
bool IsPlainColumn(const TExpToken& node) { return node.kind == TNodeKind::nkColumn && node.columnName != "*"; }

std::string_view AggregateWords(TAggregateKind kind) {
  switch (kind) {
    case TAggregateKind::akSum:
      return "Sum Of ";
    case TAggregateKind::akRunSum:
      return "Running Sum Of ";
    case TAggregateKind::akMin:
      return "Min Of ";
    case TAggregateKind::akMax:
      return "Max Of ";
    case TAggregateKind::akAvg:
      return "Average Of ";
    case TAggregateKind::akStdDev:
      return "StdDev Of ";
    case TAggregateKind::akCount:
      return "Count Of ";
    default:
      return "";
  }
}

std::string CutName(std::string name, std::size_t length) {
  if (name.size() > length) name.resize(length);
  return name;
}

bool NameTaken(std::string_view name, std::span<const TColumnPlan> taken) {
  // The pseudo field names are always taken, so a column named RecordID becomes RecordID_1.
  if (SameNameIgnoringCase(name, kRecordIDFieldName) || SameNameIgnoringCase(name, kRecordHashFieldName)) return true;
  return std::ranges::any_of(taken, [&](const TColumnPlan& column) { return SameNameIgnoringCase(column.field.name, name); });
}

}  // namespace

std::string BaseColumnName(const TResultField& item, std::string_view aliasText) {
  if (!aliasText.empty()) return CutName(std::string(aliasText), kMaxResultNameLength);
  const TExpToken& node = *item.expression;
  if (IsPlainColumn(node)) return CutName(node.columnName, kMaxResultNameLength);
  if (item.aggregate != TAggregateKind::akNone) {
    // An aggregate reads its first argument: SUM(Price) gives "Sum Of Price", SUM(Price*2) gives
    // "Sum Of Expr".
    const TExpToken& argument = *node.arguments.front();
    const std::string subject = IsPlainColumn(argument) ? argument.columnName : "Expr";
    return CutName(std::string(AggregateWords(item.aggregate)) + subject, kMaxResultNameLength);
  }
  return "Expression";
}

std::string UniqueColumnName(std::string name, std::span<const TColumnPlan> taken) {
  if (!NameTaken(name, taken)) return name;
  // Numbers count up from 1 until a free name turns up; the base is cut to leave room for the
  // suffix, so a taken 60-character name becomes its first 58 characters plus "_1". The min keeps
  // the subtraction from wrapping.
  for (std::uint32_t number = 1;; ++number) {
    const std::string suffix = "_" + std::to_string(number);
    const std::string candidate = CutName(name, kMaxResultNameLength - std::min(suffix.size(), kMaxResultNameLength)) + suffix;
    if (!NameTaken(candidate, taken)) return candidate;
  }
}

bool ComputedField(const TExpToken& expression, TFieldDescriptor& field) {
  field.type = expression.dataType;
  field.subtype = expression.subtype;
  // Scale is kept only for BCD; every other type gets 0.
  field.scale = expression.dataType == kTypeBcd ? expression.scale : 0;
  field.declaredSize = 0;
  switch (expression.dataType) {
    case kTypeString: {
      // Node sizes count the terminating zero; an unknown length is size 1.
      const std::int32_t characters = expression.size <= 1 ? kMaxComputedSize : expression.size - 1;
      field.declaredSize = static_cast<std::uint16_t>(std::min(characters, kMaxComputedSize));
      // The GUID subtype is dropped, so the result column is a plain String.
      if (field.subtype == kSubtypeGuid) field.subtype = kSubtypeNone;
      break;
    }
    case kTypeBytes:
    case kTypeVarBytes:
      // Longer Bytes are refused rather than cut; size 0 takes 512.
      if (expression.size > kMaxComputedSize) return false;
      field.declaredSize = static_cast<std::uint16_t>(expression.size == 0 ? kMaxComputedSize : expression.size);
      break;
    case kTypeInteger:
      // The AutoInc subtype is dropped, so the result column holds the computed values as plain
      // integers.
      if (field.subtype == kSubtypeAutoInc) field.subtype = kSubtypeNone;
      break;
    default:
      break;
  }
  return true;
}

TFieldDescriptor CopiedField(const TFieldDescriptor& source) {
  // Only these attributes are copied; everything else keeps the defaults of a fresh descriptor.
  TFieldDescriptor field;
  field.name = source.name;
  field.type = source.type;
  field.subtype = source.subtype;
  field.declaredSize = source.declaredSize;
  field.scale = source.scale;
  field.charCase = source.charCase;
  field.compression = source.compression;
  return field;
}

}  // namespace kura
