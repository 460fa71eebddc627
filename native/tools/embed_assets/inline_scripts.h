// Finds the inline scripts of an HTML page, whose hashes the content-security policy must list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessivo::embed {

/** The bodies of the page's <script> elements that carry no src attribute, in document order,
 *  exactly as they stand in the file (the browser hashes the text between the tags). Scripts
 *  inside HTML comments are not counted. */
std::vector<std::string> inline_script_bodies(std::string_view html);

} // namespace tessivo::embed
