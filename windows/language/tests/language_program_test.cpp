// The real program on a private X server: at the first start the language chooser opens by
// itself and offers every shipped language by its own name; searching for English in capitals
// keeps its row, OK accepts it, and the list file the program saves says the question was asked
// and the program follows the system's language.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "texts/ui_language.h"
#include "testing/child_process.h"
#include "testing/shipped_languages.h"
#include "testing/ui_driver.h"
#include "ui/tests/x_window_test.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using fixture::UiDriver;
using fixture::UiNode;
using fixture::UiWindow;
using widgets::NodeRole;
using Json = nlohmann::json;

template <class F>
bool wait_until(F done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

class LanguageProgram : public zdtest::XWindowTest<> {
 protected:
  LanguageProgram() : XWindowTest("language-program", false) {}
  void TearDown() override {
    fixture::stop_child(pid_, 10s);
    XWindowTest::TearDown();
  }
  std::string log() { return fixture::read_text_file(dir_ / "program.log"); }
  // Starts the program at its first start in English; the chooser it opens.
  std::optional<UiWindow> start_first_time() {
    const fs::path home = dir_ / "home";
    fs::create_directories(home);
    const Json list{{"version", 3}, {"next_id", 1}, {"items", Json::array()}, {"settings", {{"show_start_dialog", false}}}};
    fixture::write_text_file(dir_ / "downloads.json", list.dump());
    pid_ = fixture::spawn_child({"/usr/bin/env", "HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / ".config").string(),
                                 "LANGUAGE=en", "VORQ_TEST_DRIVER=1", ZD_PROGRAM},
                                dir_ / "program.log", "");
    auto connected = UiDriver::connect(dir_ / "test-driver.sock");
    if (!connected) {
      ADD_FAILURE() << connected.error() << "\n" << log();
      return std::nullopt;
    }
    driver_.emplace(std::move(*connected));
    auto w = driver_->wait_for_window("Choose a language");
    if (!w) ADD_FAILURE() << "no language chooser\n" << log();
    return w;
  }
  pid_t pid_ = -1;
  std::optional<UiDriver> driver_;
};

TEST_F(LanguageProgram, EveryShippedLanguageIsOfferedByItsOwnName) {
  const auto w = start_first_time();
  ASSERT_TRUE(w);
  UiDriver& driver = *driver_;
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
  UiDriver& driver = *driver_;
  ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::edit, "Search", [](const UiNode& n) { return n.focused; }));
  ASSERT_TRUE(driver.type_text(*w, " ENGL "));
  ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::list_option, "\u2068English\u2069", [](const UiNode& n) {
    return n.selected == true;
  })) << log();
  ASSERT_TRUE(driver.send_key(*w, "Return"));
  const auto saved = [&] {
    const Json stored = Json::parse(fixture::read_text_file(dir_ / "downloads.json"), nullptr, false);
    return !stored.is_discarded() && stored["settings"].value("language_asked", false);
  };
  EXPECT_TRUE(wait_until(saved, 30s)) << log();
  const Json stored = Json::parse(fixture::read_text_file(dir_ / "downloads.json"), nullptr, false);
  EXPECT_TRUE(stored["settings"]["language"].is_null()) << "accepting the system's language follows it";
}

}  // namespace
