#include "core/form_text.h"
#include "crash/github.h"

#include <gtest/gtest.h>

#include "core/runtime.h"
#include "engine/download.h"
#include "testing/fixture_server.h"

namespace {

const crash::CodeHost kHost{.web_base = "https://web.test", .api_base = "https://api.test", .repository = "o/r"};

TEST(Github, FormEncoding) {
  EXPECT_EQ(form::encode_text("aZ09*-._ ~/:\"\n\r\xc3\xa9"), "aZ09*-._+%7E%2F%3A%22%0A%0D%C3%A9");
  EXPECT_EQ(form::encode_text(""), "");
}

TEST(Github, SearchAddress) {
  EXPECT_EQ(github::search_address("a b", kHost),
            "https://api.test/search/issues?q=repo%3Ao%2Fr+is%3Aissue+in%3Abody+%22a+b%22&sort=updated&per_page=5");
}

std::string issue_json(int number, const char* state) {
  return R"({"number":)" + std::to_string(number) + R"(,"title":"t)" + std::to_string(number) +
         R"(","html_url":"https://web.test/o/r/issues/)" + std::to_string(number) + R"(","state":")" + state +
         R"(","extra":[1]})";
}

TEST(Github, SearchAnswers) {
  struct Case {
    const char* name;
    std::string body;
    std::optional<std::uint64_t> want;  // number of the issue picked
  };
  const Case cases[] = {
      {"the first open one", R"({"total_count":3,"items":[)" + issue_json(1, "closed") + "," + issue_json(2, "open") + "," +
                                 issue_json(3, "open") + "]}",
       2},
      {"all closed: the first", R"({"items":[)" + issue_json(4, "closed") + "," + issue_json(5, "closed") + "]}", 4},
      {"a capital letter is not open", R"({"items":[)" + issue_json(6, "closed") + "," + issue_json(7, "Open") + "]}", 6},
      {"no items", R"({"items":[]})", std::nullopt},
      {"no items member", R"({"total_count":0})", std::nullopt},
      {"an item without html_url", R"({"items":[{"number":1,"title":"t","state":"open"}]})", std::nullopt},
      {"a negative number", R"({"items":[{"number":-1,"title":"t","html_url":"u","state":"open"}]})", std::nullopt},
      {"a fractional number", R"({"items":[{"number":1.5,"title":"t","html_url":"u","state":"open"}]})",
       std::nullopt},
      {"not JSON", "<html>rate limited</html>", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto found = github::read_search_answer(c.body);
    std::optional<std::uint64_t> got;
    if (found && !found->empty()) {
      github::sort_found_issues(*found);
      got = found->front().number;
    }
    EXPECT_EQ(got, c.want);
  }
}

std::optional<github::Found> search_at(fixture::FixtureServer& server, const std::string& signature) {
  rt::Runtime runtime;
  const crash::CodeHost host{.api_base = "http://127.0.0.1:" + std::to_string(server.port()), .repository = "o/r"};
  auto found = rt::block_on(runtime,
                            github::find_existing_report(runtime, signature, download::default_options(), host));
  return found ? *found : std::nullopt;
}

TEST(Github, SearchAgainstAServer) {
  fixture::FixtureServer server;
  server.reply("/search/issues", fixture::Reply{.body = R"({"items":[)" + issue_json(1, "closed") + "," +
                                                        issue_json(9, "open") + "]}",
                                                .times = 1});
  const auto found = search_at(server, "crash at main.cpp:10");
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, (github::Found{.number = 9, .title = "t9", .html_url = "https://web.test/o/r/issues/9", .state = "open"}));
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target,
            "/search/issues?q=repo%3Ao%2Fr+is%3Aissue+in%3Abody+%22crash+at+main.cpp%3A10%22&sort=updated&per_page=5");
  EXPECT_EQ(requests[0].header("Accept"), "application/vnd.github+json");
  EXPECT_EQ(requests[0].header("User-Agent"), "ZaroDownload crash reporter");
  EXPECT_FALSE(requests[0].header("Authorization"));

  for (const int status : {403, 404, 500}) {
    SCOPED_TRACE(status);
    server.reply("/search/issues", fixture::Reply{.status = status, .body = R"({"items":[)" + issue_json(1, "open") + "]}",
                                                  .times = 1});
    EXPECT_FALSE(search_at(server, "x"));
  }
}

TEST(Github, SearchWithoutAServer) {
  std::uint16_t port = 0;
  {
    fixture::FixtureServer gone;
    port = gone.port();
  }
  rt::Runtime runtime;
  const crash::CodeHost host{.api_base = "http://127.0.0.1:" + std::to_string(port), .repository = "o/r"};
  auto found = rt::block_on(runtime, github::find_existing_report(runtime, "x", download::default_options(), host));
  ASSERT_TRUE(found);
  EXPECT_FALSE(*found);
}

TEST(Github, NewIssueAddress) {
  const std::string base = "https://web.test/o/r/issues/new?template=crash.yml&title=";
  EXPECT_EQ(github::new_issue_url("", {{"version", "1.0 beta"}}, "r", "n", kHost),
            base + "&version=1.0+beta&report=r");

  const std::string fixed = base + "Crash&report=";
  const std::size_t room = github::kMaxIssueAddress - fixed.size();
  const std::string tail = "%0A%0Acut%0A";

  // Exactly room: sent whole, without the note.
  const std::string exact(room, 'a');
  EXPECT_EQ(github::new_issue_url("Crash", {}, exact, "cut", kHost), fixed + exact);

  // CRLF lines: whole keeps the CRs; cut drops them.
  EXPECT_EQ(github::new_issue_url("Crash", {}, "a\r\nb\r\n", "cut", kHost), fixed + "a%0D%0Ab%0D%0A");
  const std::string line(1000, 'x');  // 1001 encoded with its line feed (1003)
  std::string report;
  for (int i = 0; i < 10; ++i) report += line + "\r\n";
  const std::string cut = github::new_issue_url("Crash", {}, report, "cut", kHost);
  EXPECT_LE(cut.size(), github::kMaxIssueAddress);
  const std::size_t lines = (room - tail.size()) / (line.size() + 3);
  std::string want = fixed;
  for (std::size_t i = 0; i < lines; ++i) want += line + "%0A";
  EXPECT_EQ(cut, want + tail);

  // A first line above the budget: only the note follows.
  EXPECT_EQ(github::new_issue_url("Crash", {}, std::string(room + 1, 'y'), "cut", kHost), fixed + tail);
}

}  // namespace
