// Hand-off helpers: which links take the page's cookies, and the origin mark of finished files.
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <filesystem>
#include <fstream>
#include <tuple>

#include "app/jobs/origin_mark.h"
#include "app/record/dns_fields.h"
#include "app/requests/answer_rows.h"
#include "app/requests/link_cookies.h"
#include "app/step/adapter_watch.h"
#include "engine/net/adapters.h"
#include "app/tests/test_env.h"
#include "core/url.h"
#include "store/automation_rows.h"

namespace {

TEST(CookiesForLink, OnlyOnThePageHostAndNeverDownToPlainHttp) {
  const std::tuple<const char*, std::optional<std::string>, bool> cases[] = {
      {"https://example.com/f.zip", "https://example.com/page", true},
      {"https://EXAMPLE.com/f.zip", "https://example.com/page", true},
      {"https://other.com/f.zip", "https://example.com/page", false},
      {"http://example.com/f.zip", "https://example.com/page", false},
      {"https://example.com/f.zip", "http://example.com/page", true},
      {"https://example.com/f.zip", std::nullopt, false},
      {"not an address", "https://example.com/", false},
  };
  for (const auto& [link, page, travels] : cases) {
    const auto got = app::cookies_for_link(link, page, std::string("a=1"));
    EXPECT_EQ(got.has_value(), travels) << link;
  }
  EXPECT_FALSE(app::cookies_for_link("https://example.com/", std::string("https://example.com/"), std::nullopt));
}

// The list answer's rows, written straight into its text, are the automation rows' own texts:
// escapes, bytes that are not UTF-8, unknown sizes and dates, an error text or none.
TEST(ListAnswerRows, AreTheAutomationRowsTexts) {
  const std::optional<std::string> no_date, date = "Dec 18 10:00:00 2026";
  const struct {
    automation::DownloadInfo row;
  } kCases[] = {
      {{1, "f.zip", "https://a/f.zip", "/d", "Queued", std::nullopt, 0, 0, std::nullopt, "General", std::nullopt}},
      {{18446744073709551615ULL, "a \"b\" \\ c", "http://x/?q=\"", "/d/e", "Complete", 102400, 102400, 7, date,
        "Compressed", "gone"}},
      {{3, "tab\there\nnew\r\b\f\x01\x1f\x7f", "u", "p", "Error", 0, 0, 0, date, "Music", "line\nbreak"}},
      {{4, "\xff\xfe" "bad \xc3(", "ok\xe2\x82", "/\x80", "Stopped", 1, 0, 0, std::nullopt, "Bücher", std::nullopt}},
      {{5, "日本語 ü €", "https://b/ü", "/home/ü", "Downloading", std::nullopt, 5, 1, date, "", ""}},
  };
  for (const auto& c : kCases) {
    const auto& r = c.row;
    SCOPED_TRACE(r.id);
    std::string out = "[";
    const std::optional<std::string_view> error = r.error ? std::optional<std::string_view>(*r.error) : std::nullopt;
    automation::append_download_row(out, automation::DownloadRowView{.id = r.id, .file = r.file, .url = r.url, .path = r.path,
                                                       .status = r.status, .size = r.size, .downloaded = r.downloaded,
                                                       .speed = r.speed, .added = &r.added, .category = r.category,
                                                       .error = error});
    EXPECT_EQ(out, "[" + automation::row_text(r));
  }
  std::string queue;
  automation::append_queue_row(queue, "Main \"q\"", true, std::vector<std::uint64_t>{1, 2, 30});
  EXPECT_EQ(queue, automation::row_text(automation::QueueInfo{"Main \"q\"", true, {1, 2, 30}}));
  queue.clear();
  automation::append_queue_row(queue, "Empty", false, {});
  EXPECT_EQ(queue, automation::row_text(automation::QueueInfo{"Empty", false, {}}));
}

// A target's folder as the path's own parent_path gives it, plain or odd.
TEST(ListAnswerRows, TheFolderIsTheTargetsParentPath) {
  for (const std::string target : {"/d/f.bin", "/f.bin", "f.bin", "a/b/c", "", "/", "/d/", "//d//f", "/d/./f", "/d/../f",
                                   "./f", "../f", "/d/.hidden", "d/", "/a/b.c/d", "/a b/ü.bin"}) {
    std::string made;
    EXPECT_EQ(app::parent_folder(target, made), std::filesystem::path(target).parent_path().string()) << target;
  }
}

TEST(OriginMark, LeavesOutLoginsAndSigningQueries) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://user:pw@example.com/a.zip", "https://example.com/a.zip"},
      {"http://example.com:8080/a?x=1", "http://example.com:8080/a?x=1"},
      {"https://bucket.s3.amazonaws.com/a?X-Amz-Signature=abc&X-Amz-Expires=60", "https://bucket.s3.amazonaws.com/a"},
      {"https://cdn.example.com/a?token=secret", "https://cdn.example.com/a"},
  };
  for (const auto& [address, written] : cases) EXPECT_EQ(app::shareable_address(*url::Url::parse(address)), written);
}

std::optional<std::string> attribute(const std::filesystem::path& file, const char* name) {
  char buffer[512];
  const auto n = ::getxattr(file.c_str(), name, buffer, sizeof buffer);
  if (n < 0) return std::nullopt;
  return std::string(buffer, static_cast<std::size_t>(n));
}

TEST(OriginMark, MarksWebDownloadsOnly) {
  const auto folder = zdtest::root() / "mark";
  std::filesystem::create_directories(folder);
  const auto file = folder / "f.bin";
  std::ofstream(file) << "x";
  if (::setxattr(file.c_str(), "user.probe", "1", 1, 0) != 0) GTEST_SKIP() << "no user xattrs here";

  auto hook = app::origin_mark_hook(*url::Url::parse("https://u:p@example.com/f.bin"),
                                    std::string("https://example.com/page?sig=zz"));
  (*hook)(file);
  EXPECT_EQ(attribute(file, "user.xdg.origin.url"), "https://example.com/f.bin");
  EXPECT_EQ(attribute(file, "user.xdg.referrer.url"), "https://example.com/page");

  // Marking again replaces the whole mark; a referrer that is no web page, or a value with a line
  // break, never adds to it.
  struct Remark {
    const char* address;
    std::optional<std::string> referrer;
    const char* origin;
    std::optional<std::string> referrer_written;
  };
  const Remark remarks[] = {
      {"https://example.com/f.bin", std::nullopt, "https://example.com/f.bin", std::nullopt},
      {"https://example.com/f.bin", std::string("ftp://example.com/list"), "https://example.com/f.bin", std::nullopt},
      {"https://example.com/f.bin", std::string("htt"), "https://example.com/f.bin", std::nullopt},
      {"https://example.com/f.bin\r\nHostUrl=x", std::string("http://example.com/p\nZoneId=0"),
       "https://example.com/f.bin", std::string("http://example.com/p")},
  };
  for (const auto& r : remarks) {
    EXPECT_TRUE(app::write_origin_mark(file, "https://example.com/old", std::string("https://example.com/old-page")));
    EXPECT_TRUE(app::write_origin_mark(file, r.address, r.referrer));
    EXPECT_EQ(attribute(file, "user.xdg.origin.url"), r.origin) << r.address;
    EXPECT_EQ(attribute(file, "user.xdg.referrer.url"), r.referrer_written) << r.referrer.value_or("none");
  }

  const auto ftp_file = folder / "g.bin";
  std::ofstream(ftp_file) << "x";
  (*app::origin_mark_hook(*url::Url::parse("ftp://example.com/g.bin"), std::nullopt))(ftp_file);
  EXPECT_FALSE(attribute(ftp_file, "user.xdg.origin.url"));
}

}  // namespace

namespace {

TEST(AdapterState, NamesTheChosenAdapterOrItsAbsence) {
  EXPECT_EQ(app::adapter_state_of(net::AdapterChoice{}).kind, app::AdapterState::Kind::none);
  const auto missing = app::adapter_state_of(net::AdapterChoice::name_only("wlan9"));
  EXPECT_EQ(missing.kind, app::AdapterState::Kind::missing);
  EXPECT_EQ(missing.name, "wlan9");
  net::ResolvedAdapter eth{.label = "eth7", .name = "eth7", .index = 3, .ipv4 = asio::ip::make_address_v4("10.1.2.3")};
  const auto connected = app::adapter_state_of(net::AdapterChoice::resolved(eth));
  EXPECT_EQ(connected.kind, app::AdapterState::Kind::connected);
  EXPECT_EQ(connected.name, "eth7");
  EXPECT_EQ(connected.index, 3U);
  EXPECT_EQ(connected.addresses, std::vector<std::string>{"10.1.2.3"});
}

}  // namespace

namespace {

TEST(DnsFields, AStoredZeroModeShowsAsThree) {
  settings::Settings s;
  s.dns_provider = "custom";
  s.dns_servers = "9.9.9.9";
  for (const auto& [stored, shown] : {std::pair{0, 3}, std::pair{1, 1}, std::pair{3, 3}}) {
    s.dns_mode = static_cast<std::uint8_t>(stored);
    const auto fields = app::dns_fields(s);
    EXPECT_EQ(fields.mode, shown) << stored;
    EXPECT_EQ(fields.servers, "9.9.9.9");
    EXPECT_EQ(fields.reserved, 0U);
  }
}

}  // namespace
