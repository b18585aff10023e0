#include "store/tests/store_test_env.h"

#include <unistd.h>

#include <atomic>
#include <limits>

#include "store/saver.h"

namespace zdtest {
namespace {

std::filesystem::path g_root;
std::atomic<int> g_counter{0};

url::Url address(std::string_view text) { return *url::Url::parse(text); }

}  // namespace

void set_root(const std::filesystem::path& root) { g_root = root; }

std::filesystem::path fresh_folder(const std::string& name) {
  auto folder = g_root / (name + "-" + std::to_string(g_counter++));
  std::filesystem::create_directories(folder);
  return folder;
}

store::Item sample_item(std::uint64_t id) {
  store::Item item;
  item.id = id;
  item.url = address("https://example.org/files/archive-" + std::to_string(id) + ".zip?x=1");
  item.file_name = "archive-" + std::to_string(id) + ".zip";
  item.dest = "/home/user/Downloads/Compressed/archive-" + std::to_string(id) + ".zip";
  item.size = 1048576;
  item.downloaded = 4096;
  item.status = store::DownloadStatus::stopped;
  item.category = settings::BuiltinCategory::compressed;
  item.description = "first try";
  return item;
}

std::vector<store::Item> odd_items() {
  std::vector<store::Item> items;
  store::Item odd = sample_item(std::numeric_limits<std::uint64_t>::max() - 1);
  odd.file_name = "quote \" back \\ slash / tab \t line \n nul-ish \x01 \x1f del \x7f.bin";
  odd.description = "für dich — 日本語 🎉 \u2028 \xff\xc0\x80 end";
  odd.dest = "/home/user/Downloads/\xff\xfe not utf-8/ü.bin";  // kept as its bytes
  odd.error = std::string("bad \xc3 utf-8 \xed\xa0\x80 surrogate");  // written with U+FFFD
  odd.size = std::numeric_limits<std::uint64_t>::max();
  odd.downloaded = 0;
  odd.status = store::DownloadStatus::downloading;
  odd.category = settings::CustomCategoryId{std::numeric_limits<std::uint32_t>::max()};
  odd.log = {{std::numeric_limits<std::int64_t>::min(), "\"first\""}, {0, ""}, {std::numeric_limits<std::int64_t>::max(), "é"}};
  odd.resumable = false;
  odd.checksum = verify::Hash{verify::HashAlgo::Sha512, {0x00, 0x0f, 0xf0, 0xff}};
  odd.gallery = store::GallerySpec{std::nullopt};
  odd.server = store::ServerInfo{.ip = std::nullopt, .rtt_ms = 0, .proxied = false, .cdn = std::nullopt};
  odd.remote = store::RemoteSpec{.account = 0, .transfer = std::nullopt, .folder = "/r/\x80"};
  odd.package = store::PackageTag{.id = 0, .name = "\\\"", .extract = false, .delete_after = true, .password = "never"};
  odd.replaces = "/home/user/Downloads/old \"one\".bin";
  odd.failure = store::StoredFailure{download::DownloadError{download::DownloadError::Status{404}}};
  items.push_back(odd);
  store::Item torrent = sample_list().items.back();
  torrent.id = 0;
  torrent.torrent->files.reset();
  torrent.torrent->upload_limit.reset();
  torrent.torrent->left_out.clear();
  torrent.video = store::VideoSpec{"best", settings::Subs{}};
  torrent.failure = store::StoredFailure{download::DownloadError{download::DownloadError::InUse{"/d/\xff.zip"}}};
  items.push_back(torrent);
  store::Item many = sample_list().items.back();
  many.id = 77;
  many.torrent->files = std::vector<std::uint64_t>{};
  many.torrent->left_out = {{"udp://t.example:1/a", "bad \xfe"}, {"", ""}, {"http://t.example/b", "refused"}};
  many.torrent->uploaded = std::numeric_limits<std::uint64_t>::max();
  many.server = store::ServerInfo{.ip = "10.0.0.1", .rtt_ms = std::numeric_limits<std::uint32_t>::max(), .proxied = true, .cdn = ""};
  many.description = "";
  many.status = store::DownloadStatus::queued;
  items.push_back(many);
  return items;
}

store::ListFile sample_list() {
  store::ListFile list;
  list.version = store::kListVersion;
  list.next_id = 9;
  list.settings = settings::default_settings();

  store::Item plain = sample_item(1);
  store::Item full = sample_item(2);
  full.url = address("ftp://user:p%40ss@ftp.example.net:2121/pub/f%C3%BCr%20dich.iso");
  full.file_name = "für dich.iso";
  full.category = settings::CustomCategoryId{7};
  full.status = store::DownloadStatus::error;
  full.last_try = "Mar 04 17:05:09 2026";
  full.error = "the server closed the connection";
  full.resumable = true;
  full.checksum = verify::Hash{verify::HashAlgo::Sha1, std::vector<std::uint8_t>(20, 0xab)};
  full.added = "Mar 01 09:00:00 2026";
  full.own_limit = 65536;
  full.log = {{1700000000, "started"}, {-5, "clock was off"}};
  full.name_from_url = true;
  full.package = store::PackageTag{.id = 3, .name = "set", .extract = true, .delete_after = false};
  full.server = store::ServerInfo{.ip = "2001:db8::1", .rtt_ms = 42, .proxied = true, .cdn = "edge"};
  full.direct = true;
  full.remote = store::RemoteSpec{.account = 5, .transfer = "TX9", .folder = "/data/remote"};
  full.replaces = "/home/u/Downloads/full.bin";

  store::Item video = sample_item(3);
  video.category = settings::BuiltinCategory::video;
  video.status = store::DownloadStatus::complete;
  video.video = store::VideoSpec{"bv*+ba/b", settings::Subs{{"en", "de"}, true, false}};
  video.gallery = store::GallerySpec{25};

  store::Item torrent = sample_item(4);
  torrent.category = settings::BuiltinCategory::torrents;
  torrent.torrent = store::TorrentSpec{.hash = "0123456789abcdef0123456789abcdef01234567",
                                       .files = std::vector<std::uint64_t>{0, 2},
                                       .folder = "/home/user/Downloads/Torrents/x",
                                       .uploaded = 77,
                                       .seeded_secs = 3600,
                                       .upload_limit = 1024,
                                       .in_order = true,
                                       .ends_first = false,
                                       .left_out = {{"udp://192.168.1.5:6969/announce", "local"}}};
  list.items = {plain, full, video, torrent};

  list.columns = store::Layout{{0, 2, 1}, {120.0f, 80.5f, 0.1f}, {true, false, true}, std::pair<std::uint64_t, bool>{2, true}};

  store::Queue main{.name = "Main download queue", .files_at_once = 3, .items = {1, 2}, .sync = false, .schedule = {}};
  main.schedule.start_on_startup = true;
  main.schedule.start_at = store::ClockTime{23, 30, 0};
  main.schedule.days = {false, true, true, true, true, true, false};
  main.schedule.stop_at = store::ClockTime{6, 0, 5};
  main.schedule.retries = 2;
  main.schedule.once = store::Day{2026, 12, 24};
  main.schedule.open_when_done = "/home/user/done.txt";
  main.schedule.hang_up = true;
  main.schedule.exit_when_done = true;
  main.schedule.turn_off = store::PowerAction::hibernate;
  main.schedule.force_close = true;
  main.schedule.wake = true;
  store::Queue sync{.name = "Synchronization queue", .files_at_once = 1, .items = {}, .sync = true, .schedule = {}};
  list.queues = {main, sync};

  settings::Settings& s = list.settings;
  s.custom_categories = {settings::CustomCategory{7, "My Stuff", "*.mp3, flac", std::nullopt},
                         settings::CustomCategory{8, "Books", "epub", "/books"}};
  s.builtin_categories = {settings::BuiltinEdit{settings::BuiltinCategory::video, std::nullopt, std::nullopt, true},
                          settings::BuiltinEdit{settings::BuiltinCategory::music, "Songs", "mp3 ogg", false}};
  s.view = settings::View{settings::View::Kind::finished, settings::Category{settings::CustomCategoryId{7}}, 0};
  s.regional = settings::Regional{true, settings::DateOrder::ymd, false, 0};
  s.debrid_accounts = {settings::DebridAccount{5, settings::ServiceKind::all_debrid, true, "me", "Premium",
                                               R"({"kind":"token","token":"abc"})"}};
  s.site_logins = {settings::SiteLogin{"example.org", "me", "hunter2"}};
  s.proxy_pass = "proxy-secret";
  s.video_subs = settings::Subs{{"fr"}, false, true};
  return list;
}

int run_save_loop(const char* path, int out) {
  store::ListFile list = sample_list();
  auto slot = store::start_saver([](const std::filesystem::path& p, const std::string& text) {
    return store::write_downloads(p, text);
  });
  for (std::uint64_t version = 1;; ++version) {
    list.next_id = kVersionBase + version;
    std::vector<store::RowRef> rows;
    for (const auto& item : list.items) rows.push_back({&item, false});
    auto text = store::encode_store(path, list.next_id, rows, list.columns, list.settings, list.queues);
    if (!text) return 3;
    store::hand_over(*slot, path, std::move(*text));
    store::wait_saver_idle(*slot);
    auto result = store::take_result(*slot);
    if (!result || !*result) return 4;
    const std::string line = std::to_string(version) + "\n";
    if (::write(out, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 5;
  }
}

}  // namespace zdtest
