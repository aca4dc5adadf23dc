#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One node of an expression tree: an operator with its operands, a column reference, a
// constant or a function call, with its data type and its current value in the engine's
// native field encoding. Constants, parameter values and default values are single nodes.
namespace kura {

enum class TNodeKind : std::uint8_t {
  nkNone = 0,
  nkUnary = 1,
  // Arithmetic, comparison, AND, OR.
  nkBinary = 2,
  // Made only by the filter rewriting: the first prefix-length characters compared.
  nkPrefixCompare = 3,
  // LIKE, BETWEEN, IN and their NOT forms: the operands are the arguments, left first.
  nkExtended = 4,
  nkColumn = 5,
  // Also NULL and parameters.
  nkConstant = 6,
  nkFunction = 8,
};

// Operator and function codes.
enum class TExpOperator : std::uint8_t {
  eoNone = 0,
  eoEqual = 3,
  eoNotEqual = 4,
  eoGreater = 5,
  eoLess = 6,
  eoGreaterEqual = 7,
  eoLessEqual = 8,
  eoNot = 9,
  eoAnd = 10,
  eoOr = 11,
  eoNegate = 15,
  eoPlusSign = 16,
  eoAdd = 17,
  eoSubtract = 18,
  eoMultiply = 19,
  eoDivide = 20,
  eoSum = 21,
  eoRunSum = 22,
  eoCount = 23,
  eoMin = 24,
  eoMax = 25,
  eoAvg = 26,
  eoStdDev = 27,
  eoLike = 28,
  eoIn = 29,
  eoInSubQuery = 30,
  eoUpper = 31,
  eoLower = 32,
  eoBetween = 33,
  eoNotBetween = 34,
  eoNotLike = 35,
  eoNotIn = 36,
  eoNotInSubQuery = 37,
  eoSubstring = 38,
  eoReplace = 39,
  eoPosition = 40,
  eoOccurs = 41,
  eoTrimLeading = 42,
  eoTrimTrailing = 43,
  eoTrimBoth = 44,
  eoLength = 45,
  eoLeft = 46,
  eoRight = 47,
  eoRepeat = 48,
  eoConcat = 49,
  eoCast = 50,
  eoExtractYear = 51,
  eoExtractMonth = 52,
  eoExtractWeek = 53,
  eoExtractDay = 54,
  eoExtractDayOfWeek = 55,
  eoExtractDayOfYear = 56,
  eoExtractHour = 57,
  eoExtractMinute = 58,
  eoExtractSecond = 59,
  eoExtractMSecond = 60,
  eoYearsFromMSecs = 61,
  eoDaysFromMSecs = 62,
  eoHoursFromMSecs = 63,
  eoMinsFromMSecs = 64,
  eoSecsFromMSecs = 65,
  eoMSecsFromMSecs = 66,
  eoIf = 67,
  eoCoalesce = 68,
  eoIfNull = 69,
  eoAbs = 70,
  eoRound = 71,
  eoMod = 72,
  eoAcos = 73,
  eoAsin = 74,
  eoAtan = 75,
  eoAtan2 = 76,
  eoCeiling = 77,
  eoCos = 78,
  eoCot = 79,
  eoDegrees = 80,
  eoExp = 81,
  eoFloor = 82,
  eoLog = 83,
  eoLog10 = 84,
  eoPi = 85,
  eoPower = 86,
  eoRadians = 87,
  eoRand = 88,
  eoSign = 89,
  eoSin = 90,
  eoSqrt = 91,
  eoTan = 92,
  eoTruncate = 93,
  eoTextSearch = 94,
  eoTextOccurs = 95,
  eoLastAutoInc = 96,
  eoIdentCurrent = 97,
  eoCustom = 98,
  eoCurrentDate = 99,
  eoCurrentTime = 100,
  eoCurrentTimestamp = 101,
  eoCurrentGuid = 102,
  eoNullIf = 105,
  eoCase = 106,
  eoCaseWhenList = 107,
  eoCaseThenList = 108,
};

// A query that an expression refers to: the one a node was parsed in, or the sub-query an
// IN (SELECT ...) node owns. The SQL layer derives its queries from it.
class TExpQuery {
 public:
  virtual ~TExpQuery() = default;
};

class TExpToken {
 public:
  // Value buffers are never smaller than this; a new node has room for 513 bytes.
  static constexpr std::size_t kMinValueCapacity = 1016;

  TExpToken();
  // Copies every field; operands and arguments become deep copies, a sub-query is shared.
  std::unique_ptr<TExpToken> Clone() const;

  // The buffer holds at least `size` bytes afterwards (the kept bytes unchanged); a size
  // up to kMinValueCapacity takes exactly that capacity, a larger one that size.
  void SetValueCapacity(std::size_t size);
  std::size_t ValueCapacity() const noexcept { return value_.size(); }
  std::span<std::uint8_t> Value() noexcept { return value_; }
  std::span<const std::uint8_t> Value() const noexcept { return value_; }
  // Value, null flag, type, subtype, size and scale from `other`.
  void CopyValueFrom(const TExpToken& other);
  // Type, subtype, size and scale from `other`.
  void TakeTypeOf(const TExpToken& other) noexcept;

  // Typed values in the native encodings, each setting the type, the size and the null
  // flag with the value: a String zero-terminated (size = length + 1), Boolean 16 bits,
  // Integer 32 bits, LargeInt 64 bits, Float an IEEE double.
  void SetStringValue(std::string_view text);
  void SetBooleanValue(bool value);
  void SetIntegerValue(std::int32_t value);
  void SetLargeIntValue(std::int64_t value);
  void SetFloatValue(double value);
  // The node's value as text up to its terminating zero (node_values.h reads the others).
  std::string_view StringValue() const;

  // Kind, operator, column name (case ignored), correlation name, prefix length,
  // same-case flag, type, subtype, size and scale agree; constants also agree in their
  // null flags and value bytes.
  bool SameAs(const TExpToken& other) const;

  std::string text;
  TNodeKind kind = TNodeKind::nkNone;
  TExpOperator op = TExpOperator::eoNone;
  std::string columnName;
  std::uint16_t sourceField = 0;
  std::string correlationName;
  // The query this node was parsed in (not owned).
  TExpQuery* ownerQuery = nullptr;
  // For an IN (SELECT ...) operand: the sub-query the node owns.
  std::shared_ptr<TExpQuery> subQuery;
  bool isNull = true;
  std::int32_t prefixLength = 0;
  bool sameCase = false;
  // A prefix comparison that ignores letter case.
  bool caseInsensitive = false;
  std::uint8_t dataType = 0;
  std::uint8_t subtype = 0;
  std::int32_t size = 0;
  std::uint8_t scale = 0;
  std::int32_t line = 0;
  std::int32_t column = 0;
  // Where the node's text lies in the parsed text (end exclusive); both 0 for made nodes.
  std::size_t sourceStart = 0;
  std::size_t sourceEnd = 0;
  std::unique_ptr<TExpToken> left;
  std::unique_ptr<TExpToken> right;
  std::vector<std::unique_ptr<TExpToken>> arguments;

 private:
  std::vector<std::uint8_t> value_;
};

}  // namespace kura
