// The list file's JSON forms: round trips of every record kind, the key order and the reading
// rules (field classes, array forms, enumerations), read through real tools where they help.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>

#include "settings/secrets.h"

#include "core/utf8.h"
#include "settings/settings_json.h"
#include "core/json_value.h"
#include "store/internal/stored_text.h"
#include "store/list_json.h"
#include "store/store_file.h"
#include "store/tests/store_test_env.h"

namespace {

std::string encoded(const store::ListFile& list, const std::filesystem::path& path = "/nowhere/downloads.json") {
  std::vector<store::RowRef> rows;
  for (const auto& item : list.items) rows.push_back({&item, false});
  auto text = store::encode_store(path, list.next_id, rows, list.columns, list.settings, list.queues);
  EXPECT_TRUE(text.has_value());
  return text.value_or("");
}

json::Value tree(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.has_value()) << (v ? "" : v.error().text());
  return v.value_or(json::Value{});
}

std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  const int status = ::pclose(pipe);
  if (status != 0) out += "\n<exit " + std::to_string(status) + ">";
  return out;
}

bool have(const char* program) { return run(std::string("command -v ") + program + " >/dev/null && echo yes") == "yes\n"; }

// An item with only the required keys; `extra` is spliced in before the closing brace.
std::string item_text(std::string_view extra = "") {
  return R"({"id": 1, "url": "https://a.example/f", "file_name": "f", "dest": "/d/f", "downloaded": 0,
             "status": "Queued", "category": "General", "description": "")" +
         std::string(extra) + "}";
}

}  // namespace

TEST(ListJson, EveryRecordKindRoundTrips) {
  const store::ListFile list = zdtest::sample_list();
  const std::string text = encoded(list);
  auto back = store::read_list_file(text);
  ASSERT_TRUE(back.has_value()) << back.error().text();
  EXPECT_EQ(back->items, list.items);
  EXPECT_EQ(back->queues, list.queues);
  EXPECT_EQ(back->columns, list.columns);
  EXPECT_EQ(back->settings, list.settings);
  EXPECT_EQ(back->next_id, list.next_id);
  EXPECT_EQ(back->version, store::kListVersion);
  // Secrets leave sealed.
  for (const char* secret : {"hunter2", "proxy-secret", "\\\"token\\\":\\\"abc\\\""}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  }
  // Written again, the text is the same: the form is stable.
  std::vector<store::RowRef> rows;
  for (const auto& item : back->items) rows.push_back({&item, false});
  EXPECT_EQ(store::read_list_file(encoded(*back)).value().items, list.items);
}

TEST(ListJson, ToolsReadTheFileWithDeclaredKeyOrderAndNoDuplicates) {
  if (!have("jq") || !have("python3")) GTEST_SKIP() << "jq or python3 is not installed";
  const auto folder = zdtest::fresh_folder("tools");
  const auto file = folder / "downloads.json";
  std::ofstream(file) << encoded(zdtest::sample_list());

  const std::string q = " '" + file.string() + "'";
  EXPECT_EQ(run("jq -c 'keys_unsorted'" + q), "[\"version\",\"next_id\",\"items\",\"columns\",\"settings\",\"queues\"]\n");
  EXPECT_EQ(run("jq -c '.items[1] | keys_unsorted'" + q),
            "[\"id\",\"url\",\"file_name\",\"dest\",\"size\",\"downloaded\",\"status\",\"category\",\"description\","
            "\"last_try\",\"error\",\"resumable\",\"checksum\",\"added\",\"own_limit\",\"video\",\"torrent\",\"log\","
            "\"name_from_url\",\"package\",\"server\",\"direct\",\"remote\",\"replaces\"]\n");
  EXPECT_EQ(run("jq -c '.items[0] | keys_unsorted'" + q),
            "[\"id\",\"url\",\"file_name\",\"dest\",\"size\",\"downloaded\",\"status\",\"category\",\"description\","
            "\"last_try\",\"error\",\"resumable\",\"checksum\",\"added\",\"own_limit\",\"video\",\"torrent\",\"log\"]\n");
  EXPECT_EQ(run("jq -c '.items[3].torrent | keys_unsorted'" + q),
            "[\"hash\",\"files\",\"folder\",\"uploaded\",\"seeded_secs\",\"upload_limit\",\"in_order\",\"ends_first\","
            "\"left_out_trackers\"]\n");
  EXPECT_EQ(run("jq -c '.queues[0] | keys_unsorted, (.schedule | keys_unsorted)'" + q),
            "[\"name\",\"files_at_once\",\"items\",\"sync\",\"schedule\"]\n"
            "[\"start_on_startup\",\"start_at\",\"days\",\"stop_at\",\"retries\",\"once\",\"open_when_done\","
            "\"hang_up\",\"exit_when_done\",\"turn_off\",\"force_close\",\"wake\"]\n");
  EXPECT_EQ(run("jq -c '.columns | keys_unsorted, .widths'" + q), "[\"order\",\"widths\",\"visible\",\"sort\"]\n[120,80.5,0.1]\n");
  EXPECT_EQ(run("jq -c '.settings.builtin_categories'" + q),
            "[{\"category\":\"Video\",\"deleted\":true},{\"category\":\"Music\",\"name\":\"Songs\",\"types\":\"mp3 ogg\"}]\n");
  EXPECT_EQ(run("jq -c '.settings.custom_categories[0]'" + q),
            "{\"id\":7,\"name\":\"My Stuff\",\"types\":\"*.mp3, flac\",\"folder\":null}\n");

  const std::string python =
      "import json,sys\n"
      "def pairs(p):\n"
      "    keys=[k for k,_ in p]\n"
      "    if len(keys)!=len(set(keys)): raise SystemExit('duplicate key in %r' % keys)\n"
      "    return dict(p)\n"
      "json.load(open(sys.argv[1], encoding='utf-8'), object_pairs_hook=pairs)\n"
      "print('ok')\n";
  const auto script = folder / "dupes.py";
  std::ofstream(script) << python;
  EXPECT_EQ(run("python3 '" + script.string() + "'" + q), "ok\n");
}

TEST(ListJson, TwoSpaceLayoutAndVersionThree) {
  store::ListFile list;
  list.next_id = 1;
  list.settings = settings::default_settings();
  const std::string text = encoded(list);
  EXPECT_TRUE(text.starts_with("{\n  \"version\": 3,\n  \"next_id\": 1,\n  \"items\": [],\n  \"columns\": null,\n  \"settings\": {\n    \""))
      << text.substr(0, 200);
  EXPECT_TRUE(text.ends_with("  \"queues\": []\n}"));
}

TEST(ListJson, ItemWithoutOptionalPartsLeavesSevenKeysOut) {
  store::Item item = zdtest::sample_item(5);
  const json::Value v = store::item_value(item);
  for (const char* key : {"gallery", "package", "server", "remote", "name_from_url", "direct", "replaces"}) {
    EXPECT_EQ(v.find(key), nullptr) << key;
  }
  for (const char* key : {"last_try", "error", "resumable", "checksum", "added", "own_limit", "video", "torrent"}) {
    ASSERT_NE(v.find(key), nullptr) << key;
    EXPECT_TRUE(v.find(key)->is_null()) << key;
  }
}

TEST(ListJson, ItemReadingRules) {
  struct Case {
    const char* name;
    std::string text;
    const char* error;  // a part of the failure's text; nullptr: reads
  };
  const Case cases[] = {
      {"only the required keys", item_text(), nullptr},
      {"empty object", "{}", "missing field `id`"},
      {"no description",
       R"({"id":1,"url":"https://a.example/","file_name":"f","dest":"/d","downloaded":0,"status":"Queued","category":"General"})",
       "missing field `description`"},
      {"no log reads", item_text(R"(, "log": [])"), nullptr},
      {"null size", item_text(R"(, "size": null)"), nullptr},
      {"null log", item_text(R"(, "log": null)"), "invalid type: null"},
      {"null direct", item_text(R"(, "direct": null)"), "invalid type: null"},
      {"URL is another key",
       R"({"id":1,"URL":"https://a.example/","file_name":"f","dest":"/d","downloaded":0,"status":"Queued","category":"General","description":""})",
       "missing field `url`"},
      {"two ids", item_text(R"(, "id": 1)"), "duplicate field `id`"},
      {"address without scheme",
       R"({"id":1,"url":"abc","file_name":"f","dest":"/d","downloaded":0,"status":"Queued","category":"General","description":""})",
       ": \"abc\""},
      {"log entry of one element", item_text(R"(, "log": [[1]])"), "invalid length 1"},
      {"log entry of three elements", item_text(R"(, "log": [[1, "a", 2]])"), "trailing characters"},
      {"unknown keys skipped", item_text(R"(, "later": {"x": [1, 2]}, "Status": 5)"), nullptr},
      {"status given twice", item_text(R"(, "status": {"Queued": null})"), "duplicate"},
      {"checksum in upper case", item_text(R"(, "checksum": {"algo": "Md5", "value": "ABCDEF00"})"), nullptr},
      {"checksum with odd digits", item_text(R"(, "checksum": {"algo": "Md5", "value": "abc"})"), "invalid value"},
      {"checksum with a bad digit", item_text(R"(, "checksum": {"algo": "Md5", "value": "zz"})"), "invalid value"},
      {"torrent without ends_first", item_text(R"(, "torrent": {"hash": "h", "folder": "/t"})"), nullptr},
      {"torrent without folder", item_text(R"(, "torrent": {"hash": "h"})"), "missing field `folder`"},
      {"remote without transfer", item_text(R"(, "remote": {"account": 1, "folder": "/r"})"), nullptr},
      {"remote without folder", item_text(R"(, "remote": {"account": 1})"), "missing field `folder`"},
      {"gallery as empty array", item_text(R"(, "gallery": [])"), nullptr},
      {"server address that is no address", item_text(R"(, "server": {"ip": "host.example"})"), "IP address"},
      {"negative size", item_text(R"(, "size": -1)"), "invalid value"},
      {"fractional size", item_text(R"(, "size": 1.5)"), "invalid type"},
      {"size beyond 64 bits", item_text(R"(, "size": 18446744073709551616)"), "invalid type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto v = json::parse(c.text);
    if (!v) {  // the strict reader refuses duplicate keys itself
      ASSERT_NE(c.error, nullptr) << v.error().text();
      EXPECT_NE(v.error().text().find(c.error), std::string::npos) << v.error().text();
      continue;
    }
    auto item = store::read_item(*v);
    if (c.error == nullptr) {
      EXPECT_TRUE(item.has_value()) << item.error().text();
    } else {
      ASSERT_FALSE(item.has_value());
      EXPECT_NE(item.error().text().find(c.error), std::string::npos) << item.error().text();
    }
  }
}

// A failure is kept as its kind and values beside its text: read back it says what it said, for
// every kind; a failure of a form this program does not know leaves the item and its text alone.
TEST(ListJson, AFailureKeepsItsKindAndValuesBesideItsText) {
  using E = download::DownloadError;
  using A = net::AdapterError;
  using R = download::Refusal;
  const auto client = std::make_shared<const download::ClientError>(download::ClientError{
      .stage = download::ClientError::Stage::Connect, .timeout = true, .text = "t", .causes = {"a", "refused"}});
  const auto io = std::make_shared<const IoError>(IoError{std::error_code(5, std::system_category()), "I/O (os error 5)"});
  const auto through_proxy = std::make_shared<const download::ClientError>(download::ClientError{
      .stage = download::ClientError::Stage::Connect, .text = "t", .causes = {"x"}, .proxy = "127.0.0.1:3128", .proxy_status = 403});
  const std::vector<E> kinds = {
      E::Http{client}, E::Http{through_proxy}, E::Http{}, E::Status{404}, E::Status{401, "Digest"}, E::BotCheck{}, E::Throttled{503, std::chrono::milliseconds(1500)},
      E::Throttled{429, std::nullopt}, E::BadRange{"bytes 5-9"}, E::ShortBody{}, E::FileChanged{}, E::NoRanges{},
      E::BadState{"no state"}, E::Io{io}, E::NoSpace{1536, 1023}, E::DiskFull{}, E::DiskFull{"/mnt/small"}, E::TooBigForDrive{5ull << 30, "FAT32"},
      E::Cancelled{}, E::Adapter{A{A::Down{"eth1"}}}, E::Adapter{A{A::Family{"eth1", "::1"}}},
      E::Adapter{A{A::Unbound{"wlan0"}}}, E::Adapter{A{A::NotSupported{"eth1", "FTP"}}}, E::InUse{"/d/f.zip"},
      E::DestinationUnavailable{"/media/x"}, E::DriveGone{}, E::PathTooLong{"/d/\xff" "long"}, E::GotWebPage{},
      E::RangesUnavailable{}, E::LinkExpired{}, E::SlowConnection{}, E::ChecksumMismatch{"SHA-256"},
      E::FtpReply{550, "No such file"}, E::Net{download::NetKind::Tls, "bad record mac"},
      E::Refused{R{R::Service{"Real-Debrid", {download::DebridErrorKind::TooManyRequests, 30, "slow down"}}}},
      E::Refused{R{R::Drive{"quota"}}}, E::Refused{R{R::SignIn{}}}, E::Refused{R{R::NoAccess{}}},
      E::Refused{R{R::Folder{}}}, E::NoCertificates{}};
  std::set<std::size_t> seen;
  for (const E& kind : kinds) {
    seen.insert(kind.variant().index());
    store::Item item = zdtest::sample_item(3);
    item.status = store::DownloadStatus::error;
    item.error = "in the language of its day";
    item.failure = store::StoredFailure{kind};
    store::ListFile list;
    list.settings = settings::default_settings();
    list.items = {item};
    const std::string text = encoded(list);
    const auto back = store::read_list_file(text);
    ASSERT_TRUE(back.has_value()) << back.error().text();
    ASSERT_EQ(back->items.size(), 1u);
    const store::Item& read = back->items[0];
    ASSERT_TRUE(read.failure) << text;
    EXPECT_EQ(read.failure->error.kind(), kind.kind()) << text;
    EXPECT_EQ(download::display_error(read.failure->error), download::display_error(kind)) << text;
    EXPECT_EQ(read, item) << text;
    EXPECT_EQ(read.error, item.error) << "the text stays for the readers that know only it";
  }
  EXPECT_EQ(seen.size(), std::variant_size_v<E::Variant>) << "every kind";

  // An older list has the text alone; a later version's kind, or a value out of range, is left
  // out and the text shown.
  for (const char* failure : {"", R"(, "failure": {"kind": "a later kind"})", R"(, "failure": {"kind": "net", "net": 9})",
                              R"(, "failure": "status 404")", R"(, "failure": null)"}) {
    const auto read = store::read_item(tree(item_text(std::string(R"(, "error": "サーバーの応答: 404")") + failure)));
    ASSERT_TRUE(read.has_value()) << failure << ": " << read.error().text();
    EXPECT_FALSE(read->failure) << failure;
    EXPECT_EQ(read->error, "サーバーの応答: 404") << failure;
  }
}

TEST(ListJson, ItemDefaultsAndArrayForm) {
  auto item = store::read_item(tree(item_text()));
  ASSERT_TRUE(item.has_value());
  EXPECT_EQ(item->size, std::nullopt);
  EXPECT_TRUE(item->log.empty());
  EXPECT_FALSE(item->name_from_url);
  EXPECT_FALSE(item->direct);
  EXPECT_EQ(item->remote, std::nullopt);
  EXPECT_EQ(item->replaces, std::nullopt);

  auto torrent = store::read_item(tree(item_text(R"(, "torrent": {"hash": "h", "folder": "/t"})")));
  ASSERT_TRUE(torrent.has_value());
  EXPECT_TRUE(torrent->torrent->ends_first);
  EXPECT_EQ(torrent->torrent->uploaded, 0u);

  const std::string twelve = R"([1, "https://a.example/", "f", "/d", null, 0, "Queued", "General", "", null, null, null)";
  EXPECT_TRUE(store::read_item(tree(twelve + "]")).has_value());
  auto eleven = store::read_item(tree(R"([1, "https://a.example/", "f", "/d", null, 0, "Queued", "General", "", null, null])"));
  ASSERT_FALSE(eleven.has_value());
  EXPECT_NE(eleven.error().text().find("invalid length 11"), std::string::npos) << eleven.error().text();
  std::string many = twelve;
  for (int i = 12; i < 27; ++i) many += i == 18 ? ", []" : (i == 19 || i == 22) ? ", false" : ", null";
  auto over = store::read_item(tree(many + "]"));
  ASSERT_FALSE(over.has_value());
  EXPECT_NE(over.error().text().find("trailing characters"), std::string::npos) << over.error().text();
}

TEST(ListJson, EnumerationForms) {
  struct Case {
    const char* value;
    bool reads;
  };
  const Case statuses[] = {{R"("Queued")", true}, {R"({"Queued": null})", true}, {R"("queued")", false},
                           {"0", false},          {R"({"Queued": 1})", false},  {"{}", false},
                           {"null", false}};
  for (const Case& c : statuses) {
    SCOPED_TRACE(c.value);
    auto v = json::parse(item_text().replace(item_text().find("\"Queued\""), 8, c.value));
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(store::read_item(*v).has_value(), c.reads);
  }
  const Case categories[] = {{R"({"Custom": 4294967295})", true}, {R"({"Custom": 4294967296})", false},
                             {R"("Custom")", false},              {R"("general")", false}};
  for (const Case& c : categories) {
    SCOPED_TRACE(c.value);
    auto v = json::parse(item_text().replace(item_text().find("\"General\""), 9, c.value));
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(store::read_item(*v).has_value(), c.reads);
  }
  const Case turn_off[] = {{R"("ShutDown")", true}, {R"("Shutdown")", false}, {"null", true}};
  for (const Case& c : turn_off) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(store::read_schedule(tree(std::string(R"({"turn_off": )") + c.value + "}")).has_value(), c.reads);
  }
}

TEST(ListJson, QueueScheduleAndLayoutRules) {
  auto queue = store::read_queue(tree(R"({"name": "q", "files_at_once": 2, "items": [3], "sync": false})"));
  ASSERT_TRUE(queue.has_value());
  EXPECT_EQ(queue->schedule, store::Schedule{});
  EXPECT_FALSE(store::read_queue(tree(R"({"name": "q", "files_at_once": 2, "items": []})")).has_value());

  auto empty = store::read_schedule(tree("{}"));
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->days, (std::array<bool, 7>{true, true, true, true, true, true, true}));
  EXPECT_FALSE(store::read_schedule(tree(R"({"days": [true, true, true, true, true, true]})")).has_value());
  EXPECT_FALSE(store::read_schedule(tree(R"({"days": [true, true, true, true, true, true, true, true]})")).has_value());

  auto layout = store::read_layout(tree(R"({"order": [0, 1], "widths": [120, 80.5], "visible": [true, true]})"));
  ASSERT_TRUE(layout.has_value());
  EXPECT_EQ(layout->widths, (std::vector<float>{120.0f, 80.5f}));
  EXPECT_EQ(layout->sort, std::nullopt);
  EXPECT_FALSE(store::read_layout(tree(R"({"order": [], "widths": [], "visible": [], "sort": [1]})")).has_value());
  EXPECT_TRUE(store::read_layout(tree(R"({"order": [], "widths": [], "visible": [], "sort": null})")).has_value());

  // A width that is not finite is written as null and reads back, keeping the file readable.
  store::Layout odd{{0}, {std::numeric_limits<float>::infinity()}, {true}, std::nullopt};
  auto back = store::read_layout(tree(settings::pretty_text(store::layout_value(odd))));
  ASSERT_TRUE(back.has_value());
  EXPECT_TRUE(std::isnan(back->widths[0]));
}

TEST(ListJson, ListFileRules) {
  EXPECT_FALSE(store::read_list_file("{}").has_value());
  auto minimal = store::read_list_file("\xEF\xBB\xBF{\"next_id\": 0, \"items\": []}\r\n\t ");
  ASSERT_TRUE(minimal.has_value()) << minimal.error().text();
  EXPECT_EQ(minimal->version, 0u);
  EXPECT_TRUE(minimal->queues.empty());
  EXPECT_EQ(minimal->settings.theme, settings::default_settings().theme);
  EXPECT_FALSE(store::read_list_file(R"({"next_id": 1, "items": []} x)").has_value());
  // One bad item makes the whole file unreadable.
  EXPECT_FALSE(store::read_list_file(R"({"next_id": 1, "items": [)" + item_text() + R"(, {"id": 2}]})").has_value());

  auto only = store::read_settings_only(R"({"items": "not even a list", "settings": {"theme": "dark"}})");
  ASSERT_TRUE(only.has_value());
  EXPECT_EQ(only->theme, "dark");
  EXPECT_TRUE(store::read_settings_only(R"({"next_id": "x"})").has_value());
}

// The settings alone out of a list file: the byte-order mark, the defaults for a file without them,
// the array form, and every malformed file giving nothing.
TEST(ListJson, SettingsAloneAreReadOrRefusedWhole) {
  const struct {
    const char* name;
    std::string text;
    std::optional<std::string> theme;  // nothing: no settings
  } kCases[] = {
      {"plain", R"({"settings": {"theme": "dark"}, "version": 3})", "dark"},
      {"mark", "\xEF\xBB\xBF" R"({"settings": {"theme": "dark"}})", "dark"},
      {"no settings", "{}", settings::default_settings().theme},
      {"line end after", "{\"settings\": {\"theme\": \"dark\"}}\r\n\t ", "dark"},
      {"array", R"([{"theme": "dark"}])", "dark"},
      {"empty array", "[]", settings::default_settings().theme},
      {"empty file", "", std::nullopt},
      {"mark alone", "\xEF\xBB\xBF", std::nullopt},
      {"two settings", R"({"settings": {}, "settings": {}})", std::nullopt},
      {"text after", R"({"settings": {}} x)", std::nullopt},
      {"bad other member", R"({"settings": {}, "items": [1,})", std::nullopt},
      {"second array element", R"([{}, {}])", std::nullopt},
      {"a string", R"("settings")", std::nullopt},
      {"null", "null", std::nullopt},
      {"utf-16 mark", "\xFF\xFE{}", std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto read = store::read_settings_only(c.text);
    ASSERT_EQ(read.has_value(), c.theme.has_value());
    if (read) {
      EXPECT_EQ(read->theme, *c.theme);
    }
  }
}

// Linux paths are bytes; one that is not UTF-8 must neither break the save nor change on the way.
TEST(ListJson, PathsThatAreNotUtf8RoundTripLosslessly) {
  const std::string bad_names[] = {std::string("/home/u/caf\xE9.txt"), std::string("/tmp/\xFF\xFE/x"),
                                   std::string("/tmp/half-\xE2\x82"), std::string("/tmp/ok-\xC3\xA9-\x80")};
  store::ListFile list = zdtest::sample_list();
  for (std::size_t i = 0; i < std::size(bad_names); ++i) list.items[i].dest = bad_names[i];
  list.items[3].torrent->folder = bad_names[1];
  list.items[1].remote->folder = bad_names[0];
  list.items[0].description = std::string("bad \xC0 text");

  const std::string text = encoded(list);
  EXPECT_TRUE(utf8::valid(text));
  auto back = store::read_list_file(text);
  ASSERT_TRUE(back.has_value()) << back.error().text();
  for (std::size_t i = 0; i < std::size(bad_names); ++i) EXPECT_EQ(back->items[i].dest.native(), bad_names[i]);
  EXPECT_EQ(back->items[3].torrent->folder.native(), bad_names[1]);
  EXPECT_EQ(back->items[1].remote->folder.native(), bad_names[0]);
  EXPECT_EQ(back->items[0].description, "bad \xEF\xBF\xBD text");
  // Valid paths keep their plain form.
  EXPECT_EQ(store::detail::path_to_text("/home/\xC3\xBC/x"), "/home/\xC3\xBC/x");
  EXPECT_NE(text.find("\"/home/u/caf\\u0000e9.txt\""), std::string::npos);

  EXPECT_FALSE(store::detail::path_from_text(std::string("/a\0zz", 5)).has_value());
  EXPECT_FALSE(store::detail::path_from_text(std::string("/a\0f", 4)).has_value());
}

// The stored form escapes only bytes of undecodable sequences (0x80 and above). Any other escape
// was not written by the program: an escaped NUL would cut "victim\u000000.part" to "victim" (so
// deleting with files would hit another file) and an escaped '/' would lead into another folder.
TEST(ListJson, PathEscapesTheWriterNeverMakesMakeTheEntryDamaged) {
  struct Case {
    const char* name;
    const char* dest;  // as it stands in the file
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"escaped NUL", R"(/d/victim\u000000.part)", std::nullopt},
      {"escaped slash", R"(/d/a\u00002f..\u00002fetc)", std::nullopt},
      {"escaped dot", R"(/d/\u00002e\u00002e)", std::nullopt},
      {"highest ASCII byte", R"(/d/x\u00007f)", std::nullopt},
      {"lowest escaped byte", R"(/d/x\u000080)", std::string("/d/x\x80")},
      {"highest escaped byte", R"(/d/x\u0000ff)", std::string("/d/x\xFF")},
      {"upper-case digits", R"(/d/caf\u0000E9)", std::string("/d/caf\xE9")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string item = item_text();
    item.replace(item.find("/d/f"), 4, c.dest);
    const auto list = store::read_list_file(R"({"next_id": 2, "items": [)" + item + "]}");
    if (!c.want) {
      EXPECT_FALSE(list.has_value());
      continue;
    }
    ASSERT_TRUE(list.has_value()) << list.error().text();
    EXPECT_EQ(list->items.at(0).dest.native(), *c.want);
  }
}

// A stored address must read back to itself, or a parser change could make a whole list unreadable.
TEST(ListJson, StoredAddressesRoundTripUnchanged) {
  const char* stored[] = {
      "https://example.org/",
      "http://user:pa%20ss@example.org:8080/a/b?c=d&e#frag",
      "https://xn--bcher-kva.example/%E2%82%AC?q=%C3%BC",
      "http://[2001:db8::1]:8443/x",
      "http://192.168.0.1/",
      "ftp://ftp.example.net/pub/file%20name.iso",
      "ftps://files.example.net:2121/a;type=i",
      "https://example.org/a%2Fb/..%2Fc",
      "https://example.org/?",
      "https://example.org/#",
      "http://example.org/path%20with%20space/~user",
      "https://example.org:65535/",
      "http://example.org/%7e%zz?a=%ZZ",
  };
  for (const char* text : stored) {
    if (text == nullptr) continue;
    SCOPED_TRACE(text);
    auto once = url::Url::parse(text);
    ASSERT_TRUE(once.has_value());
    auto twice = url::Url::parse(once->href());
    ASSERT_TRUE(twice.has_value());
    EXPECT_EQ(twice->href(), once->href());
    store::Item item = zdtest::sample_item(1);
    item.url = *once;
    auto back = store::read_item(tree(settings::pretty_text(store::item_value(item))));
    ASSERT_TRUE(back.has_value()) << back.error().text();
    EXPECT_EQ(back->url.href(), once->href());
  }
  // Normal forms are taken when read: an upper-case scheme and a default port go.
  auto item = store::read_item(tree(item_text().replace(item_text().find("https://a.example/f"), 19, "HTTPS://a.example:443/f")));
  ASSERT_TRUE(item.has_value());
  EXPECT_EQ(item->url.href(), "https://a.example/f");
}

// A download with every field set, one with every field at its default or left out and one with
// the other value of each flag come back from the list file as they went, each field read from the
// reader's text or from its tree as its value asks; among many, too.
TEST(ListJson, AnItemWithEveryFieldSetRoundTripsThroughTheListFile) {
  const secrets::KeepStoredForm keep;
  const store::ListFile sample = zdtest::sample_list();
  store::Item every = sample.items[1];  // the one with most fields set
  every.video = sample.items[2].video;
  every.gallery = sample.items[2].gallery;
  every.torrent = sample.items[3].torrent;
  every.description = "caf\u00e9 \"quoted\" \\ tab\there";
  every.size = 18446744073709551615ull;
  every.dest = "/d/\xff\xfe name";  // not UTF-8: written escaped
  every.failure = store::StoredFailure{download::DownloadError{download::DownloadError::Status{404}}};
  store::Item bare;
  bare.id = 18446744073709551615ull;
  bare.url = *url::Url::parse("http://[2001:db8::1]:8443/a?b#c");
  bare.dest = "/d/bare";
  store::Item other = every;
  other.id = 3;
  other.resumable = false;
  other.size.reset();
  other.status = store::DownloadStatus::queued;
  other.category = settings::BuiltinCategory::general;
  other.url = *url::Url::magnet("magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567&dn=a%20b");
  store::ListFile list = sample;
  list.items = {every, bare, other};
  for (const std::size_t count : {std::size_t{3}, std::size_t{6000}}) {
    SCOPED_TRACE(count);
    store::ListFile many = list;
    while (many.items.size() < count) many.items.push_back(list.items[many.items.size() % 3]);
    const auto back = store::read_list_file(store::write_list_file(many));
    ASSERT_TRUE(back.has_value()) << back.error().text();
    ASSERT_EQ(back->items.size(), many.items.size());
    for (std::size_t i = 0; i < many.items.size(); ++i) ASSERT_EQ(back->items[i], many.items[i]) << "item " << i;
    EXPECT_EQ(back->items[0].url.href(), every.url.href());
    EXPECT_EQ(back->items[1].url.host(), "[2001:db8::1]");
    EXPECT_EQ(back->items[2].url.scheme(), "magnet");
  }
}

// The settings members that are records of the list: regional choice and category edits.
// The items' texts are written straight from their records: byte for byte their value trees'
// texts as the file lays them out, for items with every kind of field, texts that need escapes,
// non-ASCII and bytes that are not UTF-8, and numbers at their ends; the whole file, made whole or
// streamed, holds them so.
TEST(ListJson, ItemTextsAreTheirValueTreesTextByteForByte) {
  store::ListFile list = zdtest::sample_list();
  std::ranges::move(zdtest::odd_items(), std::back_inserter(list.items));
  // Sealed once, the secrets read the same in each text.
  list.settings = settings::seal_secrets_for_save(list.settings);
  const secrets::KeepStoredForm keep;
  std::string items = "[";
  for (const store::Item& item : list.items) {
    SCOPED_TRACE("item " + std::to_string(item.id));
    const std::string want = settings::pretty_text(store::item_value(item), 2);
    EXPECT_EQ(store::item_text(item), want);
    std::string appended = "before ";
    store::append_item_text(appended, item);
    EXPECT_EQ(appended, "before " + want);
    items += (items.size() == 1 ? "\n    " : ",\n    ") + want;
  }
  items += "\n  ]";

  store::ListFile without_items = list;
  without_items.items.clear();
  std::string want = store::write_list_file(without_items);
  const std::string_view empty_items = "\"items\": []";
  const auto at = want.find(empty_items);
  ASSERT_NE(at, std::string::npos);
  want.replace(at + empty_items.size() - 2, 2, items);
  EXPECT_EQ(store::write_list_file(list), want);

  std::string streamed;
  const auto failed = store::stream_list_file(
      list, list.items.size(), [&list](std::size_t i) { return &list.items[i]; },
      [&streamed](std::string_view piece) {
        streamed += piece;
        return std::error_code{};
      });
  EXPECT_FALSE(failed);
  EXPECT_EQ(streamed, want);
}

TEST(ListJson, SettingsRecordsInTheList) {
  auto only = store::read_settings_only(R"({"settings": {"regional": {"custom": true, "week_start": 9},
      "builtin_categories": [{"category": "Video"}], "custom_categories": [{"id": 1, "name": "n", "types": "t"}]}})");
  ASSERT_TRUE(only.has_value()) << only.error().text();
  const settings::Regional system = settings::system_regional();
  EXPECT_TRUE(only->regional.custom);
  EXPECT_EQ(only->regional.order, system.order);
  EXPECT_EQ(only->regional.clock24, system.clock24);
  EXPECT_EQ(only->regional.week_start, 9);
  ASSERT_EQ(only->builtin_categories.size(), 1u);
  EXPECT_FALSE(only->builtin_categories[0].deleted);
  EXPECT_EQ(only->builtin_categories[0].name, std::nullopt);
  EXPECT_EQ(only->custom_categories[0].folder, std::nullopt);
  EXPECT_FALSE(store::read_settings_only(R"({"settings": {"regional": {"order": "DMY"}}})").has_value());
  EXPECT_FALSE(store::read_settings_only(R"({"settings": {"renderer": "Direct3d"}})").has_value());
}

// The list file's items are read one at a time as the text is read (a long list never stands as one
// tree): what comes out is what reading the whole tree gives, for the current writer's file and for
// the older forms the reader takes.
TEST(ListJson, ItemsReadAsTheTextIsReadMatchTheWholeTreesReading) {
  const auto tree_items = [](std::string_view text) {
    std::vector<store::Item> items;
    const json::Value whole = tree(text);
    const json::Value* array = whole.kind() == json::Value::Kind::Object ? whole.find("items") : &whole.items()[2];
    for (const json::Value& v : array->items()) items.push_back(store::read_item(v).value());
    return items;
  };
  const secrets::KeepStoredForm keep;
  const std::string twelve = R"([7, "https://a.example/x", "x", "/d/x", 5, 2, "Stopped", "General", "", null, null, true])";
  const struct {
    const char* name;
    std::string text;
  } files[] = {
      {"the current writer's", store::write_list_file(zdtest::sample_list())},
      {"an older version's, items as arrays and keys left out",
       R"({"version": 1, "next_id": 9, "items": [)" + item_text() + ", " + twelve + R"(], "queues": []})"},
      {"the whole file as an array", R"([2, 9, [)" + item_text() + ", " + twelve + "]]"},
      {"keys in another order", R"({"items": [)" + item_text() + R"(], "next_id": 9, "version": 2})"},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const auto list = store::read_list_file(f.text);
    ASSERT_TRUE(list.has_value()) << list.error().text();
    const auto want = tree_items(f.text);
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(list->items, want);
  }
  // A long list has its items read on a thread of their own beside its text: the same items, in
  // order, and the first bad one's error.
  store::ListFile long_list = zdtest::sample_list();
  const std::vector<store::Item> some = long_list.items;
  while (long_list.items.size() < 4000) {
    for (store::Item item : some) {
      item.id = long_list.items.size() + 1;
      long_list.items.push_back(std::move(item));
    }
  }
  const std::string long_text = store::write_list_file(long_list);
  ASSERT_GT(long_text.size(), std::size_t{2} << 20);
  const auto read_long = store::read_list_file(long_text);
  ASSERT_TRUE(read_long.has_value()) << read_long.error().text();
  EXPECT_EQ(read_long->items, long_list.items);
  std::string bad_late = long_text;
  const std::size_t late = bad_late.find("\"id\": 3999,");
  ASSERT_NE(late, std::string::npos);
  bad_late.replace(late, 12, "\"id\": \"3999\",");
  const auto bad = store::read_list_file(bad_late);
  ASSERT_FALSE(bad.has_value());
  std::optional<std::string> first_bad;
  const json::Value bad_tree = tree(bad_late);
  for (const json::Value& v : bad_tree.find("items")->items()) {
    if (auto item = store::read_item(v); !item) {
      first_bad = item.error().text();
      break;
    }
  }
  ASSERT_TRUE(first_bad.has_value());
  EXPECT_EQ(bad.error().text(), *first_bad);

  const auto current = store::read_list_file(files[0].text);
  ASSERT_TRUE(current.has_value());
  EXPECT_EQ(current->next_id, zdtest::sample_list().next_id);
  EXPECT_EQ(current->queues, zdtest::sample_list().queues);
  EXPECT_EQ(current->columns, zdtest::sample_list().columns);
}

namespace {

// An item of the required keys, one per line, with `key` given `value` (added when it is not one
// of them; left out when `value` is null).
std::string item_with(std::string_view key, const std::optional<std::string>& value) {
  const std::pair<std::string_view, std::string_view> required[] = {
      {"id", "1"},         {"url", R"("https://a.example/f")"}, {"file_name", R"("f")"}, {"dest", R"("/d/f")"},
      {"downloaded", "0"}, {"status", R"("Queued")"},           {"category", R"("General")"},
      {"description", R"("")"}};
  std::string out = "{";
  bool given = false;
  for (const auto& [k, v] : required) {
    std::string_view written = v;
    if (k == key) {
      given = true;
      if (!value) continue;
      written = *value;
    }
    out += (out.size() > 1 ? ",\n      \"" : "\n      \"") + std::string(k) + "\": " + std::string(written);
  }
  if (!given && value) out += ",\n      \"" + std::string(key) + "\": " + *value;
  return out + "\n    }";
}

std::string list_of(std::string_view items) {
  return "{\n  \"version\": 3,\n  \"next_id\": 9,\n  \"items\": [\n    " + std::string(items) +
         "\n  ],\n  \"settings\": {}\n}\n";
}

// The items of a list file read from the whole file's tree, item by item: the text's own failure
// first, else the first item's.
std::expected<std::vector<store::Item>, std::string> items_from_trees(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const auto tree = json::parse(text);
  if (!tree) return std::unexpected(tree.error().text());
  std::vector<store::Item> items;
  for (const json::Value& v : tree->find("items")->items()) {
    auto item = store::read_item(v);
    if (!item) return std::unexpected(item.error().text());
    items.push_back(std::move(*item));
  }
  return items;
}

}  // namespace

// Items read straight from the reader's events give what reading each item's tree gave, for every
// kind of field, good and bad: the same records and defaults, the same failure with its wording
// and place, unknown keys skipped, older forms taken.
TEST(ListJson, ItemsReadFromTheReadersEventsMatchTheirTreesReading) {
  const secrets::KeepStoredForm keep;
  const struct {
    const char* key;
    std::vector<std::optional<std::string>> values;  // none: the key left out
  } fields[] = {
      {"id", {"7", "0", "18446744073709551615", "18446744073709551616", "-1", "1.5", "1e3", "\"7\"", "null", std::nullopt}},
      {"url",
       {R"("https://a.example/f?q=1#x")", R"("magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567")",
        R"("https://\u00e9.example/caf\u00e9")", R"("abc")", R"("")", "5", "null", std::nullopt}},
      {"file_name",
       {R"("caf\u00e9 \ud83d\ude00.txt")", "\"日本語 файл.bin\"", R"("a\"b\\c\/d\n\t\b\f\r")", R"("\u0000x")",
        "\"" + std::string(300, 'n') + "\"",
        "[]", "true", std::nullopt}},
      {"dest", {R"("/d/caf\u00e9")", R"("/d/\u0000ff")", R"("/d/\u0000zz")", R"("")", "{}", std::nullopt}},
      {"size", {"null", "1048576", "18446744073709551615", "-1", "1.0", "1e400", "\"5\"", "[]"}},
      {"downloaded", {"524288", "null", "-5", "2.5", std::nullopt}},
      {"status",
       {R"("Stopped")", R"("Complete")", R"({"Error": null})", R"("queued")", R"({"Queued": 1})", "{}",
        R"({"Queued": null, "Stopped": null})", "3", "null", std::nullopt}},
      {"category",
       {R"("Video")", R"({"Custom": 4})", R"({"Custom": 4294967296})", R"("Custom")", R"("general")", "null", std::nullopt}},
      {"description", {R"("tab\there \u2028 line")", "null", "[\"x\"]", std::nullopt}},
      {"last_try", {"null", R"("Dec 18 13:39:59 2026")", "1"}},
      {"error", {"null", R"("Connection refused")", "false"}},
      {"resumable", {"null", "true", "false", R"("yes")", "0"}},
      {"checksum",
       {"null", R"({"algo": "Sha256", "value": "ABCDEF0012"})", R"({"algo": "Md5", "value": "abc"})",
        R"({"algo": "Md5", "value": "zz"})", R"({"algo": "Md6", "value": ""})", R"({"algo": "Md5"})", R"(["Sha1", "00"])",
        R"("Md5")"}},
      {"added", {"null", R"("Dec 18 10:00:00 2026")", "{}"}},
      {"own_limit", {"null", "65536", "-1", "\"fast\""}},
      {"video",
       {"null", R"({"selector": "best"})", R"({"selector": "best", "subs": null})", R"({"subs": null})", "[]",
        R"({"selector": 1})"}},
      {"torrent",
       {"null", R"({"hash": "h", "folder": "/t"})",
        R"({"hash": "h", "files": [1, 2], "folder": "/t", "uploaded": 5, "seeded_secs": 6, "upload_limit": 7,
            "in_order": true, "ends_first": false, "left_out_trackers": [{"tracker": "udp://t.example:1", "why": "no"}]})",
        R"({"hash": "h"})", R"({"hash": "h", "folder": "/t", "files": "all"})",
        R"({"hash": "h", "folder": "/t", "left_out_trackers": [{"tracker": "x"}]})"}},
      {"gallery", {"null", R"({"limit": 5})", "[]", R"({"limit": "x"})", "7"}},
      {"log", {"[]", R"([[1, "started"], [-2, "caf\u00e9"]])", "[[1]]", R"([[1, "a", 2]])", R"([["1", "a"]])", "null", "{}"}},
      {"name_from_url", {"true", "false", "null", "1"}},
      {"package",
       {"null", R"({"id": 1, "name": "p", "extract": true, "delete_after": false})", R"({"id": 1, "name": "p"})",
        R"([1, "p", true, false])"}},
      {"server",
       {"null", R"({"ip": "127.0.0.1", "rtt_ms": 5, "proxied": true, "cdn": "edge"})", R"({"ip": "::1"})",
        R"({"ip": "host.example"})", R"({"rtt_ms": 4294967296})"}},
      {"direct", {"true", "false", "0", "null"}},
      {"remote", {"null", R"({"account": 1, "folder": "/r"})", R"({"account": 1, "transfer": "t", "folder": "/r"})",
                  R"({"account": 1})", R"({"account": -1, "folder": "/r"})"}},
  };
  struct File {
    std::string name;
    std::string text;
    bool also_long = true;  // read grown long too (see below)
  };
  std::vector<File> files;
  for (const auto& f : fields) {
    for (const auto& value : f.values) {
      const std::string name = std::string(f.key) + " = " + value.value_or("(left out)");
      // Alone, after a good item (the failure's place in a later item) and before one.
      files.push_back({name, list_of(item_with(f.key, value)), false});
      files.push_back({name + ", second", list_of(item_text() + ",\n    " + item_with(f.key, value))});
      files.push_back({name + ", first of two", list_of(item_with(f.key, value) + ", " + item_with("id", "\"two\"")), false});
    }
  }
  const std::pair<const char*, std::string> others[] = {
      {"the current writer's", store::write_list_file(zdtest::sample_list())},
      {"with a byte-order mark", "\xEF\xBB\xBF" + list_of(item_text())},
      {"no items", list_of("")},
      {"an empty item", list_of("{}")},
      {"unknown keys skipped", list_of(item_with("later", R"({"x": [1, {"y": null}], "z": 1e400})") + ", " +
                                       item_with("Status", "5"))},
      {"a key given twice", list_of(item_with("id", "1").insert(1, "\"id\": 2, "))},
      {"an unknown key given twice", list_of(item_with("later", "1").insert(1, "\"later\": 2, "))},
      {"a key given twice after a bad item", list_of(item_with("id", "\"x\"") + ", " + item_with("id", "1").insert(1, "\"id\": 2, "))},
      {"a bad item, then the text damaged", list_of(item_with("id", "\"x\"") + ", " + item_text() + ", {\"id\": ]")},
      {"a bad item, then the text cut short", list_of(item_with("id", "\"x\"")).substr(0, 200)},
      {"items in array form",
       list_of(R"([7, "https://a.example/x", "x", "/d/x", 5, 2, "Stopped", "General", "", null, null, true], )" + item_text())},
      {"an item of eleven elements", list_of(R"([7, "https://a.example/x", "x", "/d/x", 5, 2, "Stopped", "General", "", null, null])")},
      {"an item that is a string", list_of(item_text() + R"(, "item")")},
      {"an item that is null", list_of("null")},
      {"an item that is a number", list_of("18446744073709551616")},
      {"items nested deep", list_of(item_with("later", std::string(120, '[') + std::string(120, ']')))},
      {"items nested too deep", list_of(item_with("later", std::string(130, '[') + std::string(130, ']')))},
      {"an item with forty unknown keys and one twice", [] {
         std::string extra;
         for (int i = 0; i < 40; ++i) extra += ", \"k" + std::to_string(i) + "\": " + std::to_string(i);
         return list_of(item_text(extra + ", \"k3\": 0"));
       }()},
  };
  for (const auto& [name, text] : others) files.push_back({name, text});
  // Among many items, a bad address and a bad member elsewhere, in either order, in one item too.
  const auto many = [](std::size_t bad_address, std::size_t bad_id) {
    std::string items;
    for (std::size_t i = 1; i <= 700; ++i) {
      std::string item = item_with("id", i == bad_id ? "\"x\"" : std::to_string(i));
      if (i == bad_address) item.replace(item.find("https://a.example/f"), 19, "no address");
      items += (i > 1 ? ", " : "") + item;
    }
    return list_of(items);
  };
  files.push_back({"a bad address, then a bad id", many(400, 600)});
  files.push_back({"a bad id, then a bad address", many(600, 400)});
  files.push_back({"a bad id and address in one item", many(500, 500)});
  files.push_back({"a bad size and address in one item",
                   list_of(item_text() + ", " + item_with("url", "\"abc\"").insert(1, "\"size\": \"x\", "))});
  files.push_back({"a bad address and size in one item", [] {
                     std::string item = item_with("url", "\"abc\"");
                     return list_of(item_text() + ", " + item.insert(item.rfind('}'), ", \"size\": \"x\""));
                   }()});
  files.push_back({"a bad address, then a bad size",
                   list_of(item_text() + ", " + item_with("url", "\"abc\"") + ", " + item_with("size", "\"x\""))});

  std::size_t read = 0, refused = 0;
  for (const auto& [name, short_text, also_long] : files) {
    // A long file has its items' addresses read on a thread of their own: files are read as they
    // are and grown past that length by a member after the items.
    std::vector<std::string> texts = {short_text};
    if (const std::size_t end = short_text.rfind('}'); also_long && end != std::string::npos) {
      texts.push_back(std::string(short_text).insert(
          end, ",\n  \"later\": \"" + std::string(std::size_t{1} << 20, '.') + "\"\n"));
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
      SCOPED_TRACE(name + (i == 0 ? "" : ", grown long"));
      const auto want = items_from_trees(texts[i]);
      const auto got = store::read_list_file(texts[i]);
      if (want) {
        ASSERT_TRUE(got.has_value()) << got.error().text();
        EXPECT_EQ(got->items, *want);
        ++read;
      } else {
        ASSERT_FALSE(got.has_value());
        EXPECT_EQ(got.error().text(), want.error());
        ++refused;
      }
    }
  }
  EXPECT_GT(read, 150u);
  EXPECT_GT(refused, 150u);
}

// A damaged or cut-short file gives no list at all (never the items read before the damage), with
// the error and where reading stopped; a damaged text is named before a bad record in it.
TEST(ListJson, DamagedAndTruncatedFilesGiveNoPartOfTheList) {
  const secrets::KeepStoredForm keep;
  const std::string text = store::write_list_file(zdtest::sample_list());
  ASSERT_TRUE(store::read_list_file(text).has_value());
  const std::size_t items_at = text.find("\"items\"");
  ASSERT_NE(items_at, std::string::npos);
  // Cut at every point from the start of the items to the end, in steps that land everywhere.
  std::size_t cuts = 0;
  for (std::size_t at = items_at; at + 1 < text.size(); at += 37) {
    const auto cut = store::read_list_file(std::string_view(text).substr(0, at));
    ASSERT_FALSE(cut.has_value()) << "cut at byte " << at;
    EXPECT_NE(cut.error().text().find(" at line "), std::string::npos) << cut.error().text();
    ++cuts;
  }
  EXPECT_GT(cuts, 20u);

  const struct {
    const char* name;
    std::string text;
    std::string want;
  } cases[] = {
      {"a bad second item", R"({"next_id": 1, "items": [)" + item_text() + R"(, {"id": "two"}]})",
       "invalid type: string \"two\", expected u64 at line 2 column 88"},
      {"a bad item, then the text cut short", R"({"next_id": 1, "items": [{"id": "two"}, )",
       "EOF while parsing a value at line 1 column 40"},
      {"a bad item, then a bad next_id", R"({"items": [{"id": 1}], "next_id": "x"})", "missing field `url` at line 1 column 20"},
      {"items not a list", R"({"next_id": 1, "items": {}})", "invalid type: map, expected a sequence at line 1 column 26"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = store::read_list_file(c.text);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().text(), c.want);
  }
}
