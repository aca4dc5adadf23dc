/*
 * Serialises the children of a parsed document's root element into the desktop-browser style text
 * the header describes. Gumbo parses the input with one shared options object, and the output is
 * owned by a unique_ptr whose deleter frees it with those same options. SerialiseChildren walks
 * the tree iteratively, writing start tags, leaves and end tags through small append helpers that
 * fix letter case and escaping.
 */
#include "platform/browser/inner_html.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <new>
#include <vector>

#include <gumbo.h>

namespace kura::platform {
namespace {

const GumboOptions& ParseOptions() {
  // Built once on first use; the parse call and the deleter both pass this same object, as gumbo
  // requires.
  static const GumboOptions options = [] {
    GumboOptions result = kGumboDefaultOptions;
    result.max_errors = 0;  // parse errors are never read; do not collect them
    return result;
  }();
  return options;
}

struct OutputDeleter {
  void operator()(GumboOutput* output) const { gumbo_destroy_output(&ParseOptions(), output); }
};
using OutputPtr = std::unique_ptr<GumboOutput, OutputDeleter>;

// U+00A0 in UTF-8; browsers write it as an entity, and cp932 has no such character.
constexpr std::string_view kNoBreakSpace = "\xC2\xA0";

bool IsHtmlElement(const GumboNode& node, std::initializer_list<GumboTag> tags) {
  return node.v.element.tag_namespace == GUMBO_NAMESPACE_HTML &&
         std::find(tags.begin(), tags.end(), node.v.element.tag) != tags.end();
}

bool IsVoidElement(const GumboNode& element) {
  return IsHtmlElement(element, {GUMBO_TAG_AREA, GUMBO_TAG_BASE, GUMBO_TAG_BASEFONT,
                                 GUMBO_TAG_BGSOUND, GUMBO_TAG_BR, GUMBO_TAG_COL, GUMBO_TAG_EMBED,
                                 GUMBO_TAG_FRAME, GUMBO_TAG_HR, GUMBO_TAG_IMG, GUMBO_TAG_INPUT,
                                 GUMBO_TAG_KEYGEN, GUMBO_TAG_LINK, GUMBO_TAG_META,
                                 GUMBO_TAG_PARAM, GUMBO_TAG_SOURCE, GUMBO_TAG_TRACK,
                                 GUMBO_TAG_WBR});
}

bool IsRawTextElement(const GumboNode& element) {
  return IsHtmlElement(element, {GUMBO_TAG_SCRIPT, GUMBO_TAG_STYLE, GUMBO_TAG_XMP,
                                 GUMBO_TAG_IFRAME, GUMBO_TAG_NOEMBED, GUMBO_TAG_NOFRAMES,
                                 GUMBO_TAG_PLAINTEXT});
}

bool IsBareAttributeValue(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '.' || c == '_';
  });
}

void AppendAsciiUpper(std::string& out, std::string_view text) {
  for (char c : text) out += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

void AppendAsciiLower(std::string& out, std::string_view text) {
  for (char c : text) out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Appends `text` with "&", "<", ">" (in text) or "&", '"' (in attribute values) and
// U+00A0 written as entities.
void AppendEscaped(std::string& out, std::string_view text, bool inAttribute) {
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    const char c = text[pos];
    // Checked before the single-character cases so the two-byte sequence becomes one entity; ++pos
    // steps onto its second byte and the loop's own increment then moves past it.
    if (text.substr(pos).starts_with(kNoBreakSpace)) {
      out += "&nbsp;";
      ++pos;
    } else if (c == '&') {
      out += "&amp;";
    } else if (c == '"' && inAttribute) {
      out += "&quot;";
    } else if (c == '<' && !inAttribute) {
      out += "&lt;";
    } else if (c == '>' && !inAttribute) {
      out += "&gt;";
    } else {
      out += c;
    }
  }
}

std::string_view TagName(const GumboNode& element) {
  const GumboElement& data = element.v.element;
  // Known tags take gumbo's normalised lower-case name; unknown ones such as my-tag take the name
  // from the source text, which gumbo_tag_from_original_text narrows to the bare tag name.
  if (data.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(data.tag);
  GumboStringPiece original = data.original_tag;
  gumbo_tag_from_original_text(&original);
  return {original.data, original.length};
}

void AppendStartTag(std::string& out, const GumboNode& element) {
  out += '<';
  AppendAsciiUpper(out, TagName(element));
  const GumboVector& attributes = element.v.element.attributes;
  for (unsigned i = 0; i < attributes.length; ++i) {
    const auto& attribute = *static_cast<const GumboAttribute*>(attributes.data[i]);
    const std::string_view value = attribute.value;
    out += ' ';
    AppendAsciiLower(out, attribute.name);
    // An empty value writes only the name, as in <INPUT checked>; the separating space was already
    // added.
    if (value.empty()) continue;
    out += '=';
    // Bare only when every byte is in the safe set, so any other byte, including each byte of a
    // non-ASCII UTF-8 character, forces quotes.
    if (IsBareAttributeValue(value)) {
      out += value;
    } else {
      out += '"';
      AppendEscaped(out, value, /*inAttribute=*/true);
      out += '"';
    }
  }
  out += '>';
}

void AppendEndTag(std::string& out, const GumboNode& element) {
  out += "</";
  AppendAsciiUpper(out, TagName(element));
  out += '>';
}

void AppendLeaf(std::string& out, const GumboNode& node, const GumboNode& parent) {
  const std::string_view text = node.v.text.text;
  switch (node.type) {
    case GUMBO_NODE_COMMENT:
      out += "<!--";
      out += text;
      out += "-->";
      break;
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_WHITESPACE:
    case GUMBO_NODE_CDATA:
      // Text under script, style and the other raw-text elements goes out unescaped, so "a < b &&
      // c" stays as written.
      if (IsRawTextElement(parent)) {
        out += text;
      } else {
        AppendEscaped(out, text, /*inAttribute=*/false);
      }
      break;
    default:
      break;
  }
}

bool IsElement(const GumboNode& node) {
  // Template nodes carry element data too, so they are walked and tagged like ordinary elements.
  return node.type == GUMBO_NODE_ELEMENT || node.type == GUMBO_NODE_TEMPLATE;
}

// Walks the tree with an explicit stack: pages may nest elements far deeper than the
// call stack would allow.
std::string SerialiseChildren(const GumboNode& root) {
  // One frame per open element: the element and the index of its next child to write.
  struct Frame {
    const GumboNode* element;
    unsigned nextChild;
  };
  std::string out;
  std::vector<Frame> open{{&root, 0}};
  while (!open.empty()) {
    Frame& frame = open.back();
    const GumboVector& children = frame.element->v.element.children;
    // All children written: close the element, except the bottom frame, which is the root itself
    // and whose own tags are not part of its innerHTML.
    if (frame.nextChild == children.length) {
      if (open.size() > 1) AppendEndTag(out, *frame.element);
      open.pop_back();
      continue;
    }
    // The index advances before any push_back, which may reallocate the vector and leave frame
    // dangling.
    const auto& child = *static_cast<const GumboNode*>(children.data[frame.nextChild++]);
    if (!IsElement(child)) {
      AppendLeaf(out, child, *frame.element);
    } else {
      AppendStartTag(out, child);
      // Void elements are never pushed, so no children and no end tag are written for them.
      if (!IsVoidElement(child)) open.push_back({&child, 0});
    }
  }
  return out;
}

}  // namespace

std::string RootInnerHtml(std::string_view utf8Html) {
  // A null result is treated as allocation failure; otherwise output->root is the html element,
  // implied when the source has none.
  const OutputPtr output(gumbo_parse_with_options(&ParseOptions(), utf8Html.data(), utf8Html.size()));
  if (!output) throw std::bad_alloc();
  return SerialiseChildren(*output->root);
}

}  // namespace kura::platform
