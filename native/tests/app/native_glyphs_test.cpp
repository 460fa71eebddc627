// The tray label and the native dialogs are drawn by GTK through Pango and fontconfig: the
// Japanese and emoji they show must find real glyphs in the fonts the setup installs.
#include "context/default_icon.h"
#include "desktop/tray.h"

#include <gtest/gtest.h>
#include <pango/pangocairo.h>
#include <string>
#include <vector>

namespace tessivo {
namespace {

/** Glyphs that no installed font has (drawn as boxes) in `text`, in GTK's default face. */
int unknown_glyphs(const std::string& text) {
  PangoFontMap* map = pango_cairo_font_map_get_default();
  // Pango declares no cleanup for its context type; its GObject one does the same.
  g_autoptr(GObject) context = G_OBJECT(pango_font_map_create_context(map));
  g_autoptr(PangoLayout) layout = pango_layout_new(PANGO_CONTEXT(context));
  g_autoptr(PangoFontDescription) font = pango_font_description_from_string("Sans 10");
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, text.c_str(), -1);
  return pango_layout_get_unknown_glyphs_count(layout);
}

TEST(NativeGlyphs, TrayAndDialogTextsFindRealGlyphs) {
  const shell::TrayConfig tray = tray_config(default_icon());
  std::vector<std::string> texts{tray.title, "📍 AIレコメンド機能 — Q3リリース計画",
                                 "Tessivo Vault フォルダを選択", "会議メモ.md"};
  for (const auto& item : tray.menu) {
    if (!item.separator) {
      texts.push_back(item.label);
    }
  }
  for (const auto& text : texts) {
    EXPECT_EQ(unknown_glyphs(text), 0) << text;
  }
  // The check itself sees boxes: a private-use character has no glyph anywhere.
  EXPECT_GT(unknown_glyphs("\xee\x80\x80"), 0);
}

} // namespace
} // namespace tessivo
