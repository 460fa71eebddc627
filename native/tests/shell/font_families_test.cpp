/*
 * Checks that the installed font families are listed without repeats and can be taken once, and
 * that the script made from a list of names defines a window property holding them as a JSON
 * array.
 */
#include "core/font_families.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>

namespace tessivo::shell::detail {
namespace {

using namespace std::chrono_literals;

TEST(FontFamilies, ListingGivesEachInstalledFamilyOnce) {
  FontFamiliesListing listing;
  const auto families = listing.within(10s);
  ASSERT_TRUE(families.has_value());
  // Fontconfig's own configuration package brings DejaVu Sans.
  EXPECT_NE(std::find(families->begin(), families->end(), "DejaVu Sans"), families->end());
  // A set drops repeats, so equal sizes mean there were none.
  EXPECT_EQ(std::set<std::string>(families->begin(), families->end()).size(), families->size());
  // Taken once: a second look has nothing left to give.
  EXPECT_FALSE(listing.within(0ms).has_value());
}

TEST(FontFamilies, ScriptCarriesTheNamesVerbatim) {
  const std::vector<std::string> names = {"Noto Sans CJK JP", "Odd \"Quote\" \\ Face", "游ゴシック",
                                          "Bad \xff byte"};
  const std::string script = font_families_script(names);
  EXPECT_EQ(script.rfind("Object.defineProperty(window, '__TESSIVO_FONT_FAMILIES__'", 0), 0u);
  // The outermost brackets enclose the array; none of the sample names contains a bracket that
  // could mislead the search.
  const auto open = script.find('[');
  const auto close = script.rfind(']');
  const auto list = nlohmann::json::parse(script.substr(open, close - open + 1));
  ASSERT_EQ(list.size(), names.size());
  EXPECT_EQ(list[1], names[1]);
  EXPECT_EQ(list[2], names[2]);
  // The lone 0xff byte isn't valid UTF-8 and comes back as U+FFFD, the three bytes ef bf bd.
  EXPECT_EQ(list[3], "Bad \xef\xbf\xbd byte");
}

} // namespace
} // namespace tessivo::shell::detail
