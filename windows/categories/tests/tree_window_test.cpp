// The categories tree in a window of its own (a private Xvfb), in a right-to-left and a CJK
// language from a catalogue of the test's own: the panel mirrored (the close button at the left,
// the rows' marks at the right), the translated names on the nodes, an expand request toggling a
// branch, and screenshots in Arabic and Japanese, light and dark.
#include <gtest/gtest.h>
#include <imgui.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "i18n/catalogue.h"
#include "testing/font_frame.h"
#include "testing/ui_driver.h"
#include "ui/fonts/font_install.h"
#include "ui/fonts/text_shaper.h"
#include "ui/renderer/start_loop.h"
#include "ui/tests/x_window_test.h"
#include "ui/text/text_painter.h"
#include "ui/text/ui_translation.h"
#include "ui/theme/current_theme.h"
#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"
#include "windows/categories/categories_tree.h"

namespace {

using namespace renderer;
using namespace fixture::ui_names;
using widgets::NodeAction;

constexpr const char* kTreeTitle = "Categories tree";
constexpr float kTreeWidth = 480;

struct Language {
  const char* code;
  const char* rows;  // catalogue rows: context, English, translation
};

const Language kArabic{"ar",
                       "\tCategories\t\u0627\u0644\u0641\u0626\u0627\u062a\n"
                       "\tAll Downloads\t\u0643\u0644 \u0627\u0644\u062a\u0646\u0632\u064a\u0644\u0627\u062a\n"
                       "\tMusic\t\u0645\u0648\u0633\u064a\u0642\u0649\n"
                       "\tFinished\t\u0627\u0644\u0645\u0643\u062a\u0645\u0644\u0629\n"
                       "\tQueues\t\u0627\u0644\u0637\u0648\u0627\u0628\u064a\u0631\n"};
const Language kJapanese{"ja",
                         "\tCategories\t\u30ab\u30c6\u30b4\u30ea\n"
                         "\tAll Downloads\t\u3059\u3079\u3066\u306e\u30c0\u30a6\u30f3\u30ed\u30fc\u30c9\n"
                         "\tMusic\t\u97f3\u697d\n"
                         "\tFinished\t\u5b8c\u4e86\n"
                         "\tQueues\t\u30ad\u30e5\u30fc\n"};

chrome::CategoryTreeRow row(std::string label, unsigned level, chrome::Expander e, std::optional<std::uint64_t> count,
                            bool selected = false) {
  chrome::CategoryTreeRow r;
  r.label = std::move(label);
  r.level = level;
  r.expander = e;
  r.count = count;
  r.selected = selected;
  if (level == 0) r.icon = {"cat-all", "zaro_cat_folder_down"};
  else r.icon = {"cat-music", "zaro_cat_music"};
  return r;
}

// The tree over a few rows; a toggle answered by the tree flips the first row's branch.
class TreeWindow : public fixture::FontFrame {
 public:
  TreeWindow(const std::atomic<bool>& done, std::string language) : FontFrame(std::move(language)), done_(done) {}
  void draw() override {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("tree", nullptr, ImGuiWindowFlags_NoDecoration);
    std::vector<chrome::CategoryTreeRow> rows{
        row("All Downloads", 0, open_ ? chrome::Expander::expanded : chrome::Expander::collapsed, 12)};
    if (open_) rows.push_back(row("Music", 1, chrome::Expander::none, std::nullopt, true));
    // Untranslated and longer than its room: cut at its end, in either direction.
    if (open_) rows.push_back(row("Compressed archives of every kind", 1, chrome::Expander::none, std::nullopt));
    rows.push_back(row("Finished", 0, chrome::Expander::collapsed, 3));
    rows.push_back(row("Queues", 0, chrome::Expander::collapsed, std::nullopt));
    rows.back().emblem = "zaro_cat_tick";
    const auto r = chrome::categories_tree(painter(), {1, kTreeWidth, rtl}, {0, -90, 330, 6 + 170}, rows, true);
    if (r.kind == chrome::CategoryPanelResult::Kind::toggle && r.row == 0) open_ = !open_;
    ImGui::End();
    if (done_) window::request_close();
  }
  bool rtl = false;

 private:
  const std::atomic<bool>& done_;
  bool open_ = true;
};

class CategoriesTreeWindow : public zdtest::XWindowTest<> {
 protected:
  CategoriesTreeWindow() : XWindowTest("categories-tree-window", false) {}

  // Shows the tree on this thread in `language` while `script` drives it from another.
  void with_tree(const Language& language, bool dark, const std::function<void(UiDriver&)>& script) {
    const auto built = intl::Catalogue::build({{language.code, "", language.rows}}, {language.code});
    const intl::LanguageIndex index = built.catalogue->find_language(language.code).index;
    text::set_ui_language(built.catalogue.get(), index);
    const bool dark_before = theme::exchange_dark_mode(dark);
    std::atomic<bool> done = false;
    std::thread driver([&] {
      UiDriver d;
      script(d);
      done = true;
      window::wake_ui();
    });
    window::MainWindowInputs in;
    in.version = "0.5.2";
    window::WindowOptions options = window::main_window_options(in);
    options.title = kTreeTitle;
    const bool rtl = built.catalogue->is_rtl(index);
    const auto ran = run_with_fallback({{kOpenGl, kAnyAdapter}, false, false, RendererReason::testing_override},
                                       options, window::ShellSwitches{},
                                       [&](const window::CreationContext&, const std::string&, RendererCode)
                                           -> std::expected<std::unique_ptr<window::AppFrame>, std::string> {
                                         auto frame = std::make_unique<TreeWindow>(done, language.code);
                                         frame->rtl = rtl;
                                         return frame;
                                       });
    driver.join();
    theme::exchange_dark_mode(dark_before);
    text::set_ui_language(nullptr, 0);
    ASSERT_TRUE(ran) << ran.error();
  }
};

TEST_F(CategoriesTreeWindow, MirroredInArabicTranslatedInJapaneseForTheEye) {
  const auto folder = std::filesystem::path(ZD_CATEGORIES_ARTEFACTS);
  std::filesystem::create_directories(folder);
  for (const Language* language : {&kArabic, &kJapanese}) {
    for (const bool dark : {false, true}) {
      SCOPED_TRACE(fmt::format("{} {}", language->code, dark ? "dark" : "light"));
      with_tree(*language, dark, [&](UiDriver& d) {
        const auto w = d.wait_for_window(kTreeTitle);
        ASSERT_TRUE(w);
        const std::string all = std::string(language == &kArabic ? "\u0643\u0644 \u0627\u0644\u062a\u0646\u0632\u064a\u0644\u0627\u062a"
                                                                 : "\u3059\u3079\u3066\u306e\u30c0\u30a6\u30f3\u30ed\u30fc\u30c9") +
                                " (12)";
        const auto top = d.wait_for_node(*w, NodeRole::tree_row, all);
        ASSERT_TRUE(top) << all;
        const auto tree = d.find_node(*w, NodeRole::tree, language == &kArabic ? "\u0627\u0644\u0641\u0626\u0627\u062a" : "\u30ab\u30c6\u30b4\u30ea");
        ASSERT_TRUE(tree);
        if (language == &kArabic) {
          // The panel lies at the window's right edge: the tree's area ends 8 points before it.
          EXPECT_NEAR(top->rect.x + top->rect.width, kTreeWidth - 8, 1.0f);
        } else {
          EXPECT_NEAR(top->rect.x, 8, 1.0f);
        }
        // A collapse request closes the branch, an expand request opens it again.
        ASSERT_TRUE(d.act(*w, *top, NodeAction::collapse));
        EXPECT_TRUE(d.wait_for_node(*w, NodeRole::tree_row, all, [](const UiNode& n) { return n.expanded == false; }));
        ASSERT_TRUE(d.act(*w, *top, NodeAction::expand));
        EXPECT_TRUE(d.wait_for_node(*w, NodeRole::tree_row, all, [](const UiNode& n) { return n.expanded == true; }));
        // The rows are recorded before their frame reaches the screen: a key's frames put it there.
        EXPECT_TRUE(d.send_key(*w, "Escape"));
        ASSERT_TRUE(d.screenshot(*w, folder / fmt::format("tree-{}-{}.png", language->code, dark ? "dark" : "classic")));
      });
    }
  }
}

}  // namespace
