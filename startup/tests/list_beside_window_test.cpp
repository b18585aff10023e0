// The list loaded beside the window's start gives what the load on the UI thread gave: the same
// items (repaired), settings, queues, columns and next id, the same handling of a damaged,
// unreadable, empty or missing file; and the window opens on the settings that load keeps.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "startup/list_beside_window.h"
#include "engine/files/state.h"
#include "settings/keychain.h"
#include "store/list_json.h"
#include "store/store_file.h"
#include "testing/temp_folder.h"

namespace fs = std::filesystem;

namespace {

void write_text(const fs::path& path, std::string_view text) { std::ofstream(path, std::ios::binary) << text; }

store::Item item_in(const fs::path& folder, std::uint64_t id, store::DownloadStatus status) {
  store::Item item;
  item.id = id;
  item.url = *url::Url::parse("http://127.0.0.1:9/file-" + std::to_string(id) + ".bin");
  item.file_name = "file-" + std::to_string(id) + ".bin";
  item.dest = folder / item.file_name;
  item.size = 1000;
  item.downloaded = 7;
  item.status = status;
  return item;
}

// A list of three downloads (one was running, one has a state file with 400 bytes in) whose window
// sits at `x`.
std::string list_text(const fs::path& folder, std::int32_t x, std::uint64_t next_id) {
  store::ListFile list;
  list.version = store::kListVersion;
  list.next_id = next_id;
  list.settings = settings::default_settings();
  list.settings.window = settings::WindowPlacement{.x = x, .y = 40, .width = 900, .height = 500};
  list.settings.window_maximized = x % 2 == 1;
  list.settings.interface_size = x > 100 ? 150 : 100;
  list.settings.language = x > 100 ? "de" : "ja";
  list.settings.theme = x > 100 ? "dark" : "light";
  list.items = {item_in(folder, 1, store::DownloadStatus::downloading), item_in(folder, 2, store::DownloadStatus::stopped),
                item_in(folder, 3, store::DownloadStatus::complete)};
  return store::write_list_file(list);
}

void write_state(const fs::path& folder) {
  state::ResumeState s;
  s.url = *url::Url::parse("http://127.0.0.1:9/file-2.bin");
  s.final_url = s.url;
  s.dest = folder / "file-2.bin";
  s.size = 1000;
  s.segments = {{0, 400, 1000}};
  ASSERT_TRUE(state::write_fields(s, state::state_file_path(s.dest)).has_value());
}

// What the window's opening takes from the settings.
struct WindowFacts {
  std::optional<settings::WindowPlacement> window;
  bool maximized;
  std::uint16_t interface_size;
  std::optional<settings::Api> renderer;
  std::optional<std::string> language;
  bool dark_mode_support;
  bool operator==(const WindowFacts&) const = default;
};
WindowFacts facts(const settings::Settings& s) {
  return {s.window, s.window_maximized, s.interface_size, s.renderer, s.language, s.dark_mode_support};
}

struct Case {
  const char* name;
  // Writes the data folder's list file and backups.
  std::function<void(const fs::path& folder, const fs::path& list)> make;
  // The settings read ahead for the window may not be those the load keeps (the file's items do
  // not read, so the load takes a backup instead); the window is moved then (place_main_window).
  bool read_ahead_may_differ = false;
};

class ListBesideWindowTest : public ::testing::TestWithParam<Case> {
 protected:
  static void SetUpTestSuite() {
    secrets::set_shared_keychain(std::make_shared<secrets::Keychain>(
        nullptr, secrets::KeychainConfig{.service = "Zaro-test-", .tag = "00000000", .enabled = false}));
  }
  // A data folder made by the case.
  fs::path folder(const std::string& name) {
    const fs::path made = root_.path() / name;
    fs::create_directories(made);
    GetParam().make(made, made / "downloads.json");
    write_state(made);
    return made;
  }
  fixture::TempFolder root_{"zd-list-beside-window", fixture::kPrivateFolder};
};

const Case kCases[] = {
    {"a good list", [](const fs::path& f, const fs::path& list) { write_text(list, list_text(f, 120, 9)); }},
    {"a list cut short, its backup read",
     [](const fs::path& f, const fs::path& list) {
       write_text(store::backup_path(list, "json.bak"), list_text(f, 31, 7));
       write_text(list, list_text(f, 120, 9).substr(0, 300));
     }},
    {"an item that does not read, its backup read",
     [](const fs::path& f, const fs::path& list) {
       write_text(store::backup_path(list, "json.bak"), list_text(f, 31, 7));
       std::string text = list_text(f, 120, 9);
       text.replace(text.find("\"id\": 1"), 7, "\"id\": \"one\"");
       write_text(list, text);
     },
     true},
    {"a list cut short, its backup too, the older backup read",
     [](const fs::path& f, const fs::path& list) {
       write_text(store::backup_path(list, "json.1.bak"), list_text(f, 31, 7));
       write_text(store::backup_path(list, "json.bak"), list_text(f, 77, 8).substr(0, 200));
       write_text(list, list_text(f, 120, 9).substr(0, 300));
     }},
    {"an empty file, no backup", [](const fs::path&, const fs::path& list) { write_text(list, ""); }},
    {"no file", [](const fs::path&, const fs::path&) {}},
    {"a folder in the file's place, its backup read",
     [](const fs::path& f, const fs::path& list) {
       write_text(store::backup_path(list, "json.1.bak"), list_text(f, 55, 8));
       fs::create_directory(list);
     }},
};

TEST_P(ListBesideWindowTest, GivesWhatTheLoadGaveAndTheWindowItsSettings) {
  const fs::path before_folder = folder("before");
  const fs::path after_folder = folder("after");
  const store::LoadedList before = store::load_downloads_from(before_folder / "downloads.json");

  startup::ListBesideWindow beside(after_folder / "downloads.json");
  const WindowFacts read_ahead = facts(beside.window_settings());
  app::AppStart after = beside.take();

  ASSERT_EQ(after.entries.size(), before.items.size());
  for (std::size_t i = 0; i < before.items.size(); ++i) {
    // The same list in another folder: only the paths differ.
    store::Item item = after.entries[i].item;
    item.dest = before_folder / item.dest.filename();
    EXPECT_EQ(item, before.items[i]) << "item " << i;
  }
  EXPECT_EQ(after.settings, before.settings);
  EXPECT_EQ(after.queues, before.queues);
  EXPECT_EQ(after.columns, before.columns);
  EXPECT_EQ(after.next_id, before.next_id);
  // What the window tells about a damaged file: the same backup read, the file kept beside.
  ASSERT_EQ(after.list_recovery.has_value(), before.recovery.has_value());
  if (before.recovery) {
    EXPECT_EQ(after.list_recovery->backup, before.recovery->backup);
    EXPECT_EQ(after.list_recovery->set_aside.empty(), before.recovery->set_aside.empty());
  }
  if (!GetParam().read_ahead_may_differ) EXPECT_EQ(read_ahead, facts(before.settings));
  // A damaged file is set aside, an unreadable one kept from being overwritten, as before.
  const auto names = [](const fs::path& f) {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(f)) {
      std::string name = entry.path().filename().string();
      if (const auto at = name.find(".corrupt-"); at != std::string::npos) name = name.substr(0, at) + ".corrupt-*";
      out.push_back(name + (entry.is_directory() ? "/" : ""));
    }
    std::ranges::sort(out);
    return out;
  };
  EXPECT_EQ(names(after_folder), names(before_folder));
  EXPECT_EQ(store::is_unreadable(after_folder / "downloads.json"), store::is_unreadable(before_folder / "downloads.json"));
}

INSTANTIATE_TEST_SUITE_P(Lists, ListBesideWindowTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (const char c : std::string_view(info.param.name))
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           return name;
                         });

// The App is made of repaired downloads only: the one that was running is stopped, the one with a
// state file takes its progress, whenever the App takes the list.
TEST(ListBesideWindow, TheItemsAreRepairedBeforeTheAppTakesThem) {
  const fixture::TempFolder root("zd-list-repaired", fixture::kPrivateFolder);
  const fs::path list = root.path() / "downloads.json";
  write_text(list, list_text(root.path(), 120, 9));
  write_state(root.path());
  startup::ListBesideWindow beside(list);
  const app::AppStart start = beside.take();
  ASSERT_EQ(start.entries.size(), 3U);
  EXPECT_EQ(start.entries[0].item.status, store::DownloadStatus::stopped);
  EXPECT_EQ(start.entries[1].item.downloaded, 400U);
  EXPECT_EQ(start.entries[2].item.status, store::DownloadStatus::complete);
}

}  // namespace
