/*
 * Tests JsonQuoted and TJsonWriter: each escape JSON requires, unchanged non-ASCII UTF-8, and the
 * exact layout of nested objects and arrays, an empty array included.
 */
#include "tools/kura/json_writer.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kura::tool {
namespace {

TEST(JsonWriterTest, EscapesTextsAsJsonRequires) {
  EXPECT_EQ(JsonQuoted("plain"), "\"plain\"");
  EXPECT_EQ(JsonQuoted("a \"b\" \\ c"), "\"a \\\"b\\\" \\\\ c\"");
  EXPECT_EQ(JsonQuoted("\t\n\r\b\f"), "\"\\t\\n\\r\\b\\f\"");
  EXPECT_EQ(JsonQuoted(std::string("\x01\x1f", 2)), "\"\\u0001\\u001f\"");
  EXPECT_EQ(JsonQuoted("名前 /"), "\"名前 /\"");
}

TEST(JsonWriterTest, IndentsNestedContainers) {
  std::ostringstream out;
  TJsonWriter json(out);
  json.BeginObject();
  json.Key("n");
  // Narrow integer types must print as numbers, not characters: uint16_t 65535 here and int8_t -5
  // below.
  json.Number(std::uint16_t{65535});
  json.Key("list");
  json.BeginArray();
  json.BeginObject();
  json.Key("ok");
  json.Bool(true);
  json.EndObject();
  json.Null();
  json.EndArray();
  json.Key("empty");
  json.BeginArray();
  json.EndArray();
  json.Key("small");
  json.Number(std::int8_t{-5});
  json.EndObject();
  EXPECT_EQ(out.str(),
            "{\n"
            "  \"n\": 65535,\n"
            "  \"list\": [\n"
            "    {\n"
            "      \"ok\": true\n"
            "    },\n"
            "    null\n"
            "  ],\n"
            "  \"empty\": [],\n"
            "  \"small\": -5\n"
            "}\n");
}

}  // namespace
}  // namespace kura::tool
