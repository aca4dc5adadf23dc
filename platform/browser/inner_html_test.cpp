/*
 * Checks RootInnerHtml against table-driven cases, each an HTML input paired with the exact
 * innerHTML expected. The cases cover implied elements, case folding, void elements, escaping,
 * attribute quoting, comments, raw text and whitespace. Each case runs as its own parameterised
 * test named after the case. A separate test builds nesting far deeper than a recursive walk could
 * survive.
 */
#include "platform/browser/inner_html.h"

#include <gtest/gtest.h>

namespace kura::platform {
namespace {

struct SerialiseCase {
  const char* name;
  std::string_view html;
  std::string_view innerHtml;
};

// Expected strings are exact: HEAD and BODY appear even when the input has neither, because the
// parser implies them.
const SerialiseCase kSerialiseCases[] = {
    {"EmptyDocumentGetsImpliedHeadAndBody", "", "<HEAD></HEAD><BODY></BODY>"},
    {"TableRowInsideImpliedTbody", "<table><tr><td>a</td><td class=x>b</td></tr></table>",
     "<HEAD></HEAD><BODY><TABLE><TBODY><TR><TD>a</TD><TD class=x>b</TD></TR></TBODY></TABLE>"
     "</BODY>"},
    {"ImpliedEndTagsAreWritten", "<table><tr><td>a<td>b<tr><td>c</table>",
     "<HEAD></HEAD><BODY><TABLE><TBODY><TR><TD>a</TD><TD>b</TD></TR><TR><TD>c</TD></TR></TBODY>"
     "</TABLE></BODY>"},
    {"MixedCaseTagsAndAttributeNames",
     "<HTML><Head><Title>t</Title></Head><Body BGCOLOR=White><P ALIGN=Center>x</Body></HTML>",
     "<HEAD><TITLE>t</TITLE></HEAD><BODY bgcolor=White><P align=Center>x</P></BODY>"},
    {"VoidElementsHaveNoEndTag",
     "a<br>b<BR/>c<img src=a.gif><hr><input type=text><wbr></br>",
     "<HEAD></HEAD><BODY>a<BR>b<BR>c<IMG src=a.gif><HR><INPUT type=text><WBR><BR></BODY>"},
    {"UnknownElementsKeepTheirNameInUpperCase", "<my-tag Data-X=1>y</my-tag>",
     "<HEAD></HEAD><BODY><MY-TAG data-x=1>y</MY-TAG></BODY>"},
    {"TextEntitiesStayEscaped", "<p>&amp; &lt;b&gt; &quot;q&quot; &#65; a>b",
     "<HEAD></HEAD><BODY><P>&amp; &lt;b&gt; \"q\" A a&gt;b</P></BODY>"},
    {"NoBreakSpaceIsWrittenAsEntity", "<p>&nbsp;x</p><p title='a&nbsp;b'>",
     "<HEAD></HEAD><BODY><P>&nbsp;x</P><P title=\"a&nbsp;b\"></P></BODY>"},
    {"BareAttributeValues", "<p id=a-1.b_C width='100'>",
     "<HEAD></HEAD><BODY><P id=a-1.b_C width=100></P></BODY>"},
    {"QuotedAttributeValues",
     "<p title=\"two words\" href=/a?b=1&amp;c=2 style=color:red q='say \"hi\"' t=a<b>",
     "<HEAD></HEAD><BODY><P title=\"two words\" href=\"/a?b=1&amp;c=2\" style=\"color:red\" "
     "q=\"say &quot;hi&quot;\" t=\"a<b\"></P></BODY>"},
    {"EmptyAttributeValuesAreBareNames", "<td nowrap alt=\"\">x</td><input checked>",
     "<HEAD></HEAD><BODY>x<INPUT checked></BODY>"},
    {"JapaneseAttributeValueIsQuoted", "<p title=\xE8\xA1\xA8>",
     "<HEAD></HEAD><BODY><P title=\"\xE8\xA1\xA8\"></P></BODY>"},
    {"CommentsAreKept", "<body><!-- note -->x<!---->",
     "<HEAD></HEAD><BODY><!-- note -->x<!----></BODY>"},
    {"DoctypeAndCommentsOutsideTheRootAreNotPartOfIt",
     "<!DOCTYPE html><!-- top --><html><body>x</body></html><!-- end -->",
     "<HEAD></HEAD><BODY>x</BODY>"},
    {"RawTextIsWrittenAsItIs",
     "<style>p > b { }</style><script>if (a < b && c) {}</script><p>a&lt;b",
     "<HEAD><STYLE>p > b { }</STYLE><SCRIPT>if (a < b && c) {}</SCRIPT></HEAD>"
     "<BODY><P>a&lt;b</P></BODY>"},
    {"WhitespaceIsKept", "<html>\n<head>\n</head>\n<body>\n<p>a\n</p>\n</body>\n</html>\n",
     "<HEAD>\n</HEAD>\n<BODY>\n<P>a\n</P>\n\n\n</BODY>"},
};

class RootInnerHtmlTest : public testing::TestWithParam<SerialiseCase> {};

TEST_P(RootInnerHtmlTest, SerialisesLikeTheDesktopBrowser) {
  EXPECT_EQ(RootInnerHtml(GetParam().html), GetParam().innerHtml);
}

// The generator turns each case's name into its test name, so names must be unique and valid
// identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, RootInnerHtmlTest, testing::ValuesIn(kSerialiseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RootInnerHtml, SurvivesNestingDeeperThanTheCallStack) {
  // Nested tables: 100 000 elements deep, and cheap for the parser, whose scope checks
  // stop at each cell.
  constexpr int kTables = 25000;
  std::string html;
  std::string expected = "<HEAD></HEAD><BODY>";
  // Each round opens a table, a row and a cell; the parser adds an implied TBODY, so there are
  // four elements per table, 100 000 in all.
  for (int i = 0; i < kTables; ++i) {
    html += "<table><tr><td>";
    expected += "<TABLE><TBODY><TR><TD>";
  }
  // The input never closes anything, so every end tag here comes from the serialiser.
  for (int i = 0; i < kTables; ++i) expected += "</TD></TR></TBODY></TABLE>";
  // The expected text ends with the BODY end tag written after all the nested closes.
  EXPECT_EQ(RootInnerHtml(html), expected + "</BODY>");
}

}  // namespace
}  // namespace kura::platform
