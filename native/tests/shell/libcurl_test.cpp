/*
 * Checks that libcurl enters the process only when load is called, and that a later call returns
 * the same function table.
 */
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <tessivo/libcurl.h>

namespace tessivo::libcurl {
namespace {

bool curl_mapped() {
  // On Linux this lists the files mapped into the process, so a loaded library shows by name.
  std::ifstream maps("/proc/self/maps");
  const std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
  return text.find("libcurl.so") != std::string::npos;
}

TEST(Libcurl, IsMappedOnlyOnceLoadedAndLoadsOnce) {
  // Has to come before the first load, after which the library is mapped.
  EXPECT_FALSE(curl_mapped()) << "nothing in the process may link libcurl";
  const auto first = load();
  ASSERT_TRUE(first) << first.error();
  EXPECT_TRUE(curl_mapped());
  const auto again = load();
  ASSERT_TRUE(again);
  EXPECT_EQ(first.value(), again.value());

  const Functions& lib = *first.value();
  CURL* handle = lib.easy_init();
  ASSERT_NE(handle, nullptr);
  // Setting the address opens no connection; the call only shows that the loaded pointers work.
  EXPECT_EQ(lib.easy_setopt(handle, CURLOPT_URL, "http://127.0.0.1:9/"), CURLE_OK);
  lib.easy_cleanup(handle);
  EXPECT_STREQ(lib.easy_strerror(CURLE_OK), "No error");
}

} // namespace
} // namespace tessivo::libcurl
