// Torrent downloads in the list: the magnet address they carry (kept through the list file), the
// web addresses that name .torrent files, the path an entry shows, and the file selection state
// read from a running session or from the kept .torrent file.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "texts/tests/texts_env.h"
#include "torrent/lab_session.h"
#include "app/torrent/files_dialog_state.h"
#include "app/torrent/torrent_list_entry.h"
#include "app/torrent/torrents_state.h"
#include "settings/settings_json.h"
#include "core/json_value.h"
#include "ipc/safe_save.h"
#include "store/list_json.h"
#include "testing/child_process.h"
#include "testing/pattern.h"
#include "torrent/torrent_create.h"

namespace {

namespace fs = std::filesystem;

// Makes its folder on construction and deletes it with everything in it on destruction, so a copy
// would leave two owners deleting one path.
struct TempFolder {
  fs::path path = fixture::make_temp_folder("torrent-list-entry");
  ~TempFolder() { fs::remove_all(path); }
};

TEST(TorrentListEntry, MagnetLinkIsTheListAddressAndSurvivesTheListFile) {
  const std::string hash = "0123456789abcdef0123456789abcdef01234567";
  const url::Url link = torrents::magnet_link(hash, "My File (1).iso");
  // The name is encoded as a form value: a blank becomes "+", parentheses become %28 and %29, the
  // dot stays.
  EXPECT_EQ(link.href(), "magnet:?xt=urn:btih:" + hash + "&dn=My+File+%281%29.iso");
  // A bare "&" or "=" in the name would split the query into further parameters. The two UTF-8
  // bytes C3 A4 are escaped one by one, and "~" is escaped too.
  EXPECT_EQ(torrents::magnet_link(hash, "a&b=\xC3\xA4~").href(), "magnet:?xt=urn:btih:" + hash + "&dn=a%26b%3D%C3%A4%7E");

  store::Item item;
  item.id = 4;
  item.url = link;
  item.file_name = "My File (1).iso";
  item.torrent = store::TorrentSpec{.hash = hash, .folder = "/downloads"};
  // Goes through the written text and the parser, not just the JSON value, so escapes lost in
  // either direction would show in the address.
  const auto text = settings::pretty_text(store::item_value(item));
  const auto tree = json::parse(text);
  ASSERT_TRUE(tree) << text;
  const auto back = store::read_item(*tree);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(back->url.href(), link.href());
}

TEST(TorrentListEntry, WebAddressesOfTorrentFiles) {
  // An empty `file_name` or `content_type` means nothing is known from that source, and the
  // decision rests on the others.
  struct Case {
    const char* name;
    const char* address;
    std::optional<std::string_view> file_name;
    std::optional<std::string_view> content_type;
    bool want;
  };
  // One sign is enough on http and https: the path's ending, the file name's ending or the media
  // type. Case is ignored, and the type is compared whole after its parameters and outer blanks
  // are cut, so "application/x-bittorrent2" fails. The scheme comes first: the ftp row has all
  // three signs and is still refused.
  const Case cases[] = {
      {"path in capitals", "https://h.example/get/File.TORRENT", {}, {}, true},
      {"name only in the query", "https://h.example/get?f=a.torrent", {}, {}, false},
      {"query, file name says so", "https://h.example/get?f=a.torrent", "A.Torrent", {}, true},
      {"query, content type says so", "http://h.example/get?f=a.torrent", {}, "Application/X-BitTorrent; name=a.torrent", true},
      {"content type with blanks", "http://h.example/get", {}, "  application/x-bittorrent  ", true},
      {"longer content type", "http://h.example/get", {}, "application/x-bittorrent2", false},
      {"other content type", "http://h.example/get", "x.iso", "application/octet-stream", false},
      {"fragment is no path", "http://h.example/get#a.torrent", {}, {}, false},
      {"ftp never", "ftp://h.example/a.torrent", "a.torrent", "application/x-bittorrent", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto address = url::Url::parse(c.address);
    ASSERT_TRUE(address);
    EXPECT_EQ(torrents::looks_like_torrent_file(*address, c.file_name, c.content_type), c.want);
  }
}

TEST(TorrentListEntry, ListPathIsTheOnlyFileOrTheFolder) {
  using torrent::TorrentFile;
  const torrent::ListedTorrent one{.name = "film.mkv", .info_hash = "ab", .files = {{"film.mkv", 10, false}}};
  // The padding entry holds number 0, so the only real file is number 1: file numbers count
  // padding, the "only file" rule does not.
  const torrent::ListedTorrent one_padded{
      .name = "film.mkv", .info_hash = "ab", .files = {{".pad/0", 5, true}, {"film.mkv", 10, false}}};
  // The colon in the name can't go into the folder name as it is: the expected path has "Set_ 2".
  const torrent::ListedTorrent two{
      .name = "Set: 2", .info_hash = "ab", .files = {{"a.bin", 1, false}, {".pad/1", 1, true}, {"b.bin", 2, false}}};
  using Files = std::optional<std::vector<std::uint64_t>>;
  struct Case {
    const char* name;
    const torrent::ListedTorrent* torrent;
    // No value means every file is wanted, an empty vector means none is. With none chosen, even a
    // one-file torrent shows just the download folder.
    Files files;
    fs::path want;
  };
  const Case cases[] = {
      {"single file", &one, std::nullopt, "/d/film.mkv"},
      {"single file chosen by number", &one, Files{{0}}, "/d/film.mkv"},
      {"single file not chosen", &one, Files{std::vector<std::uint64_t>{}}, "/d"},
      {"padding does not count", &one_padded, Files{{1}}, "/d/film.mkv"},
      {"two files, one chosen: the folder", &two, Files{{2}}, "/d/Set_ 2"},
      {"two files, all", &two, std::nullopt, "/d/Set_ 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(torrents::list_target_path(*c.torrent, "/d", c.files), c.want);
  }
}

// Three pattern files, the torrent made from them and a stopped list item that wants two of them.
// Each test then decides whether the state comes from a kept file or a session.
class FilesDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // The heading is compared as English text, so the language is fixed first.
    zdtest::use_language("en");
    fs::create_directories(data_.path / "set");
    fixture::write_pattern_file(data_.path / "set" / "a.bin", 70000);
    fixture::write_pattern_file(data_.path / "set" / "b.bin", 3000);
    fixture::write_pattern_file(data_.path / "set" / "c.bin", 1000);
    auto created = torrent::create_torrent(data_.path / "set");
    ASSERT_TRUE(created);
    created_ = std::move(*created);
    item_.id = 9;
    item_.file_name = "set";
    item_.status = store::DownloadStatus::stopped;
    // Numbers 0 and 2 are a.bin and c.bin; b.bin, number 1, is the file left out.
    item_.torrent = store::TorrentSpec{.hash = created_.info_hash, .files = std::vector<std::uint64_t>{0, 2},
                                       .folder = data_.path / "set"};
  }
  // The kept file lies in the torrents folder, not in `data_` or `home_`, so no destructor here
  // removes it. A test that kept none passes too: fs::remove takes a missing file as no error.
  void TearDown() override {
    state_.stop_session(true);
    fs::remove(*torrents::kept_torrent_path(*torrents::torrents_folder(), created_.info_hash));
  }

  // Stores the torrent under its info hash, the same hash `item_` carries. A failed assertion
  // leaves only this helper; the caller runs on.
  void keep_torrent_file() {
    const auto kept = torrents::kept_torrent_path(*torrents::torrents_folder(), created_.info_hash);
    fs::create_directories(kept->parent_path());
    ASSERT_TRUE(ipc::save_file(*kept, created_.bytes));
  }

  // Members are destroyed in reverse order, so `state_` goes before the folders its session works
  // in.
  TempFolder data_, home_;
  torrent::CreatedTorrent created_;
  store::Item item_;
  torrents::TorrentsState state_;
};

TEST_F(FilesDialog, FromTheKeptFileShowsWhatLiesOnDisk) {
  // Has to run before the file is kept, as it checks the case with neither source.
  EXPECT_FALSE(torrents::files_dialog_state(item_, state_)) << "no session and no kept file";
  keep_torrent_file();
  // a.bin is cut to 5000 of its 70000 bytes and c.bin goes missing, so the sizes on disk differ
  // from those in the torrent.
  fs::resize_file(data_.path / "set" / "a.bin", 5000);
  fs::remove(data_.path / "set" / "c.bin");
  auto dialog = torrents::files_dialog_state(item_, state_);
  ASSERT_TRUE(dialog);
  // Counts all files at their torrent sizes, chosen or not and whatever the disk holds: 70000 +
  // 3000 + 1000 = 74000 bytes, and 74000 / 1024 = 72.27.
  EXPECT_EQ(dialog->heading, "set  (3 files, 72.27 KB)");
  EXPECT_EQ(dialog->download_id, 9u);
  EXPECT_FALSE(dialog->complete);
  EXPECT_FALSE(dialog->pending);
  using E = torrents::TorrentFileEntry;
  // Each entry is path, full size, file number, chosen, bytes done. Bytes done follow the disk
  // even for b.bin, which is not chosen.
  EXPECT_EQ(dialog->entries, (std::vector<E>{{"a.bin", 70000, 0, true, 5000}, {"b.bin", 3000, 1, false, 3000},
                                             {"c.bin", 1000, 2, true, 0}}));

  // Finished: every chosen file counts as done, wherever the files went; a file left out, as what
  // lies on disk (it read as done, and so ticked, as if it were there).
  item_.status = store::DownloadStatus::complete;
  dialog = torrents::files_dialog_state(item_, state_);
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(dialog->complete);
  // Still 5000 bytes on disk: the full size comes from the item's status. The same goes for c.bin,
  // which is gone.
  EXPECT_EQ(dialog->entries[0].done, 70000u);
  EXPECT_EQ(dialog->entries[2].done, 1000u);
  EXPECT_EQ(dialog->entries[1].done, 3000u);
  // Only a deletion tells the two sources apart for b.bin, since its size on disk was its full
  // size until now.
  fs::remove(data_.path / "set" / "b.bin");
  dialog = torrents::files_dialog_state(item_, state_);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->entries[1].done, 0u);

  // The kept file is still there, but without the torrent part the item has no hash to find it by.
  item_.torrent.reset();
  EXPECT_FALSE(torrents::files_dialog_state(item_, state_));
}

TEST_F(FilesDialog, FromTheRunningSessionTakesItsChoiceAndProgress) {
  torrent::SessionConfig config;
  // The session's own files go into a folder apart from the data it checks.
  config.home = home_.path;
  state_.set_config(config);
  // Set before start_session, so that the session it opens is the lab one.
  state_.open_session = [](const torrent::SessionConfig& c) { return torrent::open_lab_session(c, {}); };
  auto session = state_.start_session({});
  ASSERT_TRUE(session) << session.error();
  // The session is given file 1 alone, the opposite of the item's 0 and 2, so the ticks show whose
  // choice was taken.
  ASSERT_TRUE((*session)->add(created_.bytes, {.folder = data_.path / "set", .files = std::vector<std::uint64_t>{1}}));
  std::optional<torrents::TorrentFilesDialog> dialog;
  // Waits at least 10 seconds (500 times 20 ms) before giving up. The entry count is tested before
  // entries[1] is read, and on a timeout the last state seen goes on to the checks below.
  for (int i = 0; i < 500; ++i) {  // until the session has checked the files on disk
    dialog = torrents::files_dialog_state(item_, state_);
    if (dialog && dialog->entries.size() == 3 && dialog->entries[1].done == 3000) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(dialog);
  using E = torrents::TorrentFileEntry;
  // The ticks are the session's, not the item's. The files left out show their full sizes as done,
  // since their data was on disk from the start.
  EXPECT_EQ(dialog->entries, (std::vector<E>{{"a.bin", 70000, 0, false, 70000}, {"b.bin", 3000, 1, true, 3000},
                                             {"c.bin", 1000, 2, false, 1000}}));
}

}  // namespace
