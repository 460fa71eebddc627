/*
 * Scans raw HTML in one forward pass, without building a document tree. Whichever comes first, a
 * comment or a script tag, decides the next move: comments are jumped over whole, while a script
 * tag goes through the attribute scanner, which finds where the body starts and whether the script
 * is external. The position then moves to the closing tag. Anything left unclosed runs to the end
 * of the input.
 */
#include "inline_scripts.h"

#include <cctype>

namespace tessivo::embed {
namespace {

char lower(char c) {
  // std::tolower is undefined for negative values other than EOF, and a plain char holding a UTF-8
  // byte may be negative, hence the cast.
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

/** Position of `needle` (lower case) in `hay` from `from`, ignoring ASCII case; npos if none. */
size_t find_nocase(std::string_view hay, std::string_view needle, size_t from) {
  if (needle.size() > hay.size()) {
    return std::string_view::npos;
  }
  for (size_t i = from; i + needle.size() <= hay.size(); ++i) {
    size_t k = 0;
    while (k < needle.size() && lower(hay[i + k]) == needle[k]) {
      ++k;
    }
    if (k == needle.size()) {
      return i;
    }
  }
  return std::string_view::npos;
}

/** Reads the attributes of a start tag from `pos` (just after the tag name) up to its '>'.
 *  Returns the position after '>' and tells whether a src attribute is present. */
size_t scan_attributes(std::string_view html, size_t pos, bool& has_src) {
  has_src = false;
  while (pos < html.size()) {
    char c = html[pos];
    if (is_space(c) || c == '/') {
      ++pos;
      continue;
    }
    if (c == '>') {
      return pos + 1;
    }
    size_t name_start = pos;
    while (pos < html.size() && !is_space(html[pos]) && html[pos] != '=' && html[pos] != '>' &&
           html[pos] != '/') {
      ++pos;
    }
    std::string name;
    for (size_t i = name_start; i < pos; ++i) {
      name += lower(html[i]);
    }
    // The whole name is compared, so data-src does not count as src.
    if (name == "src") {
      has_src = true;
    }
    while (pos < html.size() && is_space(html[pos])) {
      ++pos;
    }
    if (pos < html.size() && html[pos] == '=') {
      ++pos;
      while (pos < html.size() && is_space(html[pos])) {
        ++pos;
      }
      // A quoted value may hold spaces or '>', so only the matching quote ends it.
      if (pos < html.size() && (html[pos] == '"' || html[pos] == '\'')) {
        char quote = html[pos++];
        while (pos < html.size() && html[pos] != quote) {
          ++pos;
        }
        // With no closing quote this leaves pos one past the end; the loop then stops and
        // html.size() is returned, which keeps the caller's substr in range.
        ++pos;
      } else {
        while (pos < html.size() && !is_space(html[pos]) && html[pos] != '>') {
          ++pos;
        }
      }
    }
  }
  return html.size();
}

} // namespace

std::vector<std::string> inline_script_bodies(std::string_view html) {
  std::vector<std::string> bodies;
  size_t pos = 0;
  while (pos < html.size()) {
    size_t tag = find_nocase(html, "<script", pos);
    size_t comment = html.find("<!--", pos);
    // Only a comment that opens before the next script tag is skipped. A "<!--" inside a script
    // body is never seen here, because pos has already moved past that body.
    if (comment != std::string_view::npos && (tag == std::string_view::npos || comment < tag)) {
      size_t end = html.find("-->", comment + 4);
      pos = end == std::string_view::npos ? html.size() : end + 3;
      continue;
    }
    if (tag == std::string_view::npos) {
      break;
    }
    size_t after_name = tag + 7;
    if (after_name < html.size() && !is_space(html[after_name]) && html[after_name] != '>' &&
        html[after_name] != '/') {
      pos = after_name; // some other element, such as <scripts>
      continue;
    }
    bool has_src = false;
    size_t body_start = scan_attributes(html, after_name, has_src);
    // External scripts are skipped to their closing tag too, so markup-like text inside them is
    // not scanned. For "<script>a</script>", after_name is 7, body_start 8 and close 9, giving
    // "a".
    size_t close = find_nocase(html, "</script", body_start);
    size_t body_end = close == std::string_view::npos ? html.size() : close;
    if (!has_src) {
      bodies.emplace_back(html.substr(body_start, body_end - body_start));
    }
    pos = body_end;
  }
  return bodies;
}

} // namespace tessivo::embed
