// The tab sheet: the width cap of translated tabs, their places and cut captions, the designed
// places in English, the arrow keys (turned around right to left); then a real window in English,
// Hebrew and Japanese where tabs are chosen by the driver's press, by the pointer and by the keys
// on the focused selected tab, read back from the tab nodes' selected state.
#include <gtest/gtest.h>
#include <imgui.h>

#include <array>
#include <atomic>
#include <string>
#include <vector>

#include "i18n/catalogue.h"
#include "ui/controls/headline_box.h"
#include "ui/controls/tab_sheet.h"
#include "ui/tests/controls_window.h"
#include "ui/text/style_shapers.h"
#include "ui/theme/current_theme.h"

namespace {

using fixture::UiDriver;
using fixture::UiNode;
using fixture::UiWindow;
using widgets::NodeRole;
using winui::LaidOutTab;

class SixPerCharacter : public text::TextMeasure {
 public:
  float width(std::string_view s) const override { return 6.0f * static_cast<float>(text::characters(s).size()); }
};
const SixPerCharacter kSix;

TEST(TabSheetRules, WidthCap) {
  struct Case {
    const char* name;
    std::vector<float> widths;
    float space, want;
  };
  const Case cases[] = {
      {"all fit", {10, 20, 30}, 60, winui::kNoCap},
      {"the widest cut by one", {10, 20, 30}, 59, 29},
      {"two cut to the same width", {10, 20, 30}, 30, 10},
      {"even shares, rounded down", {10, 10}, 5, 2},
      {"no tabs", {}, 10, winui::kNoCap},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(winui::width_cap(c.widths, c.space), c.want);
  }
}

TEST(TabSheetRules, TranslatedTabsFitOrAreCutAlike) {
  const std::vector<std::string> captions{"Files", "Peers", "Pieces"};
  // 46, 46 and 52 wide with 8 on each side, 2 apart.
  EXPECT_EQ(winui::tab_captions(kSix, captions, 0, 200),
            (std::vector<LaidOutTab>{{-2, 48, 0, 46, 8, "Files", "Files"},
                                     {46, 96, 48, 94, 56, "Peers", "Peers"},
                                     {94, 150, 96, 148, 104, "Pieces", "Pieces"}}));
  // 96 points for three: every tab 32 wide, captions cut to the ellipsis, centred.
  const auto cut = winui::tab_captions(kSix, captions, 0, 100);
  ASSERT_EQ(cut.size(), 3u);
  for (std::size_t i = 0; i < cut.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cut[i].x1 - cut[i].x0, 32);
    EXPECT_EQ(cut[i].x0, 34.0f * static_cast<float>(i));
    EXPECT_EQ(cut[i].shown, "...");
    EXPECT_EQ(cut[i].whole, captions[i]);
    EXPECT_EQ(cut[i].caption_x, cut[i].x0 + 7);
  }
  // A longer caption alone is cut while the short ones stay whole.
  const std::vector<std::string> mixed{"A", "B", "A rather long caption"};
  const auto one = winui::tab_captions(kSix, mixed, 0, 120);
  EXPECT_EQ(one[0].shown, "A");
  EXPECT_EQ(one[1].shown, "B");
  EXPECT_NE(one[2].shown, mixed[2]);
  EXPECT_LE(one[2].x1, 120);
}

TEST(TabSheetRules, EnglishKeepsTheDesignedPlaces) {
  const std::vector<winui::DesignedTab> designed{{"Files", 0, 50, 2, 48}, {"Peers", 46, 100, 48, 98}};
  const std::vector<std::string> english{"Files", "Peers"};
  EXPECT_EQ(winui::sheet_layout(kSix, designed, english, 300),
            (std::vector<LaidOutTab>{{0, 50, 2, 48, 8, "Files", "Files"}, {46, 100, 48, 98, 54, "Peers", "Peers"}}));
  // Translated: laid out from the first tab's x0 to the width + its sel_x0 - 5.
  const std::vector<std::string> german{"Dateien", "Gegenstellen"};
  const auto laid = winui::sheet_layout(kSix, designed, german, 300);
  EXPECT_EQ(laid, winui::tab_captions(kSix, german, 2, 295));
  EXPECT_EQ(winui::sheet_layout(kSix, designed, german, 300, 2), winui::tab_captions(kSix, german, 4, 590, 4, 16))
      << "a zoom scales the designed places, the gap and the inset";
}

TEST(TabSheetRules, ArrowKeysHomeAndEnd) {
  struct Case {
    const char* name;
    std::size_t from;
    int right, left;
    bool home, end, rtl;
    std::size_t want;
  };
  const Case cases[] = {
      {"right", 1, 1, 0, false, false, false, 2},
      {"left", 1, 0, 1, false, false, false, 0},
      {"left on the first stays", 0, 0, 1, false, false, false, 0},
      {"right on the last stays", 3, 1, 0, false, false, false, 3},
      {"right to left: right goes back", 1, 1, 0, false, false, true, 0},
      {"right to left: left goes on", 1, 0, 1, false, false, true, 2},
      {"home", 2, 0, 0, true, false, false, 0},
      {"end", 0, 0, 0, false, true, true, 3},
      {"two presses", 0, 2, 0, false, false, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(winui::tab_key_target(c.from, 4, c.right, c.left, c.home, c.end, c.rtl), c.want);
  }
}

// The window: a sheet of three tabs, a headline box on its page.
const std::vector<winui::DesignedTab> kTabs{
    {"General", 0, 62, 2, 60}, {"Connection", 60, 142, 62, 140}, {"Advanced settings", 140, 262, 142, 260}};

struct TabLanguage {
  const char* code;
  bool rtl;
  std::array<const char*, 3> captions;
};
const TabLanguage kTabLanguages[] = {
    {"en", false, {"General", "Connection", "Advanced settings"}},
    {"he", true, {"\u05db\u05dc\u05dc\u05d9", "\u05d7\u05d9\u05d1\u05d5\u05e8", "\u05d4\u05d2\u05d3\u05e8\u05d5\u05ea \u05de\u05ea\u05e7\u05d3\u05de\u05d5\u05ea"}},
    {"ja", false, {"\u4e00\u822c", "\u63a5\u7d9a", "\u8a73\u7d30\u8a2d\u5b9a"}},
};

class TabSheetWindow : public zdtest::ControlsWindow {
 protected:
  TabSheetWindow() : ControlsWindow("ui-tab-sheet") {}
};

bool selected_tab(const UiNode& n, const std::string& name) {
  return n.role == NodeRole::tab && n.name == name && n.selected == true;
}

TEST_F(TabSheetWindow, ChosenByPressPointerAndKeysInThreeLanguages) {
  for (const TabLanguage& lang : kTabLanguages) {
    SCOPED_TRACE(lang.code);
    std::vector<intl::CatalogueSource> sources;
    std::string rows;  // the catalogue reads it while it lives
    if (std::string_view(lang.code) != "en") {
      for (std::size_t i = 0; i < kTabs.size(); ++i) rows += "\t" + kTabs[i].caption + "\t" + lang.captions[i] + "\n";
      sources.push_back({lang.code, "", rows});
    }
    const auto built = intl::Catalogue::build(sources, {lang.code});
    const intl::Catalogue& catalogue = *built.catalogue;
    const intl::LanguageIndex language = catalogue.find_language(lang.code).index;
    std::size_t selected = 0;
    const std::string title = std::string("Tabs ") + lang.code;
    show({.title = title, .width = 600, .height = 300, .language = lang.code, .right_to_left = lang.rtl},
         [&](float w, float h) {
           if (const auto chosen = winui::tab_sheet(10, {10, 10, w - 10, h - 10}, kTabs, selected, catalogue, language))
             selected = *chosen;
         },
         [&](UiDriver& d, const UiWindow& w) {
           const std::string xid = x11_window(title);
           ASSERT_TRUE(zdtest::wait_for_match(d, w, [&](const UiNode& n) { return selected_tab(n, lang.captions[0]); }));
           // The driver's press.
           const auto third = d.wait_for_node(w, NodeRole::tab, lang.captions[2]);
           ASSERT_TRUE(third);
           EXPECT_EQ(third->selected, false);
           ASSERT_TRUE(d.press(w, *third));
           EXPECT_TRUE(zdtest::wait_for_match(d, w, [&](const UiNode& n) { return selected_tab(n, lang.captions[2]); }));
           // The pointer: a click on the second tab chooses it, a click on it again gives it the focus.
           const auto second = d.wait_for_node(w, NodeRole::tab, lang.captions[1]);
           ASSERT_TRUE(second);
           if (lang.rtl) EXPECT_GT(second->rect.x, third->rect.x) << "the tabs run from the right";
           pointer_to(xid, second->rect.x + second->rect.width / 2, second->rect.y + second->rect.height / 2);
           button("click");
           const auto chosen = zdtest::wait_for_match(d, w, [&](const UiNode& n) { return selected_tab(n, lang.captions[1]); });
           ASSERT_TRUE(chosen);
           button("click");
           EXPECT_TRUE(d.wait_for_node(w, NodeRole::tab, lang.captions[1], [](const UiNode& n) { return n.focused; }));
           // Keys on the focused tab: Right goes on, or back in a right-to-left language.
           ASSERT_TRUE(d.send_key(w, "Right"));
           const std::size_t after_right = lang.rtl ? 0 : 2;
           EXPECT_TRUE(zdtest::wait_for_match(d, w, [&](const UiNode& n) {
             return selected_tab(n, lang.captions[after_right]) && n.focused;
           })) << "the focus moved with the selection";
           ASSERT_TRUE(d.send_key(w, "End"));
           EXPECT_TRUE(zdtest::wait_for_match(d, w, [&](const UiNode& n) { return selected_tab(n, lang.captions[2]); }));
           ASSERT_TRUE(d.send_key(w, "Left"));
           EXPECT_TRUE(zdtest::wait_for_match(
               d, w, [&](const UiNode& n) { return selected_tab(n, lang.captions[lang.rtl ? 2 : 1]); }))
               << "Left on the last tab: back one, or held at the end right to left";
           ASSERT_TRUE(d.send_key(w, "Home"));
           EXPECT_TRUE(zdtest::wait_for_match(d, w, [&](const UiNode& n) { return selected_tab(n, lang.captions[0]); }));
           const std::uint64_t before = zdtest::frame_count(d, w);
           pointer_to(xid, 300, 200);
           ASSERT_TRUE(zdtest::wait_frame_after(d, w, before));
           EXPECT_TRUE(d.screenshot(w, artefacts() / (std::string("tabs-") + lang.code + ".png")));
         });
  }
}

// The horizontal extents, in window units, of the glyphs added to the draw list since vertex
// `from`: the quads drawn from a texture other than the toolkit's own (whose white pixel fills
// every shape). A glyph quad's first index is its top-left corner, its second its top-right.
std::vector<std::pair<float, float>> glyph_spans(const ImDrawList* list, int from) {
  const ImTextureID shapes = ImGui::GetIO().Fonts->TexID;
  std::vector<std::pair<float, float>> out;
  for (const ImDrawCmd& cmd : list->CmdBuffer) {
    if (cmd.TextureId == shapes || cmd.UserCallback) continue;
    for (unsigned k = 0; k + 5 < cmd.ElemCount; k += 6) {
      const int at = static_cast<int>(cmd.IdxOffset + k);
      const unsigned left = cmd.VtxOffset + list->IdxBuffer[at], right = cmd.VtxOffset + list->IdxBuffer[at + 1];
      if (static_cast<int>(left) < from) continue;
      out.emplace_back(list->VtxBuffer[static_cast<int>(left)].pos.x, list->VtxBuffer[static_cast<int>(right)].pos.x);
    }
  }
  return out;
}

// The windows give their tabs the places of their English captions measured in the dialog's own
// font, 8 points on each side (the progress window, Options): each caption's glyphs stay inside
// its own tab, the selected one and the others alike, rather than running over its border into
// the next tab.
TEST_F(TabSheetWindow, EnglishCaptionsStayInsideTheTabsLaidOutForThem) {
  const std::vector<std::string> captions{"Download status", "Speed Limiter", "Options on completion"};
  std::vector<winui::DesignedTab> measured;
  std::atomic<int> outside = -1, glyphs = 0;
  std::size_t selected = 0;  // UI thread
  const auto built = intl::Catalogue::build({}, {"en"});
  const intl::LanguageIndex english = built.catalogue->find_language("en").index;
  show({.title = "Tabs measured", .width = 600, .height = 200},
       [&](float w, float h) {
         if (measured.empty()) {
           const auto& dialog = text::shaper(fonts::Family::tahoma, theme::current_theme().sizes[theme::Size::font_dialog]);
           float x = 2;
           for (const std::string& c : captions) {
             const float width = std::ceil(dialog.width(c)) + 16;
             measured.push_back({c, x - 2, x + width + 2, x, x + width});
             x += width + 2;
           }
         }
         ImDrawList* list = ImGui::GetWindowDrawList();
         const int mark = list->VtxBuffer.Size;
         const auto chosen = winui::tab_sheet(10, {10, 10, w - 10, h - 10}, measured, selected, *built.catalogue, english);
         int out = 0, count = 0;
         for (const auto& [left, right] : glyph_spans(list, mark)) {
           ++count;
           bool inside = false;
           for (std::size_t i = 0; i < measured.size(); ++i) {
             const winui::DesignedTab& t = measured[i];
             const float x0 = 10 + (i == selected ? t.sel_x0 : t.x0), x1 = 10 + (i == selected ? t.sel_x1 : t.x1);
             inside = inside || (left >= x0 + 1 && right <= x1);
           }
           if (!inside) ++out;
         }
         glyphs = count;
         outside = out;
         if (chosen) selected = *chosen;
       },
       [&](UiDriver& d, const UiWindow& w) {
         for (std::size_t tab = 0; tab < captions.size(); ++tab) {
           SCOPED_TRACE(captions[tab]);
           const auto node = d.wait_for_node(w, NodeRole::tab, captions[tab]);
           ASSERT_TRUE(node);
           if (node->selected != true) {
             ASSERT_TRUE(d.press(w, *node));
           }
           ASSERT_TRUE(zdtest::wait_for_match(d, w, [&](const UiNode& n) { return selected_tab(n, captions[tab]); }));
           // The counts are the frame's that drew the tab selected, or a later one's.
           EXPECT_GT(glyphs.load(), 20) << "the captions' glyphs are drawn";
           EXPECT_EQ(outside.load(), 0) << "glyphs that cross a tab's border";
         }
       });
}

}  // namespace
