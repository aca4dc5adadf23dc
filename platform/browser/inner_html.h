#pragma once

#include <string>
#include <string_view>

namespace kura::platform {

// Parses a UTF-8 HTML document (implied elements included) and returns the innerHTML of
// its <html> element in UTF-8, written the way the classic desktop browser wrote it:
// - tag names in upper case, attribute names in lower case;
// - attribute values bare when they hold only ASCII letters, digits, "-", "." and "_",
//   otherwise in double quotes with "&", '"' and U+00A0 written as "&amp;", "&quot;"
//   and "&nbsp;"; an attribute with an empty value is written as its bare name;
// - void elements without end tags;
// - text with "&", "<", ">" and U+00A0 escaped, except the text of raw-text elements
//   (script, style and the like), which is written as it is;
// - comments as <!--...-->.
std::string RootInnerHtml(std::string_view utf8Html);

}  // namespace kura::platform
