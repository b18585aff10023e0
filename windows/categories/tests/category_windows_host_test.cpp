// The category editor and the deletion question over an App in a small host window on a private
// X server, in English, Arabic and Japanese (sample translations), light and dark: the name box
// takes the focus, typed names are checked against the others (their translations too), Enter
// and Escape answer by the dialog's rules, the buttons stand mirrored in a right-to-left
// language, and what the windows answer reaches the App's settings and list; with screenshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fmt/format.h>
#include <string>
#include <vector>

#include "app/categories/category_windows.h"
#include "app/slots/window_slots.h"
#include "store/category_model.h"
#include "testing/app_host.h"
#include "testing/ui_driver.h"
#include "testing/window_test.h"
#include "ui/tests/x_window_test.h"
#include "texts/ui_language.h"
#include "ui/text/ui_translation.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/current_theme.h"
#include "windows/categories/category_delete_window.h"
#include "windows/categories/category_editor.h"
#include "windows/categories/panel_nodes.h"
#include "windows/dialogs/confirm_window.h"

namespace category_host_test {

using namespace fixture::ui_names;
using fixture::AppHost;

constexpr std::string_view kEditorArabic =
    "@id\tlanguage.name\tالعربية\n"
    "\tAdd category\tإضافة فئة\n"
    "\tCategory properties\tخصائص الفئة\n"
    "\tName:\tالاسم:\n"
    "\tFile types:\tأنواع الملفات:\n"
    "\tFolder:\tالمجلد:\n"
    "\tBrowse...\tاستعراض...\n"
    "\tOK\tموافق\n"
    "\tCancel\tإلغاء\n"
    "\tExtensions separated by spaces, for example MP4 MKV R0*\tامتدادات تفصل بينها مسافات، مثل MP4 MKV R0*\n"
    "\tThere is already a category with this name\tتوجد فئة بهذا الاسم بالفعل\n"
    "\tVideo\tفيديو\n"
    "\tDelete category\tحذف الفئة\n"
    "\tDelete the category \"{category}\"? Its files stay where they are.\tهل تريد حذف الفئة \"{category}\"؟ تبقى ملفاتها في مكانها.\n"
    "\tMove its downloads to General\tنقل تنزيلاتها إلى عام\n"
    "\tRemove its downloads from the list (running ones move to General)\tإزالة تنزيلاتها من القائمة (الجارية تنتقل إلى عام)\n"
    "\tDelete\tحذف\n";
constexpr std::string_view kEditorJapanese =
    "@id\tlanguage.name\t日本語\n"
    "\tAdd category\tカテゴリーの追加\n"
    "\tCategory properties\tカテゴリーのプロパティ\n"
    "\tName:\t名前:\n"
    "\tFile types:\tファイルの種類:\n"
    "\tFolder:\tフォルダー:\n"
    "\tBrowse...\t参照...\n"
    "\tOK\tOK\n"
    "\tCancel\tキャンセル\n"
    "\tExtensions separated by spaces, for example MP4 MKV R0*\t拡張子を空白で区切ります。例: MP4 MKV R0*\n"
    "\tThere is already a category with this name\tこの名前のカテゴリーはすでにあります\n"
    "\tVideo\tビデオ\n"
    "\tMusic\t音楽\n"
    "\tMain download queue\tメインのダウンロードキュー\n"
    "\tDelete category\tカテゴリーの削除\n"
    "\tDelete the category \"{category}\"? Its files stay where they are.\tカテゴリー「{category}」を削除しますか？ファイルはそのまま残ります。\n"
    "\tMove its downloads to General\tダウンロードを「一般」に移す\n"
    "\tRemove its downloads from the list (running ones move to General)\tダウンロードを一覧から外す（実行中のものは「一般」へ）\n"
    "\tDelete\t削除\n";

// Installed when the tests start (fixture::SampleLanguages).
const fixture::SampleLanguages kSamples({{"ar", kEditorArabic}, {"ja", kEditorJapanese}});
using fixture::use_language;

void category_pass(app::App& a) {
  categories::run_category_editor(a);
  categories::run_delete_category_window(a);
  dialogs::run_confirm_window(a);
}

// The tree shows the names the user gave as written, in any language: a custom category or a
// queue named "Video" is not the built-in Video, and a renamed built-in keeps its new name; the
// built-in names and the list's starting queue are translated.
TEST(CategoryTreeLabels, NamesTheUserGaveAreShownAsWritten) {
  use_language("ja");
  text::set_ui_language(&i18n::catalogue(), i18n::current_language());  // as a window's frame sets it
  model::set_custom_categories({{.id = 7, .name = "Video", .types = "MKV"}});
  model::set_builtin_edits({{.category = settings::BuiltinCategory::compressed, .name = "Music"}});
  const std::vector<settings::Category> categories{settings::BuiltinCategory::video, settings::BuiltinCategory::music,
                                                   settings::BuiltinCategory::compressed, settings::CustomCategoryId{7}};
  const std::vector<store::Queue> queues{{.name = "Main download queue"}, {.name = "Video"}};
  const auto nodes = categories::panel_nodes(
      categories::NodeSource{.queues = queues, .categories = categories, .branches = {true, false, false, true}});
  std::vector<std::string> shown;
  for (const categories::PanelNode& n : nodes)
    if (n.row.level == 1) shown.push_back(chrome::shown_label(n.row));
  EXPECT_EQ(shown, (std::vector<std::string>{"ビデオ", "音楽", "Music", "Video", "メインのダウンロードキュー", "Video"}));
  model::set_custom_categories({});
  model::set_builtin_edits({});
  text::set_ui_language(nullptr, intl::kEnglish);
  use_language("en");
}

class CategoryHost : public zdtest::XWindowTest<> {
 protected:
  CategoryHost() : XWindowTest("category-windows-host", true) {}
  void SetUp() override {
    XWindowTest::SetUp();
    use_language("en");
  }
  void TearDown() override {
    use_language("en");
    model::set_custom_categories({});
    model::set_builtin_edits({});
    XWindowTest::TearDown();
  }
  static std::optional<UiNode> box(UiDriver& d, const UiWindow& w, std::size_t nth) {
    std::optional<UiNode> out;
    fixture::wait_until([&] {
      std::vector<UiNode> boxes;
      for (const UiNode& n : d.nodes(w))
        if (n.role == NodeRole::edit) boxes.push_back(n);
      if (boxes.size() > nth) out = boxes[nth];
      return out.has_value();
    }, 20s);
    return out;
  }
  // A screenshot two frames after the one the driver's nodes came from, so that what it drew has
  // reached the screen.
  static bool shot(UiDriver& d, const UiWindow& w, const fs::path& png) {
    const auto frames = [&] { return d.frames_of(w.title); };
    const std::uint64_t seen = frames();
    fixture::wait_until([&] { return frames() >= seen + 2; }, 20s);
    return d.screenshot(w, png);
  }
  static bool gone(UiDriver& d, const std::string& title) {
    return fixture::wait_until([&] {
      return std::ranges::none_of(d.windows(), [&](const UiWindow& o) { return o.title == title; });
    }, 20s);
  }
};

TEST_F(CategoryHost, TypedKeyedAndPressedInThreeLanguages) {
  const bool dark_before = theme::exchange_dark_mode(false);
  const fs::path artefacts = ZD_CATEGORIES_ARTEFACTS;
  fs::create_directories(artefacts);
  fixture::run_app_host(category_pass, [&](AppHost& host) {
    UiDriver d;
    for (const char* language : {"en", "ar", "ja"}) {
      for (const bool dark : {false, true}) {
        SCOPED_TRACE(fmt::format("{} {}", language, dark ? "dark" : "light"));
        const bool rtl = std::string_view(language) == "ar";
        host.on_ui([&] {
          fixture::switch_look(language, dark);
          host.app.default_folder = dir_;
          app::open_add_category(host.app);
        });
        const std::string add_title = host.tr("Add category");
        auto w = d.wait_for_window(add_title);
        ASSERT_TRUE(w);
        // The name box has the keyboard focus: typing goes into it.
        ASSERT_TRUE(fixture::wait_until([&] { return box(d, *w, 0) && box(d, *w, 0)->focused; }, 20s));
        const std::string ok = host.tr("OK");
        const auto ok_enabled = [&](bool on) {
          return d.wait_for_node(*w, NodeRole::button, ok, [on](const UiNode& n) { return n.enabled == on; });
        };
        EXPECT_TRUE(ok_enabled(false)) << "an empty name";
        // The translation of a built-in name is taken; Enter does nothing while OK is off.
        ASSERT_TRUE(d.type_text(*w, host.tr("Video")));
        ASSERT_TRUE(fixture::wait_until([&] { return box(d, *w, 0)->value == host.tr("Video"); }, 20s));
        EXPECT_TRUE(ok_enabled(false)) << "taken";
        ASSERT_TRUE(d.send_key(*w, "Return"));
        const auto cancel = d.wait_for_node(*w, NodeRole::button, host.tr("Cancel"));
        const auto ok_node = d.find_node(*w, NodeRole::button, ok);
        ASSERT_TRUE(cancel && ok_node);
        EXPECT_EQ(ok_node->rect.x > cancel->rect.x, rtl) << "OK stands before Cancel in the reading direction";
        ASSERT_TRUE(shot(d, *w, artefacts / fmt::format("category-add-{}-{}.png", language, dark ? "dark" : "light")));
        // A free name: Enter accepts it.
        ASSERT_TRUE(d.set_value(*w, *box(d, *w, 0), "Books"));
        ASSERT_TRUE(d.set_value(*w, *box(d, *w, 1), "EPUB, *.pdf"));
        ASSERT_TRUE(ok_enabled(true));
        ASSERT_TRUE(d.send_key(*w, "Return"));
        ASSERT_TRUE(gone(d, add_title));
        const auto books = host.on_ui([&] { return host.app.settings.custom_categories; });
        ASSERT_EQ(books.size(), 1u);
        EXPECT_EQ(books[0].name, "Books");
        EXPECT_EQ(books[0].types, "EPUB pdf");

        // The deletion question, its second choice pressed; Delete removes the category.
        host.on_ui([&] { app::ask_delete_category(host.app, settings::CustomCategoryId{books[0].id}); });
        const std::string del_title = host.tr("Delete category");
        const auto del = d.wait_for_window(del_title);
        ASSERT_TRUE(del);
        const std::string remove = host.tr("Remove its downloads from the list (running ones move to General)");
        ASSERT_TRUE(fixture::press_node(d, *del, NodeRole::radio_button, remove));
        ASSERT_TRUE(d.wait_for_node(*del, NodeRole::radio_button, remove,
                                    [](const UiNode& n) { return n.checked.value_or(false); }));
        ASSERT_TRUE(shot(d, *del, artefacts / fmt::format("category-delete-{}-{}.png", language, dark ? "dark" : "light")));
        ASSERT_TRUE(d.press(*del, *d.wait_for_node(*del, NodeRole::button, host.tr("Delete"))));
        ASSERT_TRUE(gone(d, del_title));
        EXPECT_TRUE(host.on_ui([&] { return host.app.settings.custom_categories.empty() && !host.app.slots->category_delete; }));

        // Properties of Video: Escape cancels and changes nothing.
        host.on_ui([&] { app::open_category_properties(host.app, settings::BuiltinCategory::video); });
        const std::string props_title = host.tr("Category properties");
        w = d.wait_for_window(props_title);
        ASSERT_TRUE(w);
        EXPECT_EQ(box(d, *w, 0)->value, host.tr("Video")) << "the built-in name in the UI language";
        EXPECT_TRUE(ok_enabled(true)) << "its own name is not taken";
        ASSERT_TRUE(d.send_key(*w, "Escape"));
        ASSERT_TRUE(gone(d, props_title));
        EXPECT_TRUE(host.on_ui([&] { return host.app.settings.builtin_categories.empty() && !host.app.slots->category_edit; }));

        // Music deleted, then the offer to bring the built-in categories back: Yes restores it.
        host.on_ui([&] {
          app::delete_category_confirmed(host.app, settings::BuiltinCategory::music, false);
          app::ask_restore_categories(host.app);
        });
        EXPECT_TRUE(host.on_ui([] { return model::is_deleted(settings::BuiltinCategory::music); }));
        const std::string restore_title = host.tr("Restore the built-in categories");
        const auto restore = d.wait_for_window(restore_title);
        ASSERT_TRUE(restore);
        ASSERT_TRUE(d.press(*restore, *d.wait_for_node(*restore, NodeRole::button, host.tr("Yes"))));
        ASSERT_TRUE(gone(d, restore_title));
        EXPECT_TRUE(host.on_ui([&] {
          return host.app.settings.builtin_categories.empty() && !model::is_deleted(settings::BuiltinCategory::music);
        }));
      }
    }
    host.on_ui([] { theme::exchange_dark_mode(false); });
  });
  theme::exchange_dark_mode(dark_before);
}

}  // namespace category_host_test
