/*
 * Tests a key and value store kept as JSON files in a data folder. load opens a file and answers
 * with a handle, which later commands pass back as rid; set and delete change the values, and save
 * writes them out. A second registry on the same folder then reads what the first one saved.
 * Damaged files, paths that leave the folder and unknown handles are answered with errors.
 */
#include "fuzz/mutator.h"
#include "plugins/store.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

namespace tessivo::shell::detail {
namespace {

using testing::read_text;
using testing::TempDir;
using testing::write_text;

// Unwraps both layers of an answer, the optional for a known command and the Result for its
// success. A failure in either is recorded and gives null, so the test can go on without reading
// an empty value.
Json ok(std::optional<Result<Json>> r) {
  EXPECT_TRUE(r.has_value());
  if (!r) {
    return nullptr;
  }
  EXPECT_TRUE(r->ok()) << r->error();
  return r->ok() ? r->value() : Json(nullptr);
}

TEST(StorePlugin, ValuesRoundTripThroughTheFile) {
  TempDir tmp;
  const auto data = tmp.path() / "com.example.app"; // created on first save
  {
    // Lives only in this block, so the values checked afterwards can come only from the file.
    StoreRegistry stores(data);
    const Json rid = ok(stores.run("load", {{"path", "settings.json"}}));
    EXPECT_EQ(ok(stores.run("load", {{"path", "settings.json"}})), rid); // same file, same handle
    ok(stores.run("set", {{"rid", rid}, {"key", "b"}, {"value", {{"x", 1}}}}));
    ok(stores.run("set", {{"rid", rid}, {"key", "a"}, {"value", "日本語"}}));
    // The answer tells whether the key was there.
    EXPECT_EQ(ok(stores.run("delete", {{"rid", rid}, {"key", "nope"}})), false);
    ok(stores.run("save", {{"rid", rid}}));
  }
  EXPECT_EQ(Json::parse(read_text(data / "settings.json")),
            (Json{{"a", "日本語"}, {"b", {{"x", 1}}}}));

  StoreRegistry again(data);
  const Json rid = ok(again.run("load", {{"path", "settings.json"}}));
  // get answers with the value and whether it was found, which tells a stored null from a missing
  // key.
  EXPECT_EQ(ok(again.run("get", {{"rid", rid}, {"key", "a"}})), Json::array({"日本語", true}));
  EXPECT_EQ(ok(again.run("get", {{"rid", rid}, {"key", "zz"}})), Json::array({nullptr, false}));
  // b was set first, so the order is by key and not by insertion.
  EXPECT_EQ(ok(again.run("keys", {{"rid", rid}})), Json::array({"a", "b"}));
  EXPECT_EQ(ok(again.run("entries", {{"rid", rid}})),
            Json::parse(R"([["a","日本語"],["b",{"x":1}]])"));
}

TEST(StorePlugin, ADamagedFileIsReportedAndKept) {
  // Also a file nested so deep that handing its values on would exhaust a thread's stack.
  for (const std::string& text :
       {std::string("{\"a\": 1,"), "{\"a\":" + tessivo::testing::nested_json(100'000) + "}"}) {
    TempDir tmp;
    write_text(tmp.path() / "settings.json", text);
    StoreRegistry stores(tmp.path());
    auto r = stores.run("load", {{"path", "settings.json"}});
    ASSERT_TRUE(r && !r->ok());
    EXPECT_EQ(r->error(), "failed to parse store file " + (tmp / "settings.json"));
    // Starting over with an empty store and saving it would lose what might still be recovered
    // from the file.
    EXPECT_EQ(read_text(tmp.path() / "settings.json"), text);
  }
}

TEST(StorePlugin, RefusesPathsOutsideTheDataFolderAndUnknownHandles) {
  TempDir tmp;
  StoreRegistry stores(tmp.path());
  // a/../../x.json starts inside and leaves by its second "..", so looking at the first part alone
  // is not enough.
  for (const char* p : {"../x.json", "/etc/x.json", "a/../../x.json", ""}) {
    auto r = stores.run("load", {{"path", p}});
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->error(), std::string("invalid store path: ") + p);
  }
  // Nothing has been loaded in this registry, so the handle was not given out.
  EXPECT_EQ(stores.run("get", {{"rid", 99}, {"key", "a"}})->error(), "resource id 99 is invalid");
  EXPECT_FALSE(stores.run("clear", {{"rid", 1}}).has_value());
}

} // namespace
} // namespace tessivo::shell::detail
