/*
 * Tests the line and header functions of the text format against the EveryTypeFields table. It
 * covers splitting and joining, header matching in any order and letter case, refusals with their
 * field name and reason, and a record line round trip through FieldValueToText and
 * TextToFieldValue.
 */
#include "tools/kura/record_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/kura/field_text.h"
#include "tools/kura/text_format_error.h"
#include "tools/kura/text_format_test_support.h"

namespace kura::tool {
namespace {

using text_test::EveryTypeFields;
using text_test::FieldNamed;
using ::testing::ElementsAre;

TEST(RecordTextTest, SplitsAtEveryTabAndDropsTheCrOfACrlfLine) {
  EXPECT_THAT(SplitFields("a\tb\t"), ElementsAre("a", "b", ""));
  // An empty line is one empty text, not none.
  EXPECT_THAT(SplitFields(""), ElementsAre(""));
  // Only the CR is dropped; "\\N" passes through unchanged because splitting does not unescape.
  EXPECT_THAT(SplitFields("\\N\tx\r"), ElementsAre("\\N", "x"));
  const std::vector<std::string> texts = {"a", "", "\\t"};
  EXPECT_EQ(JoinFields(texts), "a\t\t\\t");
}

TEST(RecordTextTest, HeaderNamesAnySubsetInAnyOrderIgnoringCase) {
  // Both the byte order mark and the trailing CR are removed before matching, and lowercase and
  // uppercase names still find their fields.
  EXPECT_THAT(ParseHeaderLine(EveryTypeFields(), "\xEF\xBB\xBF" "count\t価格\tNOTES\r"),
              ElementsAre(&FieldNamed("Count"), &FieldNamed("価格"), &FieldNamed("Notes")));
}

TEST(RecordTextTest, WrittenHeaderNamesEveryFieldInOrderAndReadsBack) {
  const std::string header = FormatHeaderLine(EveryTypeFields());
  EXPECT_TRUE(header.starts_with("Name\tCode\tWide\t")) << header;
  EXPECT_TRUE(header.ends_with("\tBig\t価格")) << header;
  const std::vector<const TFieldDescriptor*> named = ParseHeaderLine(EveryTypeFields(), header);
  ASSERT_EQ(named.size(), EveryTypeFields().size());
  // Pointer equality shows that each name maps back to the very descriptor at that position.
  for (std::size_t i = 0; i < named.size(); ++i) EXPECT_EQ(named[i], &EveryTypeFields()[i]);
}

struct THeaderRefusal {
  std::string_view line;
  std::string_view fieldName;
  std::string_view reason;
};

TEST(RecordTextTest, RefusesAHeaderNamingAnUnknownOrDuplicateField) {
  // An empty name after a trailing tab and "€" both name no field. The duplicate is reported under
  // the field's own name "Count", not the text "COUNT", and a bad escape names the text as
  // written.
  const THeaderRefusal refusals[] = {
      {"Name\tNope", "Nope", "the table has no such field"},
      {"Name\t", "", "the table has no such field"},
      {"Name\t\u20AC", "\u20AC", "the table has no such field"},
      {"Count\tName\tCOUNT", "Count", "the header names the field twice"},
      {"Na\\qme", "Na\\qme", "is no escape"},
  };
  for (const THeaderRefusal& refusal : refusals) {
    SCOPED_TRACE(refusal.line);
    try {
      ParseHeaderLine(EveryTypeFields(), refusal.line);
      // Reaching this line means no exception was thrown.
      ADD_FAILURE() << "accepted";
    } catch (const EFieldTextError& error) {
      EXPECT_EQ(error.FieldName(), refusal.fieldName);
      EXPECT_NE(error.Reason().find(refusal.reason), std::string::npos) << error.Reason();
    }
  }
}

// A record line written field by field reads back field by field, whatever its values
// hold: the escapes keep tabs and line breaks out of the line.
TEST(RecordTextTest, ARecordLineRoundTrips) {
  // The values hold a tab, CR, LF and backslash, a null, an empty string and a character outside
  // the Basic Multilingual Plane, all of which the escapes must carry through a line.
  const std::vector<std::pair<std::string_view, TFieldValue>> record = {
      {"Name", std::string{"x\ty"}},
      {"Notes", TBytes{'a', '\n', '\r', '\t', '\\'}},
      {"Count", std::monostate{}},
      {"Name", std::string{}},
      {"Wide", std::u16string{u"\U00020B9F"}},
  };
  std::vector<std::string> texts;
  for (const auto& [name, value] : record) texts.push_back(FieldValueToText(FieldNamed(name), value));
  const std::string line = JoinFields(texts);
  // No raw line break may remain, or a reader splitting the file into lines would cut the record
  // apart.
  EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);

  const std::vector<std::string_view> readTexts = SplitFields(line);
  ASSERT_EQ(readTexts.size(), record.size());
  for (std::size_t i = 0; i < record.size(); ++i) {
    EXPECT_EQ(TextToFieldValue(FieldNamed(record[i].first), readTexts[i]), record[i].second) << i;
  }
}

}  // namespace
}  // namespace kura::tool
