/*
 * Builds tray models from one shared sample configuration and checks how they dispatch menu
 * choices, report their state and refuse unusable configurations. The configuration's handler
 * appends each chosen id to a vector owned by the test, which shows both that a call arrived and
 * which id it carried. Tests of refusals alter a single part of the sample, so the rest stays
 * valid.
 */
#include "core/tray_model.h"

#include <gtest/gtest.h>

namespace tessivo::shell::detail {
namespace {

// Stands in for the shell's application handle; the model only passes it to the handler.
class NoApp final : public App {
public:
  void emit(const std::string&, const Json&) override {}
  bool has_window(const std::string&) override { return false; }
  bool show_window(const std::string&) override { return false; }
  bool focus_window(const std::string&) override { return false; }
  void exit(int) override {}
  // Runs the function before returning, on the calling thread, so nothing is left pending when a
  // test ends.
  void run_on_main(std::function<void()> fn) override { fn(); }
  void spawn(std::function<void()> task) override { task(); }
  Result<void> create_tray(TrayConfig) override { return {}; }
  bool has_tray(const std::string&) override { return false; }
  Result<void> set_tray_title(const std::string&, const std::string&) override { return {}; }
  std::optional<TrayState> tray_state(const std::string&) override { return std::nullopt; }
  const Context& context() const override { return m_context; }

private:
  Context m_context;
};

// The handler keeps the bare pointer, so the vector must outlive every model made from this
// configuration.
TrayConfig config(std::vector<std::string>* chosen) {
  TrayConfig c;
  c.id = "tray";
  c.title = "start";
  c.tooltip = "Tip";
  // The middle entry is a separator with an empty id; the state test relies on its index, 1, and
  // on there being three entries.
  c.menu = {{"show", "Show"}, {"", "", true}, {"quit", "Quit"}};
  c.on_menu = [chosen](App&, const std::string& id) { chosen->push_back(id); };
  return c;
}

TEST(TrayModel, MenuItemsCallTheHandlerWithTheirIds) {
  std::vector<std::string> chosen;
  auto model = TrayModel::from_config(config(&chosen));
  ASSERT_TRUE(model.ok());
  NoApp app;
  EXPECT_TRUE(model.value().activate(app, "quit"));
  EXPECT_TRUE(model.value().activate(app, "quit"));
  EXPECT_FALSE(model.value().activate(app, "nope"));
  EXPECT_FALSE(model.value().activate(app, "")); // the separator
  // Four activations leave two entries: a repeated choice is delivered again, while the unknown
  // and the empty id never reach the handler.
  EXPECT_EQ(chosen, (std::vector<std::string>{"quit", "quit"}));
}

TEST(TrayModel, StateShowsTheCurrentTitle) {
  std::vector<std::string> chosen;
  auto model = TrayModel::from_config(config(&chosen)).value();
  EXPECT_EQ(model.state().title, "start");
  // An empty title is a value like another: it replaces "start" and leaves the tooltip alone.
  model.set_title("");
  EXPECT_EQ(model.state().title, "");
  EXPECT_EQ(model.state().tooltip, "Tip");
  ASSERT_EQ(model.state().menu.size(), 3u);
  EXPECT_TRUE(model.state().menu[1].separator);
}

TEST(TrayModel, RefusesMenusItCouldNotDispatch) {
  std::vector<std::string> chosen;
  auto dup = config(&chosen);
  dup.menu.push_back({"show", "Again"});
  EXPECT_EQ(TrayModel::from_config(dup).error(), "duplicate menu item id: show");
  auto no_id = config(&chosen);
  no_id.id.clear();
  EXPECT_FALSE(TrayModel::from_config(no_id).ok());
}

} // namespace
} // namespace tessivo::shell::detail
