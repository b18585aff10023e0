// downloads.json on disk: first start, recovery from damaged and unreadable files, the backup
// rotation, real faults (full and read-only file systems, SIGKILL during saves), the saver's
// hand-over, and the repairs and upgrades made while loading.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <span>
#include <thread>

#include "settings/secrets.h"
#include "engine/files/state.h"
#include "ipc/capture_rules.h"
#include "ipc/safe_save.h"
#include "store/list_json.h"
#include "store/saver.h"
#include "store/store_file.h"
#include "store/tests/store_test_env.h"

namespace fs = std::filesystem;

namespace {

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_text(const fs::path& path, std::string_view text) { std::ofstream(path, std::ios::binary) << text; }

std::vector<store::RowRef> rows_of(const std::vector<store::Item>& items) {
  std::vector<store::RowRef> rows;
  for (const auto& item : items) rows.push_back({&item, false});
  return rows;
}

std::string encode(const fs::path& path, const store::ListFile& list) {
  auto text = store::encode_store(path, list.next_id, rows_of(list.items), list.columns, list.settings, list.queues);
  EXPECT_TRUE(text.has_value());
  return text.value_or("");
}

// Saves `list` with `next_id` as its version mark.
std::expected<void, store::SaveError> save_version(const fs::path& path, std::uint64_t version) {
  store::ListFile list = zdtest::sample_list();
  list.next_id = zdtest::kVersionBase + version;
  auto text = store::encode_store(path, list.next_id, rows_of(list.items), list.columns, list.settings, list.queues);
  if (!text) return std::unexpected(text.error());
  return store::write_downloads(path, *text);
}

std::uint64_t version_in(const fs::path& file) {
  const secrets::KeepStoredForm keep;
  auto list = store::read_list_file(read_text(file));
  return list ? list->next_id - zdtest::kVersionBase : 0;
}

void age(const fs::path& file, std::chrono::seconds by) {
  fs::last_write_time(file, fs::file_time_type::clock::now() - by);
}

// A private mount namespace for this test process, so mounts vanish with it.
bool private_mounts() {
  static const bool ok = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  return ok;
}

}  // namespace

TEST(StoreFile, FirstStartGivesDefaultsAndFirstSaveMakesTheFile) {
  const auto folder = zdtest::fresh_folder("first") / "data" / "nested";
  const auto path = folder / "downloads.json";
  const store::LoadedList loaded = store::load_downloads_from(path);
  EXPECT_TRUE(loaded.items.empty());
  EXPECT_EQ(loaded.next_id, 1u);
  EXPECT_EQ(loaded.columns, std::nullopt);
  EXPECT_FALSE(fs::exists(folder));

  ASSERT_TRUE(save_version(path, 2).has_value());
  EXPECT_EQ(version_in(path), 2u);
  EXPECT_FALSE(fs::exists(store::backup_path(path, "json.bak")));
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(store::load_downloads_from(std::nullopt).next_id, 1u);
}

// A damaged list is set aside and the newest good backup loads. So is something other than a list
// in the file's place, which is never read: a link to /dev/zero would be read until the memory runs
// out, a FIFO's open would wait for a writer for ever, and a file beyond any list's size is no list.
TEST(StoreFile, DamagedFileIsSetAsideAndTheNewestGoodBackupLoads) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::optional<std::string> content;  // of the file set aside, when it is one to read
  };
  const auto text = [](std::string content) {
    return Case{.name = "", .make = [content](const fs::path& path) { write_text(path, content); }, .content = content};
  };
  const auto named = [](const char* name, Case c) {
    c.name = name;
    return c;
  };
  const Case cases[] = {
      named("empty object", text("{}")),
      named("garbage after the value", text(R"({"next_id": 1, "items": []} trailing)")),
      named("cut short", text(R"({"next_id": 1, "items": [)")),
      named("one bad item", text(R"({"next_id": 1, "items": [{"id": 1}]})")),
      {"a link to /dev/zero", [](const fs::path& path) { fs::create_symlink("/dev/zero", path); }, std::nullopt},
      {"a FIFO", [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, std::nullopt},
      {"a file larger than any list",
       [](const fs::path& path) {
         write_text(path, "{");
         fs::resize_file(path, (std::uint64_t{1} << 30) + 1);  // sparse: nothing is written
       },
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto folder = zdtest::fresh_folder("damaged");
    const auto path = folder / "downloads.json";
    ASSERT_TRUE(save_version(path, 5).has_value());
    ASSERT_TRUE(save_version(path, 6).has_value());  // .bak now holds 5
    fs::remove(path);
    c.make(path);

    // Read on a thread of its own, so a read that waits or runs on fails here instead of hanging.
    auto read = std::async(std::launch::async, [&] {
      const auto start_settings = store::read_start_settings(path);
      return std::pair{start_settings.has_value(), store::load_downloads_from(path)};
    });
    if (read.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << "the read did not end";
      // Lets a FIFO's open go on, so the thread can end.
      const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) ::close(writer);
      read.wait();
      continue;
    }
    const auto [had_settings, loaded] = read.get();
    EXPECT_TRUE(had_settings);
    EXPECT_EQ(loaded.next_id, zdtest::kVersionBase + 5);
    EXPECT_EQ(loaded.items.size(), zdtest::sample_list().items.size());
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
    int set_aside = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("downloads.json.corrupt-") && name.ends_with(".bak")) {
        ++set_aside;
        if (c.content) EXPECT_EQ(read_text(entry.path()), *c.content);
      }
    }
    EXPECT_EQ(set_aside, 1);
    ASSERT_TRUE(loaded.recovery.has_value());
    EXPECT_EQ(loaded.recovery->backup, "downloads.json.bak");
    EXPECT_EQ(loaded.recovery->set_aside.parent_path(), folder);
    EXPECT_FALSE(store::is_unreadable(path));
    // The next save writes downloads.json and leaves the damaged text out of the backups.
    ASSERT_TRUE(save_version(path, 7).has_value());
    EXPECT_EQ(version_in(path), 7u);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
    EXPECT_EQ(version_in(store::backup_path(path, "json.bak")), 5u);
  }
}

// A damaged list read from a backup passes over the damaged backups newer than that one. Each one
// with bytes in it is set aside, so the saves that refresh the backups from the list in use never
// write over it; the load tells which copy it used. A list that reads, or none at all, tells nothing.
TEST(StoreFile, DamagedBackupsPassedOverAreKeptAndTheLoadTellsWhatItUsed) {
  constexpr std::string_view kCut = R"({"next_id": 9, "items": [{"id": 1, "url": "http://h/a")";
  struct Case {
    const char* name;
    std::optional<std::string> main, bak, one, two;  // the texts written; none: no file
    bool told;
    std::string used;  // the backup named; empty: none
    std::vector<std::string> kept;  // the backups set aside, by their old extensions
  };
  const std::string good = "good";
  const Case cases[] = {
      {"the list reads", good, good, std::nullopt, std::nullopt, false, "", {}},
      {"no list, a backup", std::nullopt, good, std::nullopt, std::nullopt, false, "", {}},
      {"damaged list, good .bak", std::string(kCut), good, good, std::nullopt, true, "downloads.json.bak", {}},
      {"empty list, cut .bak, good .1.bak", "", std::string(kCut), good, good, true, "downloads.json.1.bak", {"json.bak"}},
      {"every copy damaged", "x", std::string(kCut), "garbage", "", true, "", {"json.1.bak", "json.bak"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto folder = zdtest::fresh_folder("damaged-backups");
    const auto path = folder / "downloads.json";
    ASSERT_TRUE(save_version(path, 3).has_value());
    const std::string list_text = read_text(path);
    fs::remove(path);
    const auto put = [&](const fs::path& file, const std::optional<std::string>& text) {
      if (text) write_text(file, *text == good ? list_text : *text);
    };
    put(path, c.main);
    put(store::backup_path(path, "json.bak"), c.bak);
    put(store::backup_path(path, "json.1.bak"), c.one);
    put(store::backup_path(path, "json.2.bak"), c.two);
    for (const auto& entry : fs::directory_iterator(folder)) age(entry.path(), std::chrono::hours(1));

    const store::LoadedList loaded = store::load_downloads_from(path);
    EXPECT_EQ(loaded.recovery.has_value(), c.told);
    if (loaded.recovery) {
      EXPECT_EQ(loaded.recovery->backup, c.used);
    }
    EXPECT_EQ(loaded.items.empty(), c.told && c.used.empty());
    // Two saves: the backups are refreshed from the list in use.
    ASSERT_TRUE(save_version(path, 4).has_value());
    ASSERT_TRUE(save_version(path, 5).has_value());
    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      const auto at = name.find(".corrupt-");
      if (at == std::string::npos || name.starts_with("downloads.json.corrupt-")) continue;
      const std::string extension = name.substr(std::string_view("downloads.").size(), at - std::string_view("downloads.").size());
      kept.push_back(extension);
      const auto& text = extension == "json.bak" ? c.bak : c.one;
      EXPECT_EQ(read_text(entry.path()), *text);
    }
    std::ranges::sort(kept);
    EXPECT_EQ(kept, c.kept);
  }
}

// Starts that each find the list damaged again, one right after the other (a list some other tool
// keeps writing wrong): every copy set aside keeps a name of its own, the first in a second the
// plain one, and none of them, nor a file already there under such a name, is written over. The
// damaged backups passed over are kept the same way.
TEST(StoreFile, DamagedListsSetAsideInTheSameSecondAreAllKept) {
  const auto folder = zdtest::fresh_folder("set-aside-thrice");
  const auto path = folder / "downloads.json";
  const std::vector<std::string> lists{"{ first", "{ second", "{ third"};
  const std::vector<std::string> backups{"[ bak one", "[ bak two", "[ bak three"};
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch()).count();
  // A copy of an earlier run under the name this second's first copy would take.
  const auto earlier = store::backup_path(path, "json.corrupt-" + std::to_string(now) + ".bak");
  write_text(earlier, "from before");
  for (std::size_t i = 0; i < lists.size(); ++i) {
    write_text(path, lists[i]);
    write_text(store::backup_path(path, "json.bak"), backups[i]);
    const store::LoadedList loaded = store::load_downloads_from(path);
    ASSERT_TRUE(loaded.recovery.has_value());
    EXPECT_EQ(read_text(loaded.recovery->set_aside), lists[i]);
    EXPECT_FALSE(store::is_unreadable(path));
  }
  std::multiset<std::string> set_aside, backups_kept;
  constexpr std::string_view kAside = "downloads.json.corrupt-";
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (!name.ends_with(".bak") || entry.path() == earlier) continue;
    if (name.starts_with(kAside)) {
      set_aside.insert(read_text(entry.path()));
      // A numbered name only once the second's plain one is taken.
      if (const auto dash = name.find('-', kAside.size()); dash != std::string::npos) {
        EXPECT_TRUE(fs::exists(folder / (name.substr(0, dash) + ".bak"))) << name;
      }
    } else if (name.starts_with("downloads.json.bak.corrupt-")) {
      backups_kept.insert(read_text(entry.path()));
    }
  }
  EXPECT_EQ(set_aside, std::multiset<std::string>(lists.begin(), lists.end()));
  EXPECT_EQ(backups_kept, std::multiset<std::string>(backups.begin(), backups.end()));
  EXPECT_EQ(read_text(earlier), "from before");
}

TEST(StoreFile, ByteOrderMarkLoads) {
  const auto path = zdtest::fresh_folder("bom") / "downloads.json";
  write_text(path, "\xEF\xBB\xBF" + encode(path, zdtest::sample_list()));
  EXPECT_EQ(store::load_downloads_from(path).next_id, 9u);
  EXPECT_TRUE(fs::exists(path));
}

TEST(StoreFile, BackupRotation) {
  const auto path = zdtest::fresh_folder("rotation") / "downloads.json";
  const auto bak = store::backup_path(path, "json.bak");
  const auto one = store::backup_path(path, "json.1.bak");
  const auto two = store::backup_path(path, "json.2.bak");

  ASSERT_TRUE(save_version(path, 1).has_value());
  ASSERT_TRUE(save_version(path, 2).has_value());
  EXPECT_EQ(version_in(bak), 1u);
  EXPECT_EQ(version_in(one), 1u);  // there was none: made at once
  EXPECT_FALSE(fs::exists(two));

  // Younger than 600 s: left alone.
  ASSERT_TRUE(save_version(path, 3).has_value());
  EXPECT_EQ(version_in(bak), 2u);
  EXPECT_EQ(version_in(one), 1u);

  // Old but byte-identical to the file being replaced: left alone.
  const std::string current = read_text(path);
  write_text(one, current);
  age(one, std::chrono::seconds(600));
  const auto stamp = fs::last_write_time(one);
  ASSERT_TRUE(save_version(path, 3).has_value());
  EXPECT_EQ(fs::last_write_time(one), stamp);
  EXPECT_FALSE(fs::exists(two));

  // Old and different: rotated.
  write_text(one, encode(path, [] {
               auto l = zdtest::sample_list();
               l.next_id = zdtest::kVersionBase + 1;
               return l;
             }()));
  age(one, std::chrono::seconds(601));
  ASSERT_TRUE(save_version(path, 4).has_value());
  EXPECT_EQ(version_in(two), 1u);
  EXPECT_EQ(version_in(one), 3u);
  EXPECT_EQ(version_in(bak), 3u);

  // A modification time in the future counts as stale.
  fs::last_write_time(one, fs::file_time_type::clock::now() + std::chrono::hours(1));
  ASSERT_TRUE(save_version(path, 5).has_value());
  EXPECT_EQ(version_in(one), 4u);
  EXPECT_EQ(version_in(two), 3u);

  // Secrets stay sealed in every backup.
  for (const auto& file : {path, bak, one, two}) {
    EXPECT_EQ(read_text(file).find("hunter2"), std::string::npos) << file;
  }
  // read_saved_settings falls back to a backup and opens the secrets.
  write_text(path, "not json");
  auto saved = store::read_saved_settings_from(path);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->site_logins.at(0).password, "hunter2");
  EXPECT_TRUE(fs::exists(path));  // touched nothing
}

// No list file, or a folder in its place, and no backup: no settings, and nothing is made.
TEST(StoreFile, SettingsAloneFromNoFileOrAFolderAreAbsent) {
  const auto folder = zdtest::fresh_folder("settings-absent");
  EXPECT_FALSE(store::read_saved_settings_from(folder / "downloads.json").has_value());
  fs::create_directories(folder / "downloads.json");
  EXPECT_FALSE(store::read_saved_settings_from(folder / "downloads.json").has_value());
  write_text(store::backup_path(folder / "downloads.json", "json.1.bak"), R"({"settings": {"theme": "dark"}})");
  const auto backup = store::read_saved_settings_from(folder / "downloads.json");
  ASSERT_TRUE(backup.has_value());
  EXPECT_EQ(backup->theme, "dark");
}

// The settings read from a long file's end for the window are those the whole file gives, in the
// file's own layout and in one line, with "settings" also standing as a text after them, without
// settings, and from the backup when the file is cut short.
TEST(StoreFile, StartSettingsFromTheEndOfALongFileAreTheWholeFilesSettings) {
  store::ListFile list = zdtest::sample_list();
  list.settings.theme = "dark";
  list.settings.window = settings::WindowPlacement{.x = 12, .y = 34, .width = 900, .height = 500};
  list.settings.interface_size = 150;
  // Past the part of the file read from its end.
  while (list.items.size() < 6000) list.items.push_back(zdtest::sample_item(list.items.size() + 1));
  const auto folder = zdtest::fresh_folder("start-settings");
  const std::string pretty = encode(folder / "downloads.json", list);
  ASSERT_GT(pretty.size(), std::size_t{2} << 20);
  // The writer's layout without its line breaks and indents: as another program writes it.
  std::string one_line;
  for (std::size_t i = 0; i < pretty.size(); ++i) {
    if (pretty[i] == '\n') {
      while (i + 1 < pretty.size() && pretty[i + 1] == ' ') ++i;
      continue;
    }
    one_line += pretty[i];
  }
  std::string named_after = pretty;
  named_after.insert(named_after.rfind('}'), ", \"names\": [\"settings\", {\"settings\": 1}]");
  const auto settings_at = pretty.find("\n  \"settings\"");
  const auto columns_at = pretty.find("\n  \"columns\"");
  ASSERT_NE(settings_at, std::string::npos);
  std::string without = pretty.substr(0, columns_at - 1) + pretty.substr(pretty.find("\n  \"queues\"") - 1);
  const struct {
    const char* name;
    std::string text;
    std::string theme;  // the file's or its backup's
  } kCases[] = {
      {"the writer's layout", pretty, "dark"},
      {"one line", one_line, "dark"},
      {"the word as a text after them", named_after, "dark"},
      {"no settings", without, settings::default_settings().theme},
      {"cut short, the backup's", pretty.substr(0, pretty.size() / 2), "light"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto path = zdtest::fresh_folder("start-settings") / "downloads.json";
    write_text(path, c.text);
    write_text(store::backup_path(path, "json.bak"), R"({"next_id": 1, "items": [], "settings": {"theme": "light"}})");
    const secrets::KeepStoredForm keep;
    const auto quick = store::read_start_settings(path);
    ASSERT_TRUE(quick.has_value());
    EXPECT_EQ(quick->theme, c.theme);
    EXPECT_EQ(*quick, store::read_saved_settings_from(path).value());
  }
}

TEST(StoreFile, AFileChangedSinceTheLastWriteIsCheckedBeforeItBecomesTheBackup) {
  const auto path = zdtest::fresh_folder("changed-since") / "downloads.json";
  const auto bak = store::backup_path(path, "json.bak");
  ASSERT_TRUE(save_version(path, 1).has_value());
  ASSERT_TRUE(save_version(path, 2).has_value());
  EXPECT_EQ(version_in(bak), 1u);
  // Damaged by someone else after this process wrote it: not a backup.
  write_text(path, "{\"version\": 3, \"next_id\": ");
  ASSERT_TRUE(save_version(path, 3).has_value());
  EXPECT_EQ(version_in(bak), 1u);
  // The file this process wrote is.
  ASSERT_TRUE(save_version(path, 4).has_value());
  EXPECT_EQ(version_in(bak), 3u);
}

TEST(StoreFile, DirectoryInPlaceOfTheFileLoadsBackupsAndRefusesSaves) {
  const auto path = zdtest::fresh_folder("directory") / "downloads.json";
  ASSERT_TRUE(save_version(path, 3).has_value());
  ASSERT_TRUE(save_version(path, 4).has_value());
  fs::remove(path);
  fs::create_directory(path);
  write_text(path / "inside", "keep me");

  const store::LoadedList loaded = store::load_downloads_from(path);
  EXPECT_EQ(loaded.next_id, zdtest::kVersionBase + 3);
  EXPECT_TRUE(store::is_unreadable(path));
  auto refused = save_version(path, 5);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().text(), "the download list could not be read at start; not overwriting it");
  auto slot = store::start_saver();
  EXPECT_EQ(read_text(path / "inside"), "keep me");
  EXPECT_EQ(version_in(store::backup_path(path, "json.bak")), 3u);
}

TEST(StoreFile, FailedSetAsideMarksTheFileUnreadable) {
  // Without mounts: a folder in the way of every set-aside name of the next seconds (the plain
  // name and its hundred numbered ones each).
  {
    const auto folder = zdtest::fresh_folder("blocked-aside");
    const auto path = folder / "downloads.json";
    write_text(path, "{ damaged");
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count();
    for (auto s = now; s < now + 30; ++s) {
      for (int n = 1; n <= 100; ++n) {
        const std::string count = n == 1 ? std::string() : "-" + std::to_string(n);
        fs::create_directory(store::backup_path(path, "json.corrupt-" + std::to_string(s) + count + ".bak"));
      }
    }
    EXPECT_TRUE(store::load_downloads_from(path).items.empty());
    EXPECT_TRUE(store::is_unreadable(path));
    auto refused = save_version(path, 2);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, store::SaveError::Kind::unreadable_at_start);
    EXPECT_EQ(read_text(path), "{ damaged");
  }
  if (!private_mounts()) GTEST_SKIP() << "no private mount namespace here";
  const auto folder = zdtest::fresh_folder("readonly-aside");
  ASSERT_EQ(::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m"), 0);
  const auto path = folder / "downloads.json";
  write_text(path, "{ damaged");
  ASSERT_EQ(::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);

  const store::LoadedList loaded = store::load_downloads_from(path);
  EXPECT_TRUE(loaded.items.empty());
  EXPECT_TRUE(store::is_unreadable(path));
  ASSERT_EQ(::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT, nullptr), 0);  // writable again
  auto refused = save_version(path, 2);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, store::SaveError::Kind::unreadable_at_start);
  EXPECT_EQ(read_text(path), "{ damaged");
  ::umount(folder.c_str());
}

TEST(StoreFile, FullAndReadOnlyFileSystemsLeaveTheListWhole) {
  if (!private_mounts()) GTEST_SKIP() << "no private mount namespace here";
  const auto folder = zdtest::fresh_folder("full");
  ASSERT_EQ(::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k"), 0);
  const auto path = folder / "downloads.json";
  ASSERT_TRUE(save_version(path, 1).has_value());
  const std::string before = read_text(path);

  store::ListFile big = zdtest::sample_list();
  big.items[0].description.assign(200 * 1024, 'x');
  auto text = store::encode_store(path, 2, rows_of(big.items), big.columns, big.settings, big.queues);
  ASSERT_TRUE(text.has_value());
  auto full = store::write_downloads(path, *text);
  ASSERT_FALSE(full.has_value());
  EXPECT_EQ(full.error().io.code, std::error_code(ENOSPC, std::system_category())) << full.error().text();
  EXPECT_TRUE(full.error().text().starts_with("cannot save ")) << full.error().text();
  EXPECT_EQ(read_text(path), before);

  // The user hears of a failure once until a save succeeds again.
  store::SaveFailureNotices notices;
  const store::SaveResult failed = std::unexpected(full.error());
  EXPECT_EQ(notices.message_for(failed), "The download list could not be saved: " + full.error().text() +
                                             ". Changes are kept while Zaro runs.");
  EXPECT_EQ(notices.message_for(failed), std::nullopt);
  EXPECT_EQ(notices.message_for(store::SaveResult{}), std::nullopt);
  EXPECT_TRUE(notices.message_for(failed).has_value());

  ASSERT_EQ(::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  auto read_only = save_version(path, 3);
  ASSERT_FALSE(read_only.has_value());
  EXPECT_EQ(read_only.error().io.code, std::error_code(EROFS, std::system_category())) << read_only.error().text();
  EXPECT_EQ(read_text(path), before);
  EXPECT_EQ(store::load_downloads_from(path).next_id, zdtest::kVersionBase + 1);
  ::umount(folder.c_str());
}

// The same faults staged through the save routine's file operations, for machines without mounts.
TEST(StoreFile, StagedWriteFaultsLeaveTheListWhole) {
  struct FailingOps : safe_save::SystemFileOps {
    int error = ENOSPC;
    bool fail_sync = true;
    std::error_code sync(int fd) override {
      if (fail_sync) return {error, std::system_category()};
      return SystemFileOps::sync(fd);
    }
    std::expected<int, std::error_code> create_new(const fs::path& p) override {
      if (!fail_sync) return std::unexpected(std::error_code(error, std::system_category()));
      return SystemFileOps::create_new(p);
    }
  };
  for (const bool at_sync : {true, false}) {
    for (const int error : {ENOSPC, EROFS, EIO}) {
      SCOPED_TRACE(std::to_string(error) + (at_sync ? " at sync" : " at create"));
      const auto path = zdtest::fresh_folder("staged") / "downloads.json";
      ASSERT_TRUE(save_version(path, 1).has_value());
      const std::string before = read_text(path);
      FailingOps ops;
      ops.error = error;
      ops.fail_sync = at_sync;
      auto r = store::write_downloads(path, encode(path, zdtest::sample_list()), ops);
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error().io.code.value(), error);
      EXPECT_EQ(read_text(path), before);
      for (const auto& entry : fs::directory_iterator(path.parent_path())) {
        EXPECT_FALSE(entry.path().filename().string().ends_with(".zaro_tmp")) << entry.path();
      }
    }
  }
}

// A saver killed at any moment leaves the file or a backup with the last or the one before.
TEST(StoreFile, SaverKilledAtRandomMomentsKeepsTheList) {
  std::mt19937 random(20261217);
  // A kill loses nothing that reached the page cache, so a memory file system tests the same
  // thing without waiting for the disk's flushes.
  const auto base = zdtest::fresh_folder("kill");
  const bool in_memory = private_mounts() && ::mount("tmpfs", base.c_str(), "tmpfs", 0, "size=16m") == 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const auto path = base / std::to_string(round) / "downloads.json";
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(out[0]);
      ::_exit(zdtest::run_save_loop(path.c_str(), out[1]));
    }
    ::close(out[1]);

    // Let one or two saves finish, then kill at a random moment within about the next two.
    const auto started = std::chrono::steady_clock::now();
    const int wait_for = std::uniform_int_distribution<int>(1, 2)(random);
    std::string seen;
    std::uint64_t finished = 0;
    char buffer[256];
    while (finished < static_cast<std::uint64_t>(wait_for)) {
      const ssize_t n = ::read(out[0], buffer, sizeof buffer);
      ASSERT_GT(n, 0);
      seen.append(buffer, static_cast<std::size_t>(n));
      finished = static_cast<std::uint64_t>(std::count(seen.begin(), seen.end(), '\n'));
    }
    const auto per_save = (std::chrono::steady_clock::now() - started) / static_cast<int>(finished);
    const auto delay = std::chrono::duration_cast<std::chrono::microseconds>(per_save * 2).count();
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<long>(0, delay)(random)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) seen.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    finished = static_cast<std::uint64_t>(std::count(seen.begin(), seen.end(), '\n'));

    const std::uint64_t loaded = store::load_downloads_from(path).next_id - zdtest::kVersionBase;
    EXPECT_TRUE(loaded == finished || loaded == finished + 1) << "loaded " << loaded << ", finished " << finished;
    EXPECT_EQ(store::load_downloads_from(path).items.size(), zdtest::sample_list().items.size());
    EXPECT_FALSE(store::is_unreadable(path));
  }
  if (in_memory) ::umount(base.c_str());
}

TEST(Saver, ManyHandOversDuringASlowWriteGiveOneMoreWriteWithTheNewestText) {
  std::mutex lock;
  std::condition_variable changed;
  bool first_started = false, release = false;
  std::vector<std::string> written;
  auto slot = store::start_saver([&](const fs::path&, const std::string& text) -> store::SaveResult {
    std::unique_lock guard(lock);
    written.push_back(text);
    if (written.size() == 1) {
      first_started = true;
      changed.notify_all();
      changed.wait(guard, [&] { return release; });
    }
    return {};
  });
  store::hand_over(*slot, "/x/downloads.json", "text 0");
  {
    std::unique_lock guard(lock);
    changed.wait(guard, [&] { return first_started; });
  }
  for (int i = 1; i <= 20; ++i) store::hand_over(*slot, "/x/downloads.json", "text " + std::to_string(i));
  {
    const std::lock_guard guard(lock);
    release = true;
  }
  changed.notify_all();
  store::wait_saver_idle(*slot);
  EXPECT_EQ(written, (std::vector<std::string>{"text 0", "text 20"}));
  auto result = store::take_result(*slot);
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(result->has_value());
  EXPECT_FALSE(store::take_result(*slot).has_value());  // collected once
}

// Where the list file goes, no list file there yet; empty when the data folder is not known.
fs::path without_list_file() {
  const auto path = store::downloads_path();
  EXPECT_TRUE(path.has_value());
  if (!path) return {};
  std::error_code ec;
  fs::remove(*path, ec);
  return *path;
}

TEST(Saver, TheListIsWrittenAsItWasWhenHandedOver) {
  const fs::path path = without_list_file();
  ASSERT_FALSE(path.empty());
  auto slot = store::start_saver();
  store::ListFile list = zdtest::sample_list();
  const store::ListFile handed = list;
  ASSERT_TRUE(store::request_save(*slot, list.next_id, rows_of(list.items), list.columns, list.settings, list.queues));
  // The caller goes on changing its list while the saver encodes and writes.
  for (auto& item : list.items) item.file_name = "changed";
  list.items.clear();
  store::wait_saver_idle(*slot);
  auto result = store::take_result(*slot);
  ASSERT_TRUE(result.has_value());
  ASSERT_TRUE(result->has_value()) << result->error().text();
  const auto loaded = store::load_downloads_from(path);
  EXPECT_EQ(loaded.items, handed.items);
  EXPECT_EQ(loaded.next_id, handed.next_id);
}

// Rows of a few hundred bytes, and rows long enough that the copy's spooled texts are read back in
// several blocks (the rows moved meanwhile read from elsewhere).
TEST(Saver, ACopyTakenInSlicesHoldsTheRowsAsTheyStandAtItsLastSlice) {
  for (const std::size_t description : {std::size_t{0}, std::size_t{20'000}}) {
    SCOPED_TRACE(description);
    const fs::path path = without_list_file();
    ASSERT_FALSE(path.empty());
    auto slot = store::start_saver();
    store::ListFile list = zdtest::sample_list();
    list.items.clear();
    for (std::uint64_t id = 1; id <= 300; ++id) {
      list.items.push_back(zdtest::sample_item(id));
      list.items.back().description = std::string(description, 'd') + std::to_string(id);
    }
    list.next_id = 1000;
    const auto slice = [&](const std::vector<store::RowRef>& rows) {
      const store::RowSource source{.count = rows.size(), .at = [&rows](std::size_t i) { return rows[i]; }};
      auto copied = store::copy_some(*slot, list.next_id, source, list.columns, list.settings, list.queues,
                                     std::chrono::nanoseconds(0));
      EXPECT_TRUE(copied.has_value());
      return copied.value_or(true);
    };
    ASSERT_FALSE(slice(rows_of(list.items))) << "300 rows take more than one slice without time";
    EXPECT_TRUE(store::copy_under_way(*slot));

    // Between slices: a row already copied is removed, rows come in at the front and the end, a
    // row not copied yet changes, two rows swap places, and one row is only shown, not saved.
    list.items.erase(list.items.begin() + 1);
    list.items.insert(list.items.begin(), zdtest::sample_item(500));
    list.items.push_back(zdtest::sample_item(501));
    list.items[250].file_name = "changed before its copy.bin";
    std::swap(list.items[3], list.items[280]);
    auto rows = rows_of(list.items);
    rows[10].transient = true;
    int calls = 1;
    while (!slice(rows)) ++calls;
    EXPECT_GT(calls, 2);
    EXPECT_FALSE(store::copy_under_way(*slot));
    store::wait_saver_idle(*slot);
    auto result = store::take_result(*slot);
    ASSERT_TRUE(result.has_value());
    ASSERT_TRUE(result->has_value()) << result->error().text();

    std::vector<store::Item> expected = list.items;
    expected.erase(expected.begin() + 10);
    const auto loaded = store::load_downloads_from(path);
    EXPECT_EQ(loaded.items, expected);
    EXPECT_EQ(loaded.next_id, 1000u);

    // A copy dropped half way leaves nothing under way; the next call begins again.
    ASSERT_FALSE(slice(rows));
    store::drop_copy(*slot);
    EXPECT_FALSE(store::copy_under_way(*slot));
  }
}

// Where two texts part, with a little of each from there; empty when they are the same. Sealed
// secrets are sealed afresh (a new nonce) by every encoding, so they stand as one mark here.
std::string first_difference(std::string got, std::string wanted) {
  for (std::string* text : {&got, &wanted}) {
    for (std::size_t at = text->find("\"sealed:"); at != std::string::npos; at = text->find("\"sealed:", at + 1))
      text->erase(at + 8, text->find('"', at + 8) - (at + 8));
  }
  if (got == wanted) return {};
  const auto at = static_cast<std::size_t>(std::mismatch(got.begin(), got.begin() + std::min(got.size(), wanted.size()),
                                                         wanted.begin()).first - got.begin());
  const std::size_t from = at < 40 ? 0 : at - 40;
  return "at byte " + std::to_string(at) + " of " + std::to_string(got.size()) + "/" + std::to_string(wanted.size()) +
         ": got \"" + got.substr(from, 80) + "\", wanted \"" + wanted.substr(from, 80) + "\"";
}

// A list's text goes into the file a piece at a time, from the rows as they stand (a save on the
// calling thread) or from the saver's copy, and the file is byte for byte the text the whole-text
// writer makes: odd characters, paths that are no UTF-8, rows left out at either end, no rows, and
// a list long enough to cross many pieces (one item alone longer than a piece).
TEST(StoreFile, AStreamedSaveIsByteForByteTheWholeText) {
  const fs::path path = without_list_file();
  ASSERT_FALSE(path.empty());
  const auto odd = [](std::uint64_t id) {
    store::Item item = zdtest::sample_item(id);
    item.file_name = "\"quoted\" back\\slash\ttab\nline \x01 \xF0\x9F\x98\x80 \xC3\xA9 bad \xFF\xFE end";
    item.dest = fs::path(std::string("/home/user/Downloads/\xFF\x80 not utf-8/\xE2\x82 cut.bin"));
    item.description = std::string("\x7F \xE2\x80\xA8 sep \\u0000 ") + std::string(1, '\0') + "after NUL";
    item.error = "</script> & <b>";
    return item;
  };
  struct Case {
    const char* name;
    std::vector<store::Item> items;
    std::vector<std::size_t> transient;  // rows shown but not saved
  };
  std::vector<Case> cases;
  cases.push_back({"the sample list", zdtest::sample_list().items, {}});
  cases.push_back({"no rows", {}, {}});
  cases.push_back({"only rows left out", {odd(1), odd(2)}, {0, 1}});
  cases.push_back({"odd characters, rows left out at both ends", {odd(1), odd(2), odd(3), odd(4)}, {0, 3}});
  Case many{"a thousand rows and one longer than a piece", {}, {5, 1199}};
  for (std::uint64_t id = 1; id <= 1200; ++id) many.items.push_back(id % 7 == 0 ? odd(id) : zdtest::sample_item(id));
  many.items[1000].description = std::string(600'000, 'd');
  cases.push_back(std::move(many));

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store::ListFile list = zdtest::sample_list();
    list.items = c.items;
    list.next_id = 5000;
    auto rows = rows_of(list.items);
    for (const auto i : c.transient) rows[i].transient = true;
    const auto whole = store::encode_store(path, list.next_id, rows, list.columns, list.settings, list.queues);
    ASSERT_TRUE(whole.has_value());

    ASSERT_TRUE(store::save_now(list.next_id, rows, list.columns, list.settings, list.queues).has_value());
    EXPECT_EQ(first_difference(read_text(path), *whole), "") << "saved on the calling thread";

    fs::remove(path);
    auto slot = store::start_saver();
    ASSERT_TRUE(store::request_save(*slot, list.next_id, rows, list.columns, list.settings, list.queues));
    store::wait_saver_idle(*slot);
    auto result = store::take_result(*slot);
    ASSERT_TRUE(result.has_value());
    ASSERT_TRUE(result->has_value()) << result->error().text();
    EXPECT_EQ(first_difference(read_text(path), *whole), "") << "saved by the saver";
    // And it reads back as the list it came from.
    const secrets::KeepStoredForm keep;
    auto back = store::read_list_file(read_text(path));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->items.size(), c.items.size() - c.transient.size());
  }
}

TEST(Saver, FailureComesBackThroughTheSlot) {
  const auto folder = zdtest::fresh_folder("saver-fail");
  const auto path = folder / "downloads.json";
  fs::create_directory(path);  // a folder where the file should go: the rename fails
  auto slot = store::start_saver();
  store::hand_over(*slot, path, encode(path, zdtest::sample_list()));
  store::wait_saver_idle(*slot);
  auto result = store::take_result(*slot);
  ASSERT_TRUE(result.has_value());
  ASSERT_FALSE(result->has_value());
  EXPECT_TRUE(result->error().text().starts_with("cannot save ")) << result->error().text();
}

TEST(StoreFile, TransientRowsAreLeftOut) {
  const store::ListFile list = zdtest::sample_list();
  std::vector<store::RowRef> rows = rows_of(list.items);
  rows[1].transient = true;
  auto text = store::encode_store("/nowhere/downloads.json", 3, rows, std::nullopt, list.settings, {});
  ASSERT_TRUE(text.has_value());
  const secrets::KeepStoredForm keep;
  auto back = store::read_list_file(*text);
  ASSERT_TRUE(back.has_value());
  ASSERT_EQ(back->items.size(), 3u);
  EXPECT_EQ(back->items[1].id, 3u);
}

TEST(StoreFile, VersionUpgrades) {
  struct Case {
    std::uint32_t version;
    std::uint32_t files_at_once;
    std::uint32_t want_files_at_once;
    bool want_close_to_tray;
  };
  const Case cases[] = {{0, 1, 4, false}, {1, 1, 4, false}, {1, 2, 2, false}, {2, 1, 1, false}, {3, 1, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("version " + std::to_string(c.version));
    store::ListFile list;
    list.version = c.version;
    list.next_id = 0;
    list.settings = settings::default_settings();
    list.settings.close_to_tray = true;
    list.settings.browsers = {{"Opera", false}, {"Mine", true}};
    list.settings.auto_types = std::string(capture::EARLIER_DEFAULT_TYPES[0]);
    list.queues = {store::Queue{.name = "q", .files_at_once = c.files_at_once, .items = {}, .sync = false, .schedule = {}}};
    store::upgrade_list(list);
    EXPECT_EQ(list.queues[0].files_at_once, c.want_files_at_once);
    EXPECT_EQ(list.settings.close_to_tray, c.want_close_to_tray);
    EXPECT_EQ(list.next_id, 1u);
    ASSERT_EQ(list.settings.browsers.size(), 13u);
    EXPECT_EQ(list.settings.browsers[0], (settings::BrowserEntry{"Opera", false}));
    EXPECT_EQ(list.settings.browsers[2].name, "Apple Safari");
    EXPECT_EQ(list.settings.auto_types, settings::default_settings().auto_types);
  }
}

namespace {

// Unfinished downloads with no file of theirs in the folder: with many of them the folder is read
// once instead of looked into for each download, and the repairs must come out the same.
void add_downloads_without_files(std::vector<store::Item>& items, const fs::path& folder, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    store::Item item = zdtest::sample_item(1000 + i);
    item.dest = folder / ("nothing-here-" + std::to_string(i));
    item.status = i % 2 == 0 ? store::DownloadStatus::stopped : store::DownloadStatus::downloading;
    item.downloaded = 7;
    item.size = 70;
    items.push_back(item);
  }
}

void expect_left_as_they_were(std::span<const store::Item> items) {
  for (const store::Item& item : items) {
    EXPECT_EQ(item.status, store::DownloadStatus::stopped) << item.dest;
    EXPECT_EQ(item.downloaded, 7u) << item.dest;
    EXPECT_EQ(item.size, 70u) << item.dest;
  }
}

}  // namespace

TEST(StoreFile, ItemsRepairedFromTheirStateFiles) {
  for (const std::size_t others : {std::size_t{0}, std::size_t{40}}) {
    SCOPED_TRACE(std::to_string(others) + " other unfinished downloads in the folder");
    const auto folder = zdtest::fresh_folder("repair-" + std::to_string(others));
    auto state_for = [&](const std::string& name, const std::string& address) {
      state::ResumeState s;
      s.url = *url::Url::parse(address);
      s.final_url = s.url;
      s.dest = folder / name;
      s.size = 1000;
      s.segments = {{0, 300, 500}, {500, 600, 1000}};
      ASSERT_TRUE(state::write_fields(s, state::state_file_path(s.dest)).has_value());
    };
    struct Case {
      const char* name;
      store::DownloadStatus status;
      bool has_state;
      const char* state_address;
      bool video;
      store::DownloadStatus want_status;
      std::uint64_t want_downloaded;
      std::optional<std::uint64_t> want_size;
      std::optional<std::uint64_t> in_place{};  // the length of the file in its place
      bool part = false;                        // its part file beside it
    };
    using S = store::DownloadStatus;
    const Case cases[] = {
        {"stopped with its state", S::stopped, true, nullptr, false, S::stopped, 400, 1000},
        {"queued with its state", S::queued, true, nullptr, false, S::queued, 400, 1000},
        {"error with its state", S::error, true, nullptr, false, S::error, 400, 1000},
        {"complete keeps its numbers", S::complete, true, nullptr, false, S::complete, 7, 70},
        {"downloading stops", S::downloading, true, nullptr, false, S::stopped, 7, 70},
        {"state of another address", S::stopped, true, "https://other.example/f", false, S::stopped, 7, 70},
        {"no state file", S::stopped, false, nullptr, false, S::stopped, 7, 70},
        {"video item", S::stopped, true, nullptr, true, S::stopped, 7, 70},
        // Killed as it finished: the file took its name, the state file was still to go.
        {"in place beside its state", S::queued, true, nullptr, false, S::complete, 1000, 1000, 1000},
        {"downloading, in place beside its state", S::downloading, true, nullptr, false, S::complete, 1000, 1000, 1000},
        {"in place with its part file too", S::stopped, true, nullptr, false, S::stopped, 400, 1000, 1000, true},
        {"in place, not the state's length", S::stopped, true, nullptr, false, S::stopped, 400, 1000, 999},
    };
    std::vector<store::Item> items;
    int n = 0;
    for (const Case& c : cases) {
      store::Item item = zdtest::sample_item(static_cast<std::uint64_t>(++n));
      item.dest = folder / ("file" + std::to_string(n));
      item.status = c.status;
      item.downloaded = 7;
      item.size = 70;
      if (c.video) item.video = store::VideoSpec{"best", {}};
      if (c.has_state) state_for("file" + std::to_string(n), c.state_address ? c.state_address : item.url.href());
      if (c.in_place) write_text(item.dest, std::string(*c.in_place, 'x'));
      if (c.part) write_text(state::part_file_path(item.dest), "part");
      items.push_back(item);
    }
    // A state file under the legacy name is taken over first.
    store::Item legacy = zdtest::sample_item(99);
    legacy.dest = folder / "legacy";
    legacy.status = S::stopped;
    state_for("legacy", legacy.url.href());
    fs::rename(state::state_file_path(legacy.dest), folder / "legacy.velunt.json");
    items.push_back(legacy);
    add_downloads_without_files(items, folder, others);

    store::repair_items(items);
    expect_left_as_they_were(std::span(items).subspan(std::size(cases) + 1));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE(cases[i].name);
      EXPECT_EQ(items[i].status, cases[i].want_status);
      EXPECT_EQ(items[i].downloaded, cases[i].want_downloaded);
      EXPECT_EQ(items[i].size, cases[i].want_size);
      if (cases[i].in_place) {
        EXPECT_EQ(fs::exists(state::state_file_path(items[i].dest)), cases[i].want_status != S::complete)
            << "a finished file's state file goes";
      }
    }
    EXPECT_EQ(items[std::size(cases)].downloaded, 400u);
    EXPECT_TRUE(fs::exists(state::state_file_path(legacy.dest)));
  }
}

// An action names a download by its id: with an id twice in the file, "delete 2" took both
// entries off the list and deleted only one file.
TEST(StoreFile, RepeatedIdsGetNewOnesOnLoading) {
  const auto path = zdtest::fresh_folder("repeated-ids") / "downloads.json";
  store::ListFile list = zdtest::sample_list();
  ASSERT_GE(list.items.size(), 4u);
  const std::vector<std::uint64_t> stored = {2, 2, 4, 2};
  for (std::size_t i = 0; i < stored.size(); ++i) list.items[i].id = stored[i];
  list.next_id = 3;  // below an id in use as well
  write_text(path, encode(path, list));

  const store::LoadedList loaded = store::load_downloads_from(path);
  ASSERT_EQ(loaded.items.size(), list.items.size());
  std::vector<std::uint64_t> ids;
  for (const auto& item : loaded.items) ids.push_back(item.id);
  EXPECT_EQ(std::vector<std::uint64_t>(ids.begin(), ids.begin() + 4), (std::vector<std::uint64_t>{2, 5, 4, 6}));
  EXPECT_EQ(loaded.next_id, 7u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(loaded.items[i].file_name, list.items[i].file_name) << "order kept";
}

// A list older than its files (a backup, or a save cut short) may call a finished download
// unfinished; starting it again fetched it a second time under a new name.
TEST(StoreFile, AnUnfinishedDownloadWhoseWholeFileIsThereLoadsComplete) {
  for (const std::size_t others : {std::size_t{0}, std::size_t{40}}) {
    SCOPED_TRACE(std::to_string(others) + " other unfinished downloads in the folder");
    const auto folder = zdtest::fresh_folder("whole-file-" + std::to_string(others));
    using S = store::DownloadStatus;
    struct Case {
      const char* name;
      S status;
      std::optional<std::uint64_t> size;
      std::optional<std::uint64_t> file_length;  // none: no file at the target
      bool part = false;                         // a part file beside it
      bool state = false;                        // a state file beside it
      bool torrent = false;
      S want;
      bool older = false;  // the file was last written before the download was added
    };
    const Case cases[] = {
        {"stopped, whole file there", S::stopped, 1000, 1000, false, false, false, S::complete},
        {"queued, whole file there", S::queued, 1000, 1000, false, false, false, S::complete},
        {"failed before, whole file there", S::error, 1000, 1000, false, false, false, S::complete},
        {"was running, whole file there", S::downloading, 1000, 1000, false, false, false, S::complete},
        {"empty download, empty file", S::stopped, 0, 0, false, false, false, S::complete},
        {"shorter file", S::stopped, 1000, 999, false, false, false, S::stopped},
        {"longer file", S::stopped, 1000, 1001, false, false, false, S::stopped},
        // Killed as it completed, before the list learnt its size.
        {"size unknown", S::stopped, std::nullopt, 1000, false, false, false, S::complete},
        {"queued, size unknown", S::queued, std::nullopt, 1000, false, false, false, S::complete},
        {"size unknown, an older file", S::queued, std::nullopt, 1000, false, false, false, S::queued, true},
        {"size unknown, part file beside it", S::queued, std::nullopt, 1000, true, false, false, S::queued},
        {"no file", S::stopped, 1000, std::nullopt, false, false, false, S::stopped},
        {"part file beside it", S::stopped, 1000, 1000, true, false, false, S::stopped},
        {"state file beside it", S::stopped, 1000, 1000, false, true, false, S::stopped},
        {"torrent", S::stopped, 1000, 1000, false, false, true, S::stopped},
    };
    store::ListFile list = zdtest::sample_list();
    list.items.clear();
    list.queues.clear();
    std::uint64_t n = 0;
    for (const Case& c : cases) {
      store::Item item = zdtest::sample_item(++n);
      item.dest = folder / ("file" + std::to_string(n));
      item.status = c.status;
      item.size = c.size;
      item.downloaded = 10;
      item.error = "an earlier try failed";
      item.added = "Mar 01 09:00:00 2026";
      if (c.torrent) item.torrent = store::TorrentSpec{.hash = std::string(40, 'a')};
      if (c.file_length) {
        write_text(item.dest, "");
        fs::resize_file(item.dest, *c.file_length);
        if (c.older) fs::last_write_time(item.dest, fs::last_write_time(item.dest) - std::chrono::days(2000));
      }
      if (c.part) write_text(state::part_file_path(item.dest), "x");
      if (c.state) write_text(state::state_file_path(item.dest), "not a state file");
      list.items.push_back(item);
    }
    add_downloads_without_files(list.items, folder, others);
    // Only the backup reads: the list is recovered from it.
    const auto path = folder / "downloads.json";
    write_text(store::backup_path(path, "json.bak"), encode(path, list));
    write_text(path, "{");

    const store::LoadedList loaded = store::load_downloads_from(path);
    ASSERT_EQ(loaded.items.size(), std::size(cases) + others);
    expect_left_as_they_were(std::span(loaded.items).subspan(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE(cases[i].name);
      const auto& item = loaded.items[i];
      EXPECT_EQ(item.status, cases[i].want);
      if (cases[i].want == S::complete) {
        EXPECT_EQ(item.downloaded, cases[i].size.value_or(*cases[i].file_length));
        EXPECT_EQ(item.size, cases[i].size.value_or(*cases[i].file_length));
        EXPECT_FALSE(item.error.has_value());
      }
    }
  }
}

// A download whose place in the list is no full path of its own (one that climbs out with "..",
// none at all) is kept, failed with a message naming the path, and saved nowhere; a
// NUL in a name becomes "_"; sound places load as they were.
TEST(StoreFile, DownloadsWithoutAUsablePlaceAreKeptFailedWithNoFile) {
  const auto folder = zdtest::fresh_folder("bad-places");
  const auto path = folder / "downloads.json";
  struct Case {
    const char* name;
    std::string dest;
    std::string file_name;
    bool refused;
  };
  const Case cases[] = {
      {"climbs out", "../../etc/x", "x", true},
      {"empty", "", "x", true},
      {"dot-dot inside a full path", (folder / "a" / ".." / ".." / "x").string(), "x", true},
      {"NUL in the name", (folder / "n").string(), std::string("n\0.exe", 6), false},
      {"sound", (folder / "file.bin").string(), "file.bin", false},
  };
  store::ListFile list = zdtest::sample_list();
  list.items.clear();
  list.queues.clear();
  std::uint64_t n = 0;
  for (const Case& c : cases) {
    store::Item item = zdtest::sample_item(++n);
    item.dest = c.dest;
    item.file_name = c.file_name;
    item.status = store::DownloadStatus::queued;
    item.error.reset();
    list.items.push_back(item);
  }
  write_text(path, encode(path, list));
  const store::LoadedList loaded = store::load_downloads_from(path);
  ASSERT_EQ(loaded.items.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const store::Item& item = loaded.items[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(item.url, list.items[i].url) << "nothing of the download is lost";
    EXPECT_EQ(item.file_name.find('\0'), std::string::npos);
    if (c.refused) {
      EXPECT_EQ(item.status, store::DownloadStatus::error);
      EXPECT_TRUE(item.dest.empty());
      ASSERT_TRUE(item.error);
      EXPECT_TRUE(item.error->starts_with(store::kNoPlaceForTheFile)) << *item.error;
    } else {
      EXPECT_EQ(item.status, store::DownloadStatus::queued);
      EXPECT_EQ(item.dest, fs::path(c.dest));
      EXPECT_FALSE(item.error);
    }
  }
  EXPECT_NE(loaded.items[0].error->find("\"../../etc/x\""), std::string::npos) << *loaded.items[0].error;
  EXPECT_EQ(loaded.items[3].file_name, "n_.exe");
}
