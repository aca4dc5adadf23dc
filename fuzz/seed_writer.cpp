// Writes the generated seed inputs into the corpus folder given (fuzz/corpus):
//   fuzz_seeds CORPUS_DIR
// table files, table streams and file copies made by the engine itself from the sample
// table, each under its target's folder. The filter and quest page seeds are kept by hand.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/common/byte_codec.h"
#include "engine/cursor/data_cursor.h"
#include "engine/cursor/table_stream.h"
#include "fuzz/file_set.h"
#include "fuzz/fuzz_database.h"
#include "fuzz/sample_table.h"

namespace {

namespace fs = std::filesystem;
using kura::fuzz::TFuzzDatabase;

constexpr std::string_view kTable = "Seed";

void WriteSeed(const fs::path& corpus, std::string_view target, std::string_view name,
               const std::vector<std::uint8_t>& bytes) {
  fs::create_directories(corpus / target);
  std::ofstream out(corpus / target / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The sample table's files as one input; without the index file when `withIndex` is false.
std::vector<std::uint8_t> TableFiles(int recordCount, bool encrypted, bool exclusive, bool withIndex) {
  TFuzzDatabase& fuzz = TFuzzDatabase::Instance();
  kura::fuzz::CreateSampleTable(fuzz.Database(), kTable, recordCount, encrypted);
  kura::fuzz::TFileSet files = kura::fuzz::ReadFileSet(fuzz, kTable);
  fuzz.Database().DeleteTable(kTable);
  files.exclusive = exclusive;
  if (!withIndex) files.index.clear();
  return kura::fuzz::PackFileSet(files);
}

// The mode byte, then the sample table saved as a stream.
std::vector<std::uint8_t> TableStream(int recordCount, bool restoring) {
  TFuzzDatabase& fuzz = TFuzzDatabase::Instance();
  kura::fuzz::CreateSampleTable(fuzz.Database(), kTable, recordCount);
  std::ostringstream out;
  out.put(restoring ? 1 : 0);
  {
    kura::TDataCursor cursor(fuzz.Database());
    cursor.OpenCursor(kTable);
    kura::SaveToStream(cursor, out, restoring);
  }
  fuzz.Database().DeleteTable(kTable);
  const std::string bytes = out.str();
  return {bytes.begin(), bytes.end()};
}

// The plain length, then the copy of a file of `length` bytes of a repeating text.
std::vector<std::uint8_t> FileCopy(std::uint32_t length, int level) {
  TFuzzDatabase& fuzz = TFuzzDatabase::Instance();
  const std::string sourcePath = TFuzzDatabase::FilePath("seed.source");
  const std::string streamPath = TFuzzDatabase::FilePath("seed.stream");
  const kura::fuzz::TScratchFiles scratch({sourcePath, streamPath});
  std::vector<std::uint8_t> bytes(length);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>('a' + i % 26);
  fuzz.WriteFile(sourcePath, bytes);
  fuzz.WriteFile(streamPath, {});
  {
    const auto source = fuzz.FileView(sourcePath);
    const auto stream = fuzz.FileView(streamPath);
    source->Open();
    stream->Open();
    source->CopyIntoStream(*stream, level, nullptr);
  }
  std::vector<std::uint8_t> input(4);
  kura::WriteLE(input.data(), length);
  const std::vector<std::uint8_t> copy = fuzz.ReadFile(streamPath);
  input.insert(input.end(), copy.begin(), copy.end());
  return input;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: fuzz_seeds CORPUS_DIR\n";
    return 2;
  }
  const fs::path corpus = argv[1];
  WriteSeed(corpus, "table_files", "sample", TableFiles(40, false, false, true));
  WriteSeed(corpus, "table_files", "sample-exclusive", TableFiles(12, false, true, true));
  WriteSeed(corpus, "table_files", "encrypted", TableFiles(12, true, false, true));
  WriteSeed(corpus, "table_files", "empty", TableFiles(0, false, true, true));
  WriteSeed(corpus, "table_files", "no-index", TableFiles(12, false, false, false));
  WriteSeed(corpus, "table_stream", "sample", TableStream(12, false));
  WriteSeed(corpus, "table_stream", "sample-restoring", TableStream(12, true));
  WriteSeed(corpus, "table_stream", "empty", TableStream(0, false));
  WriteSeed(corpus, "copy_stream", "plain", FileCopy(100, 0));
  WriteSeed(corpus, "copy_stream", "compressed", FileCopy(300, 6));
  WriteSeed(corpus, "copy_stream", "two-chunks", FileCopy(70000, 9));
  WriteSeed(corpus, "copy_stream", "empty", FileCopy(0, 1));
  return 0;
}
