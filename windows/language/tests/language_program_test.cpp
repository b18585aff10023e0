// The real program on a private X server: at the first start the language chooser opens by
// itself and offers every shipped language by its own name; searching for English in capitals
// keeps its row, OK accepts it, and the list file the program saves says the question was asked
// and the program follows the system's language. On a Russian or Turkish desktop the system's
// language, preselected, stands below the first rows: the list opens scrolled to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "texts/ui_language.h"
#include "testing/child_process.h"
#include "testing/shipped_languages.h"
#include "testing/ui_driver.h"
#include "testing/program_test.h"
#include "testing/program_window.h"
#include "testing/window_test.h"
#include "ui/tests/x_window_test.h"

namespace {

using namespace fixture::program_names;

class LanguageProgram : public fixture::ProgramTest {
 protected:
  LanguageProgram() : ProgramTest("language-program", ZD_PROGRAM) {}
  // Starts the program at its first start in English; the chooser it opens.
  std::optional<UiWindow> start_first_time() {
    write_list({{"language_asked", false}, {"show_start_dialog", false}});
    auto w = start({"LANGUAGE=en"}, {}, "Choose a language");
    return w;
  }
};

TEST_F(LanguageProgram, EveryShippedLanguageIsOfferedByItsOwnName) {
  const auto w = start_first_time();
  ASSERT_TRUE(w);
  UiDriver& driver = this->driver();
  ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::list_option, "\u2068English\u2069", [](const UiNode&) { return true; }));
  std::vector<std::string> offered;
  for (const UiNode& n : driver.nodes(*w))
    if (n.role == NodeRole::list_option) offered.push_back(n.name);
  const std::vector<std::string> tags = fixture::shipped_catalogue_tags(ZD_SOURCE_DIR);
  EXPECT_EQ(offered.size(), tags.size() + 1) << "English and each shipped language";
  for (const std::string& tag : tags) {
    SCOPED_TRACE(tag);
    const i18n::UiLanguage* entry = i18n::find_language_entry(tag);
    ASSERT_NE(entry, nullptr) << "a shipped catalogue the language table does not know";
    // "⁨Deutsch⁩, ⁦German⁩": the own name first, then the English name
    const std::string own = "\u2068" + std::string(entry->native_name) + "\u2069";
    EXPECT_TRUE(std::ranges::any_of(offered, [&](const std::string& name) { return name.starts_with(own); }))
        << "no row named " << own;
  }
}

TEST_F(LanguageProgram, TheFirstStartAsksAndTheAnswerIsSaved) {
  const auto w = start_first_time();
  ASSERT_TRUE(w);
  UiDriver& driver = this->driver();
  ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::edit, "Search", [](const UiNode& n) { return n.focused; }));
  ASSERT_TRUE(driver.type_text(*w, " ENGL "));
  ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::list_option, "\u2068English\u2069", [](const UiNode& n) {
    return n.selected == true;
  })) << log();
  ASSERT_TRUE(driver.send_key(*w, "Return"));
  const auto saved = [&] {
    const Json stored = saved_list();
    return !stored.is_discarded() && stored["settings"].value("language_asked", false);
  };
  EXPECT_TRUE(wait_until(saved, 30s)) << log();
  const Json stored = saved_list();
  EXPECT_TRUE(stored["settings"]["language"].is_null()) << "accepting the system's language follows it";
}

TEST_F(LanguageProgram, ThePreselectedSystemLanguageIsInView) {
  for (const auto& [code, locale] : {std::pair{"ru", "ru_RU.UTF-8"}, std::pair{"tr", "tr_TR.UTF-8"}}) {
    SCOPED_TRACE(code);
    write_list({{"language_asked", false}, {"show_start_dialog", false}});
    const intl::Catalogue& catalogue = i18n::catalogue();
    const std::string title(catalogue.translate(catalogue.find_language(code).index, "Choose a language"));
    const auto w = start({std::string("LANG=") + locale, "LANGUAGE=", "LC_ALL=", "LC_MESSAGES="}, {}, title);
    ASSERT_TRUE(w) << log();
    UiDriver& driver = this->driver();
    const std::string own = "\u2068" + std::string(i18n::find_language_entry(code)->native_name) + "\u2069";
    std::optional<UiNode> list, row;
    ASSERT_TRUE(wait_until([&] {
      for (const UiNode& n : driver.nodes(*w)) {
        if (n.author_id == "language-list") list = n;
        if (n.role == NodeRole::list_option && n.selected == true) row = n;
      }
      return list && row;
    })) << log();
    EXPECT_TRUE(row->name.starts_with(own)) << row->name;
    EXPECT_GT(row->position, 13u) << "a row the list shows at its top: no test of the scroll";
    EXPECT_GE(row->rect.y, list->rect.y) << "the selected row is above the list's view";
    EXPECT_LE(row->rect.y + row->rect.height, list->rect.y + list->rect.height) << "the selected row is below the list's view";
    ASSERT_TRUE(screenshot(*w, fs::path(ZD_LANGUAGE_ARTEFACTS) / fmt::format("chooser-first-start-{}.png", code)));
    stop();
  }
}

}  // namespace
