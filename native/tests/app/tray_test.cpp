/*
 * Runs the tray code against a FakeApp that records calls, events and tray items. create_tray
 * takes its icon from the app's context and registers one item whose menu callback leads to the
 * same events as on_tray_menu_event. set_tray_title then changes that item if it exists. Setting
 * tray_error makes the fake's tray operations fail, and its text must reach the caller unchanged.
 */
#include "context/default_icon.h"
#include "desktop/tray.h"
#include "fake_app.h"

#include <gtest/gtest.h>

namespace tessivo {
namespace {

using testing::FakeApp;

TEST(Tray, CreateTrayBuildsTheItemWithItsMenu) {
  FakeApp app;
  app.ctx.default_icon = default_icon();
  ASSERT_TRUE(create_tray(app).ok());
  // Has to stop the test on failure: operator[] below would insert an empty item for a missing id,
  // and the later checks would describe that one.
  ASSERT_EQ(app.trays.count("tessivo-tray"), 1u);
  const auto& tray = app.trays["tessivo-tray"];
  EXPECT_EQ(tray.title, "🐙");
  EXPECT_EQ(tray.tooltip, "Tessivo");
  EXPECT_TRUE(tray.icon_as_template);
  EXPECT_EQ(tray.icon.rgba, app.ctx.default_icon.rgba);
  EXPECT_TRUE(tray.menu_on_left_click);
  ASSERT_EQ(tray.menu.size(), 4u);
  EXPECT_EQ(std::make_pair(tray.menu[0].id, tray.menu[0].label),
            std::make_pair(std::string("show"), std::string("Tessivo を表示")));
  EXPECT_EQ(std::make_pair(tray.menu[1].id, tray.menu[1].label),
            std::make_pair(std::string("pip"), std::string("PiP モード切替")));
  EXPECT_TRUE(tray.menu[2].separator);
  EXPECT_EQ(std::make_pair(tray.menu[3].id, tray.menu[3].label),
            std::make_pair(std::string("quit"), std::string("終了")));
  // Calling the stored callback shows that the item is wired to the menu handler; the one event
  // comes from "pip".
  ASSERT_TRUE(tray.on_menu);
  tray.on_menu(app, "pip");
  EXPECT_EQ(app.events.size(), 1u);
}

TEST(Tray, CreateTrayFailsWithoutIconOrWhenTheTrayFails) {
  FakeApp app;
  // A new FakeApp has no default icon, so creation fails and must leave no item behind.
  EXPECT_FALSE(create_tray(app).ok());
  EXPECT_TRUE(app.trays.empty());
  app.ctx.default_icon = default_icon();
  app.tray_error = "no status notifier";
  auto r = create_tray(app);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "no status notifier");
}

TEST(Tray, MenuChoices) {
  struct Case {
    const char* item;
    bool window;
    bool window_fails;
    std::vector<std::string> calls;
  };
  // The calls are compared in order and in full. "show" without a window does nothing, not even
  // the event, and ids are case-sensitive, so "Quit" is ignored like an unknown item.
  const Case cases[] = {
      {"pip", true, false, {"emit:tessivo://toggle-pip"}},
      {"show", true, false, {"show:main", "focus:main", "emit:tessivo://show-window"}},
      // A failing step does not stop the next one.
      {"show", true, true, {"show:main", "focus:main", "emit:tessivo://show-window"}},
      {"show", false, false, {}},
      {"quit", true, false, {"exit:0"}},
      {"other", true, false, {}},
      {"Quit", true, false, {}},
  };
  for (const auto& c : cases) {
    FakeApp app;
    app.window_exists = c.window;
    app.window_calls_fail = c.window_fails;
    on_tray_menu_event(app, c.item);
    EXPECT_EQ(app.calls, c.calls) << c.item;
    for (const auto& [event, payload] : app.events) {
      EXPECT_TRUE(payload.is_null()) << event;
    }
  }
}

TEST(Tray, ChoosingPipTwiceSendsTwoEvents) {
  FakeApp app;
  on_tray_menu_event(app, "pip");
  on_tray_menu_event(app, "pip");
  EXPECT_EQ(app.events.size(), 2u);
}

TEST(Tray, SetTrayTitle) {
  FakeApp app;
  // No tray item yet: nothing happens and the call succeeds.
  EXPECT_TRUE(set_tray_title(app, "x").ok());
  EXPECT_TRUE(app.calls.empty());

  // The item is put in place directly, so this test does not depend on create_tray.
  app.trays[k_tray_id] = tray_config(default_icon());
  const std::string long_title = "📍 " + std::string(300, 'a');
  // All three titles go to the same item, so the empty one must clear the title before it. The
  // long one is 305 bytes (4 for the pin, 1 space, 300 letters) and must not be cut.
  for (const std::string& title : {std::string("📍 予算の見直し"), std::string(""), long_title}) {
    ASSERT_TRUE(set_tray_title(app, title).ok());
    EXPECT_EQ(app.tray_state(k_tray_id)->title, title);
  }
  app.tray_error = "indicator gone";
  auto r = set_tray_title(app, "y");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "indicator gone");
}

} // namespace
} // namespace tessivo
