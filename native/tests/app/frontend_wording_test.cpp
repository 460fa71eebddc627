// The front end this program ships speaks of the Linux desktop: no macOS names, places or
// ⌘ key hints reach the interface.
#include "assets/asset_table.h"
#include "context/build_context.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tessivo {
namespace {

/** `text` as a JavaScript bundle may spell it: UTF-8, or every non-ASCII unit as \uXXXX. */
std::vector<std::string> spellings(const std::u16string& text) {
  // Builds all three forms in two passes: UTF-8 goes by code point, the escapes by UTF-16 unit.
  // For pure ASCII text the three are equal.
  std::string utf8, lower, upper;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xd800 && c <= 0xdbff && i + 1 < text.size()) {
      // Joins a surrogate pair and steps over its second half. D83D DCCD gives 0x10000 + (0x3D <<
      // 10) + 0xCD = 0x1F4CD.
      c = 0x10000 + ((c - 0xd800) << 10) + (text[++i] - 0xdc00);
    }
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else if (c < 0x800) {
      utf8 += static_cast<char>(0xc0 | (c >> 6));
      utf8 += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
      // Three bytes carry 4, 6 and 6 bits: U+6A19 becomes E6 A8 99.
      utf8 += static_cast<char>(0xe0 | (c >> 12));
      utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
      utf8 += static_cast<char>(0x80 | (c & 0x3f));
    } else {
      utf8 += static_cast<char>(0xf0 | (c >> 18));
      utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
      utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
      utf8 += static_cast<char>(0x80 | (c & 0x3f));
    }
  }
  for (char16_t unit : text) {
    char buf[8];
    if (unit < 0x80) {
      lower += static_cast<char>(unit);
      upper += static_cast<char>(unit);
      continue;
    }
    // Six characters and the terminating zero fit the eight-byte buffer.
    std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(unit));
    lower += buf;
    std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(unit));
    upper += buf;
  }
  return {utf8, lower, upper};
}

TEST(FrontendWording, NoMacosNamesPlacesOrCommandKeyHints) {
  // Matched as plain, case-sensitive substrings, so each entry has to be specific enough not to
  // occur in ordinary code.
  const std::vector<std::u16string> forbidden{u"Finder で",
                                              u"Launchpad",
                                              u"メニューバー",
                                              u"Mac 標準",
                                              u"プライバシーとセキュリティ",
                                              u"iCloud Drive",
                                              u"⌘",
                                              u"Apple Intelligence",
                                              u"MacBook"};
  const auto& assets = embedded_assets();
  shell::Context context = build_context(assets);
  size_t scanned = 0;
  for (const AssetEntry& entry : assets.table.entries) {
    const std::string key(entry.key);
    if (!key.ends_with(".js") && !key.ends_with(".html") && !key.ends_with(".css")) {
      continue;
    }
    // Reads through the context's asset lookup, as the table entry itself holds compressed bytes
    // in which no text could be found.
    auto file = context.assets(key);
    ASSERT_TRUE(file.has_value()) << key;
    ++scanned;
    for (const auto& text : forbidden) {
      for (const auto& spelled : spellings(text)) {
        EXPECT_EQ(file->bytes.find(spelled), std::string::npos) << key << " holds " << spelled;
      }
    }
  }
  // A search over nothing finds nothing, so at least two files must have been read for the result
  // to count.
  EXPECT_GT(scanned, 1u);
}

// Guards the test above: if a spelling were built wrongly, the forbidden texts would go unnoticed
// and that test would still pass. It also fixes the order of the forms as UTF-8, lower-case hex,
// upper-case hex.
TEST(FrontendWording, FindsATextInEitherSpelling) {
  const auto forms = spellings(u"Mac 標準");
  EXPECT_EQ(forms[0], "Mac \xe6\xa8\x99\xe6\xba\x96");
  EXPECT_EQ(forms[1], "Mac \\u6a19\\u6e96");
  EXPECT_EQ(forms[2], "Mac \\u6A19\\u6E96");
}

} // namespace
} // namespace tessivo
