// Runs the built kura program: tables made with "kura create", filled with "kura load" and
// read back with "kura dump".
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#include "tools/kura/kura_run_test_support.h"

namespace kura {
namespace {

using tool_test::TKuraRun;

// Every field type; the primary index on Name, secondary indexes by price (descending)
// and by Id (unique).
const std::vector<std::string> kCreateArguments = {
    "--field", "Id:AutoInc",        "--field", "Name:String:20:required", "--field", "Wide:WideString:10",
    "--field", "Fixed:FixedChar:4", "--field", "Guid:GUID:38",             "--field", "Flag:Boolean",
    "--field", "Small:SmallInt",    "--field", "Big:LargeInt",            "--field", "W:Word",
    "--field", "Ratio:Float",       "--field", "Money:Currency",          "--field", "Price:BCD::2",
    "--field", "Day:Date",          "--field", "Clock:Time",              "--field", "At:Timestamp",
    "--field", "Raw:Bytes:3",       "--field", "Var:VarBytes:6",          "--field", "Notes:Memo",
    "--field", "Data:BLOB",         "--field", "Pic:Graphic",             "--primary", "Name",
    "--index", "ByPrice:Price/desc,Name", "--index", "ById:Id:unique"};

// Field names in create order, tab-separated. It is the first line of every dump and of the load
// files built from kRows.
const std::string kHeader =
    "Id\tName\tWide\tFixed\tGuid\tFlag\tSmall\tBig\tW\tRatio\tMoney\tPrice\tDay\tClock\tAt\tRaw\tVar\tNotes\tData\tPic";

// A record line as "kura dump" writes it, with the keys the orders sort by.
struct TRow {
  // AutoInc value, given explicitly in the load file; the ById order sorts by it.
  int id;
  // Primary key. std::string's operator< compares bytes as unsigned char, so the expected primary
  // order is Gamma, alpha, beta, delta, 東京.
  std::string name;
  // Sorts the ByPrice index: descending, NULL last.
  double price;
  // The exact dump line. NULL is written as \N, and tab, newline and backslash inside text are
  // escaped with a backslash.
  std::string line;
};

// In load order, which is neither the order of names nor of prices.
const std::vector<TRow> kRows = {
    {30, "delta", 1.5,
     "30\tdelta\t日本語\tab  \t{6F9619FF-8B86-D011-B42D-00C04FC964FF}\tTRUE\t-5\t9000000000\t65535\t2.5\t12.34\t1.5\t"
     "2024-02-29\t13:45:00.000\t2024-02-29 13:45:00.123\t0a0b0c\t00ff10203040\tline one\\nline two\t00ff10\t89504e47"},
    {10, "alpha", 99.99,
     "10\talpha\t\\N\t\\N\t\\N\tFALSE\t0\t-1\t0\t-0.125\t0\t99.99\t0001-01-01\t00:00:00.000\t9999-12-31 23:59:59.999\t"
     "\\N\t\\N\t\\N\t\\N\t\\N"},
    {40, "東京", -1, "40\t東京\tｶﾀｶﾅ\tx\\ty \t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t"
                    "tab\\there, backslash \\\\ and ソ\t\\N\t\\N"},
    {5, "beta", 99.99,
     "5\tbeta\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t1e+21\t\\N\t99.99\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N"},
    {20, "Gamma", 0.01,
     "20\tGamma\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t0.01\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N"},
};

// Each test gets its own temporary directory. Tables live in its db subdirectory, and load files
// and the output files of every kura run sit at its top level.
class KuraLoadDumpTest : public ::testing::Test {
 protected:
  KuraLoadDumpTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kura_load_XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place in pattern's buffer, so pattern holds the created name
    // afterwards.
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    // Tables get their own subdirectory so that their files stay apart from the load files and
    // kura's output files in path_.
    std::filesystem::create_directory(path_ + "/db");
  }
  ~KuraLoadDumpTest() override {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  std::string Table(const std::string& name) const { return path_ + "/db/" + name; }
  // path_ is the scratch directory where the run writes its output files, which each run
  // overwrites. Runs are sequential, so out and err always belong to this run.
  TKuraRun Kura(const std::vector<std::string>& arguments) const { return tool_test::RunKura(arguments, path_); }
  // ASSERT_EQ inside a void helper returns only from the helper. A failed create is reported, but
  // the calling test goes on.
  void Create(const std::string& name) const {
    std::vector<std::string> arguments = {"create", Table(name)};
    arguments.insert(arguments.end(), kCreateArguments.begin(), kCreateArguments.end());
    const TKuraRun run = Kura(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
  }
  // Writes `text` to a file of the scratch directory and returns its path.
  std::string File(const std::string& name, const std::string& text) const {
    const std::string file = path_ + "/" + name;
    // Binary mode writes the text byte for byte. The temporary stream is flushed and closed at the
    // end of this statement, before the path is returned.
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }
  // Options go before the table path. EXPECT rather than ASSERT, so a failing dump is reported and
  // its output is still compared.
  std::string Dump(const std::string& table, const std::vector<std::string>& options = {}) const {
    std::vector<std::string> arguments = {"dump"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(Table(table));
    const TKuraRun run = Kura(arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
  }

  // Builds the expected dump: the header, then the row lines in `less` order. rows is taken by
  // value, so kRows itself is never reordered.
  template <typename Less>
  static std::string Text(std::vector<TRow> rows, Less less) {
    std::stable_sort(rows.begin(), rows.end(), less);
    std::string text = kHeader + "\n";
    for (const TRow& row : rows) text += row.line + "\n";
    return text;
  }
  static std::string InLoadOrder() {
    // The comparator is always false, so every pair counts as equal. stable_sort then keeps the
    // load order 30, 10, 40, 5, 20.
    return Text(kRows, [](const TRow&, const TRow&) { return false; });
  }

  std::string path_;
};

TEST_F(KuraLoadDumpTest, ALoadedTableDumpsBackIdenticallyInEveryOrder) {
  Create("Goods");
  const TKuraRun load = Kura({"load", Table("Goods"), File("goods.tsv", InLoadOrder())});
  ASSERT_EQ(load.status, 0) << load.err;
  // Five records, one per kRows entry.
  EXPECT_EQ(load.out, "loaded 5 records\n");

  // Names compare as cp932 bytes: upper case first, Japanese last.
  EXPECT_EQ(Dump("Goods"), Text(kRows, [](const TRow& a, const TRow& b) { return a.name < b.name; }));
  // --natural walks records as stored, which after a load into an empty table is load order.
  EXPECT_EQ(Dump("Goods", {"--natural"}), InLoadOrder());
  // ById is unique and ascending, so the order is 5, 10, 20, 30, 40.
  EXPECT_EQ(Dump("Goods", {"--index", "ById"}), Text(kRows, [](const TRow& a, const TRow& b) { return a.id < b.id; }));
  EXPECT_EQ(Dump("Goods", {"--index", "ByPrice"}), Text(kRows, [](const TRow& a, const TRow& b) {
              // Swapping the prices gives descending price, and keeping the names in place breaks
              // ties by ascending name. alpha and beta share 99.99, so alpha comes first. The
              // order is alpha, beta, delta (1.5), Gamma (0.01), then 東京, whose -1 stands for its
              // NULL price and sorts last.
              return std::tie(b.price, a.name) < std::tie(a.price, b.name);
            }));
  // check prints ok only for a table it finds consistent.
  EXPECT_EQ(Kura({"check", Table("Goods")}).out, "ok\n");

  // What dump writes, load reads into an equal table.
  Create("Copy");
  // The dump keeps the Id column, so the copy gets the same AutoInc values, which the last test
  // shows load keeps.
  ASSERT_EQ(Kura({"load", Table("Copy"), File("dump.tsv", Dump("Goods", {"--natural"}))}).status, 0);
  EXPECT_EQ(Dump("Copy", {"--natural"}), InLoadOrder());
  EXPECT_EQ(Dump("Copy"), Dump("Goods"));
}

TEST_F(KuraLoadDumpTest, ASavedStreamRestoresAnEqualTable) {
  Create("Goods");
  ASSERT_EQ(Kura({"load", Table("Goods"), File("goods.tsv", InLoadOrder())}).status, 0);
  // Both stream kinds are tried, each into a fresh table, through the same stream file, which is
  // saved just before its restore.
  for (const bool restoring : {true, false}) {
    SCOPED_TRACE(restoring ? "restoring" : "plain");
    const std::string copy = restoring ? "Restored" : "Appended";
    Create(copy);
    std::vector<std::string> save = {"save", Table("Goods"), path_ + "/goods.stream"};
    std::vector<std::string> restore = {"restore", Table(copy), path_ + "/goods.stream"};
    if (restoring) {
      save.push_back("--restoring");
      restore.push_back("--restoring");
    }
    const TKuraRun saved = Kura(save);
    ASSERT_EQ(saved.status, 0) << saved.err;
    EXPECT_EQ(saved.out, "saved 5 records\n");
    const TKuraRun restored = Kura(restore);
    ASSERT_EQ(restored.status, 0) << restored.err;
    EXPECT_EQ(restored.out, "restored 5 records\n");
    EXPECT_EQ(Kura({"check", Table(copy)}).out, "ok\n");
    // Every value comes back; only a restoring stream keeps the AutoInc values (the first column).
    const auto withoutIds = [](std::string text) {
      std::string kept;
      for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        // The length runs from that tab through the newline, which is included. Every dump line
        // ends in a newline.
        kept += text.substr(text.find('\t', start), end - text.find('\t', start) + 1);
        start = end + 1;
      }
      return kept;
    };
    // The stream holds the records in primary index order.
    if (restoring) {
      // Only a restoring stream carries the AutoInc values, so here the whole dump must match.
      EXPECT_EQ(Dump(copy), Dump("Goods"));
    } else {
      // A plain restore numbers AutoInc afresh, so only the columns after Id are compared. The
      // order still matches, because the primary index is on Name.
      EXPECT_EQ(withoutIds(Dump(copy)), withoutIds(Dump("Goods")));
    }
  }

  // A table with other fields refuses the stream and keeps what it had.
  ASSERT_EQ(Kura({"create", Table("Other"), "--field", "Name:String:20"}).status, 0);
  // Other has one field, so the stream's field count does not fit.
  const TKuraRun refused = Kura({"restore", Table("Other"), path_ + "/goods.stream"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(refused.err.find("Kura Engine Error # 11312 An error occurred during the loading of a stream into the "
                               "table 'Other' - Invalid field count in stream data") != std::string::npos)
      << refused.err;
  // Only the header is left: the refused restore added no record to the empty table.
  EXPECT_EQ(Dump("Other"), "Name\n");
}

TEST_F(KuraLoadDumpTest, OptimizeRebuildsInTheOrderOfAnIndexAndKeepsEveryValue) {
  Create("Goods");
  ASSERT_EQ(Kura({"load", Table("Goods"), File("goods.tsv", InLoadOrder())}).status, 0);
  // The primary-order dump before optimizing, which optimize must not change.
  const std::string before = Dump("Goods");
  const TKuraRun optimized = Kura({"optimize", "--index", "ById", "--backup", Table("Goods")});
  ASSERT_EQ(optimized.status, 0) << optimized.err;
  EXPECT_EQ(optimized.out, "optimized 5 records\n");
  EXPECT_EQ(Dump("Goods"), before);
  // The records now lie in the order of the index.
  EXPECT_EQ(Dump("Goods", {"--natural"}), Dump("Goods", {"--index", "ById"}));
  EXPECT_EQ(Kura({"check", Table("Goods")}).out, "ok\n");
  // --backup kept the old data file.
  EXPECT_TRUE(std::filesystem::exists(Table("Goods") + ".dbk"));
}

TEST_F(KuraLoadDumpTest, AFailingRowLoadsNothingOfTheFileAndIsNamed) {
  Create("Goods");
  ASSERT_EQ(Kura({"load", Table("Goods"), File("goods.tsv", InLoadOrder())}).status, 0);
  // The five loaded records, which every refused file must leave untouched.
  const std::string before = Dump("Goods");
  // A bad load file and the prefix of the error it must produce. Some messages go on with the
  // table's path, so only the start is compared.
  struct TCase {
    std::string text;
    std::string message;
  };
  // Rows are counted from 1 after the header line, and lines from 1 including it. The cases are a
  // value that is no decimal, a Name already in the table (alpha), a NULL required Name, one value
  // too many, and a header naming no field of the table.
  const std::vector<TCase> cases = {
      {"Name\tPrice\nomega\t1\npsi\t2\nchi\t1x\n", "kura: row 3 (line 4): field \"Price\": \"1x\" is not a decimal number\n"},
      {"Name\tPrice\nomega\t1\nalpha\t2\n",
       "kura: row 2 (line 3): Kura Engine Error # 9729 Duplicate key found in the index 'Primary' of the table "},
      {"Name\tPrice\nomega\t1\n\\N\t2\n",
       "kura: row 2 (line 3): Kura Engine Error # 9732 A value must be provided for the field 'Name' in the table "},
      {"Name\tPrice\nomega\t1\t2\n", "kura: row 1 (line 2): 3 values for 2 fields\n"},
      {"Name\tCost\nomega\t1\n", "kura: line 1 (field names): "},
  };
  for (const TCase& refused : cases) {
    SCOPED_TRACE(refused.text);
    // Each case overwrites bad.tsv.
    const TKuraRun load = Kura({"load", Table("Goods"), File("bad.tsv", refused.text)});
    EXPECT_EQ(load.status, 1);
    EXPECT_TRUE(load.err.starts_with(refused.message)) << load.err;
    // omega and psi come before the failing row but are not kept: the whole file is rejected.
    EXPECT_EQ(Dump("Goods"), before);
  }
}

TEST_F(KuraLoadDumpTest, PerRecordLoadsKeepTheRecordsBeforeAFailingLine) {
  Create("Goods");
  const TKuraRun load =
      Kura({"load", "--per-record", Table("Goods"), File("bad.tsv", "Name\tPrice\nomega\t1\npsi\t2\nchi\t1x\n")});
  EXPECT_EQ(load.status, 1);
  EXPECT_TRUE(load.err.starts_with("kura: row 3 (line 4): field \"Price\"")) << load.err;
  // omega and psi stay, with AutoInc 1 and 2 because the table started empty. Every other field is
  // NULL.
  EXPECT_EQ(Dump("Goods"), kHeader + "\n1\tomega\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t1\t\\N\t\\N\t\\N\t"
                                      "\\N\t\\N\t\\N\t\\N\t\\N\n2\tpsi\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t2\t\\N\t"
                                      "\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\n");
  EXPECT_EQ(Kura({"check", Table("Goods")}).out, "ok\n");
}

TEST_F(KuraLoadDumpTest, LoadedAutoIncValuesAreKeptAndNullsCountOnFromTheLargest) {
  Create("Goods");
  // The header uses lower-case names in another order than the table, and the fields it leaves out
  // load as NULL.
  const TKuraRun load = Kura({"load", Table("Goods"), File("ids.tsv", "name\tid\na\t\\N\nb\t7\nc\t\\N\nd\t3\n")});
  ASSERT_EQ(load.status, 0) << load.err;
  std::string ids;
  // a's NULL gets 1. b keeps 7. c's NULL counts on from the largest value, 7, to 8. d keeps 3 even
  // though it is below 7. Names sort a, b, c, d in primary order.
  for (const char* line : {"1\ta", "7\tb", "8\tc", "3\td"}) ids += line;
  std::string dumped;
  const std::string dump = Dump("Goods");
  // Starts after the header. Every line ends in a newline, so the last step lands on dump.size().
  for (std::size_t start = dump.find('\n') + 1; start < dump.size(); start = dump.find('\n', start) + 1) {
    // The second tab ends the Name column, so the piece kept is Id, a tab and Name, like "7\tb".
    const std::size_t nameEnd = dump.find('\t', dump.find('\t', start) + 1);
    dumped += dump.substr(start, nameEnd - start);
  }
  EXPECT_EQ(dumped, ids);
}

}  // namespace
}  // namespace kura
