// The language chooser on a private X server, opened from the App's request by the pass the main
// window runs: at the first start with the system's language preselected, the search typed through
// the driver narrowing the rows, the keys moving the selection, OK storing the choice in the App's
// settings; from the menu with the system row first, a search that finds nothing disabling OK, and
// Escape leaving the language as it was. In English, Arabic and Japanese, light and dark;
// screenshots go to the artefacts folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testing/ui_tasks.h"
#include "app/app.h"
#include "app/slots/window_slots.h"
#include "texts/ui_language.h"
#include "testing/ui_driver.h"
#include "ui/renderer/start_loop.h"
#include "testing/window_test.h"
#include "ui/tests/x_window_test.h"
#include "ui/text/ui_translation.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/current_theme.h"
#include "ui/theme/theme_selection.h"
#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"
#include "windows/language/language_rows.h"
#include "windows/language/language_window.h"
#include "windows/language/tests/sample_catalogue.h"

namespace {

using namespace fixture::ui_names;

constexpr auto kDeadline = 30s;

const bool kWindowsGermanSystem = [] {
  setenv("LANGUAGE", "de", 1);
  return true;
}();

using fixture::ScriptedFrame;

const fixture::SampleLanguages kChooserSamples(langtest::sample_languages());

class LanguageWindowTest : public zdtest::XWindowTest<> {
 protected:
  LanguageWindowTest() : XWindowTest("language-window", true) {}
  // The main window running the chooser as its dialog pass does, in `look`.
  void run(const ScriptedFrame::Script& script, const fixture::WindowLook& look = {}) {
    const auto ran = fixture::run_scripted_window([&] { langpick::run_language_window(app_); }, script, look);
    ASSERT_TRUE(ran) << ran.error();
  }
  static std::string label(ScriptedFrame& ui, std::optional<std::string> code) {
    return ui.on_ui([code] { return langpick::row_label(langpick::language_names(code)); });
  }
  static bool shot(UiDriver& driver, const UiWindow& w, const std::string& name) {
    return fixture::Screenshots(ZD_LANGUAGE_ARTEFACTS).take(driver, w, name);
  }
  static bool selected(UiDriver& driver, const UiWindow& w, const std::string& name) {
    return driver.wait_for_node(w, NodeRole::list_option, name, [](const UiNode& n) { return n.selected == true; }).has_value();
  }
  app::App app_;  // UI thread
};

TEST_F(LanguageWindowTest, TheFirstStartOffersTheSystemLanguageAndOkStoresTheChoice) {
  run([&](ScriptedFrame& host) {
    UiDriver driver;
    // Accepting the preselected system language keeps following the system; choosing Japanese by
    // its own script stores it.
    const struct {
      const char* search;
      std::optional<std::string> stored;
    } kChoices[] = {{"", std::nullopt}, {"日本", "ja"}};
    for (const auto& choice : kChoices) {
      SCOPED_TRACE(choice.search);
      host.on_ui([&] {
        fixture::use_language("en");
        app_.settings = {};
        app_.slots->language_chooser = true;
      });
      const auto w = driver.wait_for_window("Choose a language");
      ASSERT_TRUE(w);
      ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::edit, "Search", [](const UiNode& n) { return n.focused; }));
      ASSERT_TRUE(selected(driver, *w, label(host, "de")));
      EXPECT_FALSE(driver.find_node(*w, NodeRole::list_option, label(host, std::nullopt))) << "ask mode: no system row";
      if (*choice.search) {
        ASSERT_TRUE(shot(driver, *w, "language-ask-en-light.png"));
        ASSERT_TRUE(driver.type_text(*w, choice.search));
        ASSERT_TRUE(selected(driver, *w, label(host, "ja")));
        EXPECT_FALSE(driver.find_node(*w, NodeRole::list_option, label(host, "de")));
      }
      ASSERT_TRUE(driver.send_key(*w, "Return"));
      ASSERT_TRUE(fixture::window_gone(driver, "Choose a language"));
      host.on_ui([&] {
        EXPECT_EQ(app_.settings.language, choice.stored);
        EXPECT_TRUE(app_.settings.language_asked);
        EXPECT_TRUE(app_.dirty);
        EXPECT_FALSE(app_.slots->language_window);
        EXPECT_EQ(i18n::catalogue().language_code(i18n::current_language()),
                  std::string_view(choice.stored ? "ja" : "de"));
      });
    }
  });
}

// In each language and theme, opened from the menu.
class LanguageWindowLooks : public LanguageWindowTest, public testing::WithParamInterface<fixture::WindowLook> {};

TEST_P(LanguageWindowLooks, KeysSearchAndCancelFromTheMenu) {
  const fixture::WindowLook& look = GetParam();
  run([&](ScriptedFrame& host) {
    UiDriver driver;
    host.on_ui([&] {
      app_.settings = {};
      app_.settings.language_asked = true;
      app_.settings.language = look.language;
      app_.dirty = false;
      app_.slots->language_chooser = true;
    });
    const std::string title = host.tr("Language");
    const auto w = driver.wait_for_window(title);
    ASSERT_TRUE(w);
    ASSERT_TRUE(selected(driver, *w, label(host, look.language)));
    const auto system = driver.wait_for_node(*w, NodeRole::list_option, label(host, std::nullopt));
    ASSERT_TRUE(system);
    EXPECT_EQ(system->position, 1U);
    EXPECT_EQ(system->set_size, 20U);
    // The scroll bar takes the list's right edge.
    const auto nodes = driver.nodes(*w);
    EXPECT_TRUE(std::ranges::any_of(nodes, [](const UiNode& n) { return n.role == NodeRole::scroll_bar; }));
    ASSERT_TRUE(shot(driver, *w, look.file_name("language-menu")));

    // Ctrl+End: the last row, the list scrolled to it; Ctrl+Home, Down and Page Down.
    ASSERT_TRUE(driver.send_key(*w, "Ctrl+End"));
    ASSERT_TRUE(selected(driver, *w, label(host, "uk")));
    ASSERT_TRUE(driver.send_key(*w, "Ctrl+Home"));
    ASSERT_TRUE(selected(driver, *w, label(host, std::nullopt)));
    ASSERT_TRUE(driver.send_key(*w, "PageDown"));
    ASSERT_TRUE(selected(driver, *w, label(host, "ko"))) << "row 13, the last one in view";
    // A row pressed through its node is selected.
    ASSERT_TRUE(fixture::press_node(driver, *w, NodeRole::list_option, label(host, "fr")));
    ASSERT_TRUE(selected(driver, *w, label(host, "fr")));

    // Nothing matches: the note, OK disabled, Enter does nothing.
    ASSERT_TRUE(driver.type_text(*w, "zzz"));
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::text, host.tr("No language matches.")));
    const auto ok = driver.wait_for_node(*w, NodeRole::button, host.tr("OK"), [](const UiNode& n) { return !n.enabled; });
    ASSERT_TRUE(ok);
    ASSERT_TRUE(shot(driver, *w, look.file_name("language-none")));
    ASSERT_TRUE(driver.send_key(*w, "Return"));
    ASSERT_TRUE(driver.send_key(*w, "Escape"));
    ASSERT_TRUE(fixture::window_gone(driver, title));
    host.on_ui([&] {
      EXPECT_EQ(app_.settings.language, std::optional<std::string>(look.language));
      EXPECT_FALSE(app_.dirty) << "Cancel changes nothing";
      EXPECT_FALSE(app_.slots->language_window);
    });
  }, look);
}

INSTANTIATE_TEST_SUITE_P(Looks, LanguageWindowLooks, testing::ValuesIn(fixture::looks({"en", "ar", "ja"})),
                         fixture::look_name);

}  // namespace
