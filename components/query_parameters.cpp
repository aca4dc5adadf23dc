/*
 * Converts one query parameter into the engine's typed placeholder value. The engine type and
 * subtype come from the type mapping. A non-null value is converted and trimmed, and the type
 * becomes a Memo when the text is long. The value is then encoded through an expression token,
 * whose size and bytes become the result.
 */
#include "components/query_parameters.h"

#include "components/data_type_mapping.h"
#include "components/field_value_conversion.h"
#include "engine/common/component_error_texts.h"
#include "engine/expr/expression_verifier.h"
#include "engine/expr/node_values.h"
#include "engine/storage/formats/field_types.h"
#include "platform/dataset/database_error.h"
#include "platform/dataset/dataset_error_texts.h"
#include "platform/dataset/variant_convert.h"

namespace kura {
namespace {

// Texts up to this many bytes go as Strings, longer ones as Memos.
constexpr std::size_t kMaxStringParameter = 512;

}  // namespace

TParameterValue EngineParameterValue(const TKuraParam& param) {
  const TEngineFieldType type = EngineTypeOf(param.DataType());
  // A type code of 0 means the mapping has no engine type for this data type.
  if (type.type == 0) platform::RaiseDatabaseError(kMsgNoParameterType, param.Name());
  TParameterValue result{.dataType = type.type, .subtype = type.subtype};
  // A wide-string subtype is dropped, so the text goes as a plain string.
  if (type.type == kTypeString && type.subtype == kSubtypeWideString) result.subtype = kSubtypeNone;
  // BLOB and Memo values travel as their text.
  TFieldValue value = std::monostate{};
  if (!platform::VarIsNull(param.Value())) {
    const TFieldDescriptor field{.name = param.Name(), .type = result.dataType, .subtype = result.subtype};
    // A BLOB parameter takes its value as text rather than through the field-type conversion.
    value = result.dataType == kTypeBlob ? TFieldValue(platform::VariantToText(param.Value()))
                                         : ToFieldValue(field, param.Value());
  }
  TrimParameterText(value, result.subtype);
  if (const auto* text = std::get_if<std::string>(&value)) {
    // The length is checked after trimming, so 520 bytes ending in 10 blanks stay a String at 510
    // bytes, while 600 bytes of text become a Memo; exactly 512 bytes stays a String.
    if (text->size() > kMaxStringParameter) {
      result.dataType = kTypeBlob;
      result.subtype = kSubtypeMemo;
    }
  }
  // A null value, including a text emptied by trimming, returns only its type, without setting
  // present or any bytes.
  if (std::holds_alternative<std::monostate>(value)) return result;

  TExpToken node;
  node.dataType = result.dataType;
  node.subtype = result.subtype;
  // A BCD value is encoded with a scale of 4; every other type uses a scale of 0.
  node.scale = result.dataType == kTypeBcd ? 4 : 0;
  node.size = FixedSizeOf(result.dataType);
  // A text takes one byte more than its length ("abc" gives size 4), while a byte value takes
  // exactly its length.
  if (const auto* text = std::get_if<std::string>(&value)) node.size = static_cast<std::int32_t>(text->size() + 1);
  if (const auto* bytes = std::get_if<TBytes>(&value)) node.size = static_cast<std::int32_t>(bytes->size());
  // PutFieldValue fails when the token's type cannot hold the value, and the parameter's name goes
  // into the mismatch error.
  if (!PutFieldValue(node, value)) platform::RaiseDatabaseError(platform::kMsgFieldTypeMismatch, param.Name());
  result.size = node.size;
  result.scale = node.scale;
  result.present = true;
  // A negative size is treated as 0, so no bytes are copied.
  const auto length = static_cast<std::size_t>(std::max(node.size, 0));
  result.bytes.assign(node.Value().begin(), node.Value().begin() + static_cast<std::ptrdiff_t>(length));
  return result;
}

}  // namespace kura
