/*
 * Gathers a table's index descriptions for `kura info` and writes them as JSON. ReadIndexSummaries
 * opens the table's index file, verifies its header against the fields, then builds one summary
 * per slot with SummaryOf. WriteIndexesMember turns those summaries into the "indexes" array and
 * converts the stored cp932 names to UTF-8 only at that point.
 */
#include "tools/kura/index_info.h"

#include "engine/storage/index/index_tree.h"
#include "platform/text/charset.h"
#include "tools/kura/index_options.h"
#include "tools/kura/table_index_file.h"

namespace kura::tool {
namespace {

// Falls back to the field number in decimal when no field carries it, so a summary can still be
// built. The signed number is cast to uint16 for the lookup.
std::string FieldName(std::span<const TFieldDescriptor> fields, std::int16_t number) {
  const TFieldDescriptor* field = FindFieldByNumber(fields, static_cast<std::uint16_t>(number));
  return field != nullptr ? field->name : std::to_string(number);
}

TIndexSummary SummaryOf(TIndexFile& file, std::uint8_t slot, std::span<const TFieldDescriptor> fields) {
  const TIndexDescriptor& descriptor = file.Descriptor(slot);
  TIndexSummary summary{.slot = slot,
                        .name = descriptor.name,
                        .unique = descriptor.unique,
                        .caseInsensitive = descriptor.caseInsensitive,
                        .compression = std::string(IndexCompressionName(descriptor.Compression())),
                        .keySize = descriptor.keySize,
                        .rootPage = file.RootPage(slot),
                        .entries = IndexEntryTotal(file, slot)};
  // fieldNames and descending are filled in step, one entry per key field, from the descriptor's
  // parallel fieldNumbers and fieldDescending arrays.
  for (std::size_t i = 0; i < descriptor.KeyFieldNumbers().size(); ++i) {
    summary.fieldNames.push_back(FieldName(fields, descriptor.fieldNumbers[i]));
    summary.descending.push_back(descriptor.fieldDescending[i]);
  }
  return summary;
}

}  // namespace

std::optional<std::vector<TIndexSummary>> ReadIndexSummaries(TDataEngine& engine, const TTablePath& path,
                                                             const TDataFileHeader& header, const TTableCipher& cipher,
                                                             std::span<const TFieldDescriptor> fields) {
  TTableIndexFile indexFile(engine, path, header, cipher);
  // A table without an index file yields nullopt before anything is opened.
  if (!indexFile.Exists()) return std::nullopt;
  indexFile.Open();
  TIndexFile& file = indexFile.File();
  // The header is verified before any descriptor is read, so a damaged file fails here instead of
  // producing summaries from bad data.
  file.VerifyIndexHeader(fields);
  std::vector<TIndexSummary> summaries;
  // Slot 0 comes first, then slots 1 through SecondaryIndexCount, so the loop includes the count
  // itself and yields count + 1 summaries.
  for (std::uint8_t slot = 0; slot <= file.SecondaryIndexCount(); ++slot) summaries.push_back(SummaryOf(file, slot, fields));
  return summaries;
}

void WriteIndexesMember(TJsonWriter& json, std::span<const TIndexSummary> indexes) {
  json.Key("indexes");
  json.BeginArray();
  for (const TIndexSummary& index : indexes) {
    json.BeginObject();
    json.Key("slot");
    json.Number(index.slot);
    json.Key("name");
    // Names stay cp932 in the summary and are converted to UTF-8 only for the JSON.
    json.String(platform::Cp932ToUtf8(index.name));
    json.Key("fields");
    json.BeginArray();
    for (const std::string& name : index.fieldNames) json.String(platform::Cp932ToUtf8(name));
    json.EndArray();
    json.Key("descending");
    json.BeginArray();
    for (const bool descending : index.descending) json.Bool(descending);
    json.EndArray();
    json.Key("unique");
    json.Bool(index.unique);
    json.Key("nocase");
    json.Bool(index.caseInsensitive);
    json.Key("compression");
    // Already an ASCII option word from IndexCompressionName, so it needs no conversion.
    json.String(index.compression);
    json.Key("key_size");
    json.Number(index.keySize);
    json.Key("root_page");
    json.Number(index.rootPage);
    json.Key("entries");
    json.Number(index.entries);
    json.EndObject();
  }
  json.EndArray();
}

}  // namespace kura::tool
