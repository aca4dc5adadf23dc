/*
 * Checks index definitions in two settings. When a primary or secondary index is defined, breaches
 * are reported through TEngineErrors, and the descriptor to store is returned with key size and
 * descending flag recomputed by MakeIndexDescriptor. When an index header is read,
 * IndexHeaderProblems collects one text per problem from the page-number, name, field, key-size,
 * compression and full-text checks instead of stopping at the first. Both settings use
 * FieldCountAllowed and KeySizeAllowed, so creation and opening apply the same field-count and
 * key-size limits. For a new index the order is: limits and name, then fields, then completion,
 * then key size, because the key size checked is the derived one.
 */
#include "engine/storage/index/index_definition_checks.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "engine/common/engine_error_codes.h"
#include "engine/storage/formats/field_rules.h"
#include "engine/storage/formats/names.h"
#include "engine/storage/formats/table_sizes.h"
#include "engine/storage/index/index_page_format.h"

namespace kura {
namespace {

// MaxKeySizeForPage divides the page space left after the page header by this, so that three keys
// fit in a page.
constexpr std::size_t kKeysPerPage = 3;
// The highest compression value known; at creation a stored byte above it throws, and in a header
// it is reported.
constexpr std::uint8_t kMaxCompression = static_cast<std::uint8_t>(TIndexCompression::icFull);

// The key size without the RecordID suffix of a non-unique index.
std::size_t FieldPartsSize(const TIndexDescriptor& descriptor) {
  // A unique index has no suffix, so its whole key size counts against the limits.
  const std::size_t suffix = descriptor.unique ? 0 : kRecordIDSuffixSize;
  // A key size not larger than the suffix gives 0 instead of wrapping around, and KeySizeAllowed
  // then refuses it.
  return descriptor.keySize > suffix ? descriptor.keySize - suffix : 0;
}

bool KeySizeAllowed(const TIndexDescriptor& descriptor, std::uint32_t pageSize) {
  const std::size_t size = FieldPartsSize(descriptor);
  return size > 0 && size <= kMaxIndexKeySize && size <= MaxKeySizeForPage(pageSize);
}

// fieldCount is a byte and can hold up to 255, so the upper bound is a real check.
bool FieldCountAllowed(const TIndexDescriptor& descriptor) {
  return descriptor.fieldCount > 0 && descriptor.fieldCount <= kMaxIndexFieldCount;
}

void CheckKeyFields(TEngineErrors& errors, std::string_view tableName, const TIndexDescriptor& descriptor,
                    std::span<const TFieldDescriptor> fields) {
  // Raises once per unusable field, not once per index. The field is named by its table name when
  // the table has it, otherwise by its number.
  for (const std::int16_t number : descriptor.KeyFieldNumbers()) {
    if (KeyPartSize(fields, number) != 0) continue;
    const TFieldDescriptor* field = FindFieldByNumber(fields, static_cast<std::uint16_t>(number));
    errors.RaiseEngineError(kErrInvalidIndexField, {.table = std::string(tableName),
                                                    .field = field != nullptr ? field->name : std::to_string(number),
                                                    .index = descriptor.name});
  }
}

// The descriptor as it is stored: key size and descending flag from its fields.
TIndexDescriptor Completed(const TIndexDescriptor& descriptor, std::string_view name, bool unique,
                           std::span<const TFieldDescriptor> fields) {
  // This is thrown as std::invalid_argument before any other work, rather than reported through
  // errors like the other checks.
  if (descriptor.compression > kMaxCompression) {
    throw std::invalid_argument("index compression " + std::to_string(descriptor.compression) + " is unknown");
  }
  // Only the first fieldCount entries (at most 128) are rebuilt, so MakeIndexDescriptor recomputes
  // keySize and descending from them. Any keySize or descending value in the caller's descriptor
  // is dropped.
  std::vector<TIndexField> keyFields;
  for (std::size_t i = 0; i < descriptor.KeyFieldNumbers().size(); ++i) {
    keyFields.push_back(TIndexField{.number = descriptor.fieldNumbers[i], .descending = descriptor.fieldDescending[i]});
  }
  TIndexDescriptor completed = MakeIndexDescriptor(name, keyFields, unique, descriptor.caseInsensitive,
                                                   descriptor.Compression(), fields);
  // MakeIndexDescriptor leaves noCounts false, so it is copied across; without this a request for
  // no subtree counts would be lost.
  completed.noCounts = descriptor.noCounts;
  return completed;
}

void CheckDefinition(TEngineErrors& errors, std::string_view tableName, const TIndexDescriptor& descriptor,
                     std::span<const TFieldDescriptor> fields) {
  if (!FieldCountAllowed(descriptor)) {
    errors.RaiseEngineError(kErrIndexLimits, {.table = std::string(tableName), .index = descriptor.name});
  }
  CheckKeyFields(errors, tableName, descriptor, fields);
}

void CheckKeySize(TEngineErrors& errors, std::string_view tableName, const TIndexDescriptor& descriptor,
                  std::uint32_t pageSize) {
  // Runs on the completed descriptor, so the limits apply to the derived key size and not to the
  // one the caller gave.
  if (!KeySizeAllowed(descriptor, pageSize)) {
    errors.RaiseEngineError(kErrInvalidKeySize, {.table = std::string(tableName), .index = descriptor.name});
  }
}

bool PageNumberValid(std::uint32_t page, std::uint32_t pageCount) {
  // Page 0 means no page and is always accepted; any other page must lie in 1..pageCount and
  // within the format maximum.
  return page == 0 || (page <= pageCount && page <= kMaxIndexPageNumber);
}

void AddPageNumberProblems(const TIndexFileHeader& header, std::vector<std::string>& problems) {
  if (header.nextPage == 0 || header.nextPage > kMaxIndexPageNumber) {
    problems.push_back("the next page number " + std::to_string(header.nextPage) + " is not valid");
  }
  // The file's pages are taken as 1..nextPage-1. With nextPage 10, a root of 10 is reported. With
  // nextPage 0 (already reported above), pageCount is 0 and only page 0 passes.
  const std::uint32_t pageCount = header.nextPage > 0 ? header.nextPage - 1 : 0;
  if (!PageNumberValid(header.firstFreePage, pageCount)) {
    problems.push_back("the free-list head " + std::to_string(header.firstFreePage) + " is not a page of the file");
  }
  // All slots are checked, including unused ones and the full-text slot, for both root fields.
  for (std::size_t slot = 0; slot < kIndexSlotCount; ++slot) {
    if (!PageNumberValid(header.roots[slot], pageCount)) {
      problems.push_back("the root page " + std::to_string(header.roots[slot]) + " of slot " + std::to_string(slot) +
                         " is not a page of the file");
    }
    if (!PageNumberValid(header.secondRoots[slot], pageCount)) {
      problems.push_back("the second root page " + std::to_string(header.secondRoots[slot]) + " of slot " +
                         std::to_string(slot) + " is not a page of the file");
    }
  }
}

void AddNameProblems(std::span<const TIndexDescriptor, kIndexSlotCount> descriptors, std::size_t slot,
                     std::vector<std::string>& problems) {
  const TIndexDescriptor& descriptor = descriptors[slot];
  const std::string label = IndexLabel(descriptor, slot);
  // The primary slot gets its own rules. A first field number of 0 counts as no field even when
  // fieldCount is nonzero.
  if (slot == kPrimaryIndexSlot) {
    if (!descriptor.name.empty()) problems.push_back(label + " has a name");
    if (!descriptor.unique) problems.push_back(label + " is not unique");
    if (descriptor.fieldCount == 0 || descriptor.fieldNumbers[0] == 0) problems.push_back(label + " has no field");
    return;
  }
  if (!FieldNameWellFormed(descriptor.name)) problems.push_back(label + " has a malformed name");
  // Each name is compared only with earlier secondary slots, trimmed and ignoring case, so a
  // duplicate pair is reported once, on the later slot. For example, slot 3 repeating slot 1 gives
  // "has the name of slot 1".
  for (std::size_t other = 1; other < slot; ++other) {
    if (SameNameIgnoringCase(TrimBlanks(descriptor.name), TrimBlanks(descriptors[other].name))) {
      problems.push_back(label + " has the name of slot " + std::to_string(other));
    }
  }
}

void AddFieldProblems(const TIndexDescriptor& descriptor, const std::string& label,
                      std::span<const TFieldDescriptor> fields, std::uint32_t pageSize,
                      std::vector<std::string>& problems) {
  // Scans all 128 entries, not just the counted ones: {4, 0, 7, 0, …} is a gap because a nonzero
  // number follows the first zero.
  const auto firstZero = std::find(descriptor.fieldNumbers.begin(), descriptor.fieldNumbers.end(), 0);
  if (std::any_of(firstZero, descriptor.fieldNumbers.end(), [](std::int16_t number) { return number != 0; })) {
    problems.push_back(label + " has a gap in its field list");
  }
  const std::span<const std::int16_t> numbers = descriptor.KeyFieldNumbers();
  const auto unusable = std::find_if(numbers.begin(), numbers.end(),
                                     [&](std::int16_t number) { return KeyPartSize(fields, number) == 0; });
  // At most one of these three is reported, in this order. The derived size is compared only when
  // every field is usable. Stored 12 against fields giving 10 reads "has key size 12, its fields
  // give 10".
  if (!FieldCountAllowed(descriptor)) {
    problems.push_back(label + " has " + std::to_string(descriptor.fieldCount) + " fields");
  } else if (unusable != numbers.end()) {
    problems.push_back(label + " names field " + std::to_string(*unusable) + ", which cannot be a key field");
  } else if (const std::size_t derived = DerivedKeySize(descriptor, fields); derived != descriptor.keySize) {
    problems.push_back(label + " has key size " + std::to_string(descriptor.keySize) + ", its fields give " +
                       std::to_string(derived));
  }
  // Checked apart from the chain above, so a bad key size can produce two texts.
  if (!KeySizeAllowed(descriptor, pageSize)) {
    problems.push_back(label + " has a key size of " + std::to_string(descriptor.keySize) +
                       " bytes, outside the limits for pages of " + std::to_string(pageSize) + " bytes");
  }
  if (descriptor.compression > kMaxCompression) {
    problems.push_back(label + " has the unknown compression " + std::to_string(descriptor.compression));
  }
}

void AddTextIndexProblems(const TIndexFileHeader& header, const TIndexDescriptor& descriptor,
                          std::vector<std::string>& problems) {
  // An empty slot must have no root pages. An installed full-text index is checked only for its
  // fixed name and noCounts; its key size and compression are not checked here.
  if (descriptor.Empty()) {
    if (header.roots[kTextIndexSlot] != 0 || header.secondRoots[kTextIndexSlot] != 0) {
      problems.push_back("the full-text slot has pages but no index");
    }
    return;
  }
  if (descriptor.name != kTextIndexName) problems.push_back("the full-text index is not named '" +
                                                            std::string(kTextIndexName) + "'");
  if (!descriptor.noCounts) problems.push_back("the full-text index keeps subtree counts");
}

}  // namespace

std::string IndexLabel(const TIndexDescriptor& descriptor, std::size_t slot) {
  if (slot == kPrimaryIndexSlot) return "the primary index";
  return "the index '" + descriptor.name + "' (slot " + std::to_string(slot) + ")";
}

std::size_t MaxKeySizeForPage(std::uint32_t pageSize) {
  // A page no larger than its header gives 0, which makes KeySizeAllowed refuse every key.
  return pageSize > kPageHeaderSize ? (pageSize - kPageHeaderSize) / kKeysPerPage : 0;
}

TIndexDescriptor CheckNewSecondaryIndex(TEngineErrors& errors, std::string_view tableName,
                                        std::span<const TIndexDescriptor> existing,
                                        const TIndexDescriptor& descriptor, std::span<const TFieldDescriptor> fields,
                                        std::uint32_t pageSize) {
  // The name is trimmed once here; the checks, the error context and the stored descriptor all use
  // the trimmed form.
  const std::string name(TrimBlanks(descriptor.name));
  const TErrorContext context{.table = std::string(tableName), .index = name};
  // `existing` includes the primary in slot 0, so the secondaries are size-1; an empty span counts
  // as none.
  const std::size_t secondaryCount = existing.empty() ? 0 : existing.size() - 1;
  if (secondaryCount >= kMaxSecondaryIndexCount || !FieldCountAllowed(descriptor)) {
    errors.RaiseEngineError(kErrIndexLimits, context);
  }
  if (name.empty()) errors.RaiseEngineError(kErrMissingIndexName, context);
  if (!FieldNameWellFormed(name)) errors.RaiseEngineError(kErrInvalidIndexName, context);
  // Slot 0 is skipped because the primary has no name.
  for (std::size_t slot = 1; slot < existing.size(); ++slot) {
    if (SameNameIgnoringCase(TrimBlanks(existing[slot].name), name)) errors.RaiseEngineError(kErrIndexExists, context);
  }
  TIndexDescriptor named = descriptor;
  named.name = name;
  CheckDefinition(errors, tableName, named, fields);
  // Unique comes from the caller's descriptor, while the name is the trimmed one.
  const TIndexDescriptor completed = Completed(named, name, descriptor.unique, fields);
  CheckKeySize(errors, tableName, completed, pageSize);
  return completed;
}

TIndexDescriptor CheckNewPrimaryIndex(TEngineErrors& errors, std::string_view tableName,
                                      const TIndexDescriptor& current, const TIndexDescriptor& descriptor,
                                      std::span<const TFieldDescriptor> fields, std::uint32_t pageSize) {
  // Only the default RecordID primary may be replaced. The new definition then goes through the
  // same field and key-size checks as a secondary, without the name checks.
  if (!IsDefaultPrimaryIndex(current)) errors.RaiseEngineError(kErrPrimaryIndexExists, {.table = std::string(tableName)});
  TIndexDescriptor unnamed = descriptor;
  // A primary is stored without a name, so any given name is dropped and cannot raise a name
  // error.
  unnamed.name.clear();
  CheckDefinition(errors, tableName, unnamed, fields);
  const TIndexDescriptor completed = Completed(unnamed, "", true, fields);
  CheckKeySize(errors, tableName, completed, pageSize);
  return completed;
}

std::vector<std::string> IndexDefinitionProblems(std::span<const TIndexDescriptor, kIndexSlotCount> descriptors,
                                                 std::size_t slot, std::span<const TFieldDescriptor> fields,
                                                 std::uint32_t pageSize) {
  std::vector<std::string> problems;
  AddNameProblems(descriptors, slot, problems);
  AddFieldProblems(descriptors[slot], IndexLabel(descriptors[slot], slot), fields, pageSize, problems);
  return problems;
}

std::vector<std::string> IndexPageNumberProblems(const TIndexFileHeader& header) {
  std::vector<std::string> problems;
  AddPageNumberProblems(header, problems);
  return problems;
}

std::vector<std::string> TextIndexProblems(const TIndexFileHeader& header, const TIndexDescriptor& descriptor) {
  std::vector<std::string> problems;
  AddTextIndexProblems(header, descriptor, problems);
  return problems;
}

std::vector<std::string> IndexHeaderProblems(const TIndexFileHeader& header,
                                             std::span<const TIndexDescriptor, kIndexSlotCount> descriptors,
                                             std::span<const TFieldDescriptor> fields, std::uint32_t pageSize) {
  // Page-number problems come first in the returned list.
  std::vector<std::string> problems = IndexPageNumberProblems(header);
  if (header.secondaryIndexCount > kMaxSecondaryIndexCount) {
    problems.push_back(std::to_string(header.secondaryIndexCount) + " secondary indexes are more than " +
                       std::to_string(kMaxSecondaryIndexCount));
  }
  // Checks slots 0..lastSlot inclusive: the primary plus one slot per counted secondary. A count
  // of 2 checks slots 0, 1 and 2. An oversized count is capped at the maximum, and slots past the
  // count are not checked.
  const std::size_t lastSlot = std::min<std::size_t>(header.secondaryIndexCount, kMaxSecondaryIndexCount);
  for (std::size_t slot = 0; slot <= lastSlot; ++slot) {
    std::ranges::move(IndexDefinitionProblems(descriptors, slot, fields, pageSize), std::back_inserter(problems));
  }
  // The full-text slot is checked whatever the secondary count is.
  std::ranges::move(TextIndexProblems(header, descriptors[kTextIndexSlot]), std::back_inserter(problems));
  return problems;
}

}  // namespace kura
