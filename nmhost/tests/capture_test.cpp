// Capture decisions as tables of cases: the browser's name, why a download is left to the browser,
// hosts, address patterns, the video button, and the rules read from the list store.
#include "nmhost/capture_match.h"
#include "nmhost/message.h"
#include "nmhost/message_loop.h"

#include "ipc/capture_rules.h"
#include "testing/handed_addresses.h"
#include "testing/scoped_env.h"
#include "testing/temp_folder.h"

#include <gtest/gtest.h>

namespace {

using capture::DeclineReason;

TEST(BrowserName, BrandsBeforeAgent) {
  const struct {
    const char* agent;
    std::vector<std::string> brands;
    const char* want;
  } cases[] = {
      {"Mozilla/5.0 Chrome/120 Safari/537 Edg/120", {}, "Microsoft Edge"},
      {"Mozilla/5.0 Chrome/120 Safari/537 OPR/100", {}, "Opera"},
      {"Mozilla/5.0 Chrome/120 Safari/537", {}, "Google Chrome"},
      {"Mozilla/5.0 Version/17 Safari/605", {}, "Apple Safari"},
      {"Mozilla/5.0 Gecko/20100101 Firefox/128.0", {}, "Mozilla Firefox"},
      {"", {}, ""},
      {"Mozilla/5.0 Chrome/120 Safari/537", {"Chromium", "Brave"}, "Brave Browser"},
      {"Mozilla/5.0 Chrome/120", {"Microsoft Edge", "Brave"}, "Brave Browser"},
      {"Mozilla/5.0 Chrome/120", {"brave"}, "Google Chrome"},
      {"Mozilla/5.0 Firefox/128.0", {"Zen"}, "Zen Browser"},
      {"", {"Opera GX"}, "Opera"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(capture::browser_name(c.agent, c.brands), c.want);
  }
}

nmhost::Message download(std::string url, std::optional<std::string> filename = std::nullopt) {
  nmhost::Message m;
  m.url = std::move(url);
  m.filename = std::move(filename);
  m.user_agent = "Mozilla/5.0 Chrome/120 Safari/537";
  return m;
}

TEST(DecideDownload, ReasonsInCheckOrder) {
  capture::CaptureRules base = capture::default_rules();
  base.excluded_sites = "*.example.org blocked.net";
  base.excluded_addresses = {"*/private/*", "https://exact.test/a.zip"};
  base.capture_min_kb = 100;

  struct Case {
    const char* name;
    std::function<void(capture::CaptureRules&, nmhost::Message&)> setup;
    std::optional<DeclineReason> want;
  };
  const Case cases[] = {
      {"taken", [](auto&, auto&) {}, std::nullopt},
      {"integration off first", [](auto& r, auto& m) { r.advanced_integration = false; m.url = "https://h/a.txt"; },
       DeclineReason::IntegrationOff},
      {"explicit beats everything", [](auto& r, auto& m) { r.advanced_integration = false; m.is_explicit = true; },
       std::nullopt},
      {"unticked browser", [](auto& r, auto&) { r.browsers = {{"Google Chrome", false}}; }, DeclineReason::Browser},
      {"other browser unticked", [](auto& r, auto&) { r.browsers = {{"Opera", false}}; }, std::nullopt},
      {"type not listed", [](auto&, auto& m) { m.url = "https://h/notes.txt"; }, DeclineReason::FileType},
      {"prefix type R0*", [](auto&, auto& m) { m.url = "https://h/backup.r07"; }, std::nullopt},
      {"only the last dot counts", [](auto& r, auto& m) { r.auto_types = "TAR.GZ"; m.url = "https://h/a.tar.gz"; },
       DeclineReason::FileType},
      {"no dot", [](auto&, auto& m) { m.url = "https://h/download"; }, DeclineReason::FileType},
      {"name from the query-less path", [](auto& r, auto& m) { r.auto_types = "PHP"; m.url = "https://h/download.php?id=7"; },
       std::nullopt},
      {"filename over the address", [](auto&, auto& m) { m.url = "https://h/get?id=1"; m.filename = "C:\\dl\\setup.exe"; },
       std::nullopt},
      {"domain entry covers sub-hosts", [](auto&, auto& m) { m.url = "https://cdn.example.org/a.zip"; },
       DeclineReason::Site},
      {"domain entry needs the dot", [](auto&, auto& m) { m.url = "https://badexample.org/a.zip"; }, std::nullopt},
      {"site with user and port", [](auto&, auto& m) { m.url = "https://u:p@Blocked.NET:8443/a.zip"; },
       DeclineReason::Site},
      {"address pattern", [](auto&, auto& m) { m.url = "https://h/private/a.zip"; }, DeclineReason::Address},
      {"exact address, other scheme", [](auto&, auto& m) { m.url = "http://exact.test/a.zip"; }, std::nullopt},
      {"just below the minimum", [](auto&, auto& m) { m.size = 102399; }, DeclineReason::Small},
      {"at the minimum", [](auto&, auto& m) { m.size = 102400; }, std::nullopt},
      {"size 0 is unknown", [](auto&, auto& m) { m.size = 0; }, std::nullopt},
      {"minimum saturates", [](auto& r, auto& m) { r.capture_min_kb = 1ULL << 60; m.size = ~0ULL - 1; },
       DeclineReason::Small},
      {"final address excluded", [](auto&, auto& m) { m.final_url = "https://dl.example.org/a.zip"; },
       DeclineReason::Site},
      {"small before final address", [](auto&, auto& m) { m.size = 5; m.final_url = "https://dl.example.org/a.zip"; },
       DeclineReason::Small},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    capture::CaptureRules rules = base;
    nmhost::Message m = download("https://h/a.zip");
    c.setup(rules, m);
    EXPECT_EQ(capture::decide_download(m, rules), c.want);
  }
}

TEST(DeclineReasons, WordsNamesAndParsing) {
  const struct {
    DeclineReason reason;
    const char* word;
    const char* name;
  } rows[] = {{DeclineReason::IntegrationOff, "integration-off", "IntegrationOff"},
              {DeclineReason::Browser, "browser", "Browser"},
              {DeclineReason::FileType, "file-type", "FileType"},
              {DeclineReason::Site, "site", "Site"},
              {DeclineReason::Address, "address", "Address"},
              {DeclineReason::Small, "small", "Small"}};
  for (const auto& r : rows) {
    EXPECT_EQ(capture::reason_word(r.reason), r.word);
    EXPECT_EQ(capture::reason_name(r.reason), r.name);
    EXPECT_EQ(capture::parse_reason(r.word), r.reason);
  }
  EXPECT_EQ(capture::parse_reason("Browser"), std::nullopt);
  EXPECT_EQ(capture::parse_reason("site-access"), std::nullopt);
}

TEST(Addresses, HostsPatternsSchemesAndProxies) {
  EXPECT_EQ(capture::host_of("https://user:pw@Example.COM:8080/a?b#c"), "example.com");
  EXPECT_EQ(capture::host_of("http://[2001:DB8::1]:80/x"), "2001:db8::1");
  EXPECT_EQ(capture::host_of("example.com/path"), "example.com");

  const struct {
    const char* pattern;
    const char* address;
    bool match;
  } patterns[] = {
      {"example.com/a.zip", "https://example.com/a.zip", true},
      {"example.com/a.zip", "https://example.com/a.zip?x=1", false},
      {"https://example.com/a.zip", "http://example.com/a.zip", false},
      {"*", "ftp://anything/at/all", true},
      {"   ", "https://h/", false},
      {"*.zip", "https://H/A.ZIP", true},
      {"h/*/b*", "https://h/a/b/c", true},
  };
  for (const auto& p : patterns) {
    SCOPED_TRACE(p.pattern);
    EXPECT_EQ(capture::address_matches(p.pattern, p.address), p.match);
  }

  for (const auto* ok : {"HTTPS://h/a", "ftpes://h/a", "ftp://h"}) EXPECT_TRUE(nmhost::has_download_scheme(ok)) << ok;
  for (const auto* no : {"file:///a", "example.com/a.zip", "", "javascript://x"}) EXPECT_FALSE(nmhost::has_download_scheme(no)) << no;

  const struct {
    const char* text;
    std::optional<std::string> want;
  } proxies[] = {
      {"socks5://[::1]:1080", "socks5://[::1]:1080"},
      {" http://proxy.lan:+0080 ", "http://proxy.lan:80"},
      {"http://user:pw@proxy:8080", "http://user:pw@proxy:8080"},
      {"http://us%65r:p%40ss:w@rd@proxy:8080", "http://user:p%40ss%3Aw%40rd@proxy:8080"},
      {"socks5://only-user@[::1]:1080", "socks5://only-user@[::1]:1080"},
      {"http://:pw@proxy:8080", std::nullopt},
      {"http://user:pw@proxy:8080/path", std::nullopt},
      {"HTTP://proxy:8080", std::nullopt},
      {"http://proxy:0", std::nullopt},
      {"http://proxy:65536", std::nullopt},
      {"http://proxy:8080/path", std::nullopt},
      {"proxy:8080", std::nullopt},
  };
  for (const auto& p : proxies) {
    SCOPED_TRACE(p.text);
    EXPECT_EQ(nmhost::normalise_proxy(p.text), p.want);
  }
}

TEST(VideoButton, PanelSitesAndSwitches) {
  capture::CaptureRules rules = capture::default_rules();
  rules.video_panel_sites = "*.tube.test";
  rules.excluded_sites = "only-excluded.test";
  EXPECT_FALSE(capture::panel_allowed(rules, "https://www.tube.test/watch", "Google Chrome"));
  EXPECT_TRUE(capture::panel_allowed(rules, "https://only-excluded.test/v", "Google Chrome"));
  rules.video_panel = false;
  EXPECT_FALSE(capture::panel_allowed(rules, "https://other.test/v", "Google Chrome"));
}

TEST(StoredRules, ReadFromTheListStore) {
  const auto defaults = capture::default_rules();
  EXPECT_EQ(defaults.excluded_sites.size(), 131u);
  EXPECT_EQ(capture::read_rules(R"({"version":3,"items":[]})"), defaults);
  EXPECT_EQ(capture::read_rules(R"({"settings":{}})"), defaults);
  // The program reads a file that starts with a byte-order mark; so does the host.
  const auto bom = capture::read_rules("\xEF\xBB\xBF{\"settings\":{\"capture_min_kb\":7,\"other\":[1]}}");
  ASSERT_TRUE(bom);
  EXPECT_EQ(bom->capture_min_kb, 7u);
  const auto browsers = capture::read_rules(R"({"settings":{"browsers":[["Google Chrome",false]],"auto_types":""}})");
  ASSERT_TRUE(browsers);
  EXPECT_EQ(browsers->browsers.size(), 1u);
  EXPECT_EQ(browsers->auto_types, "");
  // An earlier built-in type list, reordered and in lower case, is upgraded.
  std::string earlier(capture::EARLIER_DEFAULT_TYPES[0]);
  for (char& c : earlier) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(capture::read_rules(R"({"settings":{"auto_types":")" + earlier + R"("}})")->auto_types, capture::DEFAULT_TYPES);

  for (const char* bad : {R"({"settings":{"capture_min_kb":10.5}})", R"({"settings":{"capture_min_kb":-1}})",
                          R"({"settings":{"capture_min_kb":"10"}})", R"({"settings":null})",
                          R"({"settings":{"advanced_integration":true,"advanced_integration":false}})", "{} x"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(capture::read_rules(bad));
  }
}

}  // namespace

namespace {

TEST(Envelopes, DownloadAndVideoPage) {
  nmhost::Message m = download("https://h/a.zip", "C:\\dl\\");
  m.size = 0;
  m.final_url = "https://h/a.zip";
  m.post = "";
  m.post_type = "text/plain";
  m.proxy = "HTTP://p:1";
  m.proxy_pac = "function FindProxyForURL(u, h) { return 'DIRECT'; }";
  const auto e = nmhost::download_envelope(m).value();
  EXPECT_FALSE(e.name || e.size || e.final_url || e.proxy);
  EXPECT_EQ(e.post, "");
  EXPECT_EQ(e.post_type, "text/plain");
  EXPECT_EQ(e.proxy_pac, m.proxy_pac);
  m.proxy_pac = std::string(nmhost::kMaxProxyScript + 1, ' ') + "FindProxyForURL";
  EXPECT_FALSE(nmhost::download_envelope(m).value().proxy_pac);

  // A proxy with its login goes with the download; one with a login that does not read refuses the
  // hand-off, never sending the download around the proxy.
  m.proxy = "http://alice:s3cret@127.0.0.1:3128";
  EXPECT_EQ(nmhost::download_envelope(m).value().proxy, "http://alice:s3cret@127.0.0.1:3128");
  m.proxy = "HTTP://alice:s3cret@127.0.0.1:3128";
  const auto refused = nmhost::download_envelope(m);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().why, "refused");
  EXPECT_EQ(refused.error().error.value_or("").find("s3cret"), std::string::npos) << "the login is not repeated";

  const auto rules = capture::default_rules();
  nmhost::Message page;
  page.video = true;
  page.url = "HTTPS://tube.test/watch";
  EXPECT_EQ(nmhost::video_envelope(page, rules, "").error().error, "not an http(s) page");
  page.url = "https://tube.test/watch";
  page.src = "https://media.tube.test/v.mp4";
  page.title = "  ";
  const auto video = nmhost::video_envelope(page, rules, "");
  ASSERT_TRUE(video);
  EXPECT_EQ(video->video_page, "https://media.tube.test/v.mp4");
  EXPECT_EQ(video->referer, "https://tube.test/watch");
  EXPECT_FALSE(video->video_title || video->url);
  auto off = rules;
  off.video_panel = false;
  EXPECT_EQ(nmhost::video_envelope(page, off, "").error().why, "options");
  page.is_explicit = true;
  EXPECT_TRUE(nmhost::video_envelope(page, off, ""));
}

}  // namespace

namespace {

// The address of a download the extension reports, by the rule the assistant's add_download
// follows too (the same table runs there): taken without the white space around it, and one with a
// control character inside refused as malformed rather than decided by the capture rules.
TEST(HandedAddresses, TheSameRuleAsTheAssistantsDoor) {
  const fixture::TempFolder data("zd-nmhost-addresses", fixture::kPrivateFolder);
  const fixture::ScopedEnv data_dir("VORQ_DATA_DIR", data.path().string());
  const auto rules = capture::default_rules();
  for (const auto& c : fixture::handed_address_cases()) {
    SCOPED_TRACE(c.name);
    std::optional<ipc::LaunchRequest> handed;
    const auto answer = nmhost::answer_message(download(c.text), rules, [&](const ipc::LaunchRequest& e) {
      handed = e;
      return nmhost::ok_answer();
    });
    if (c.want) {
      ASSERT_TRUE(handed) << answer.error.value_or("");
      EXPECT_EQ(handed->url, *c.want);
      EXPECT_TRUE(answer.ok);
    } else {
      EXPECT_FALSE(handed);
      EXPECT_EQ(answer, nmhost::refusal_answer("refused", c.want.error()));
    }
  }
}

}  // namespace
