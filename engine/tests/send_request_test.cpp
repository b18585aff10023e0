/*
 * Drives download::send_request against servers on this machine and checks what comes back: the
 * status or error, the final address, the body and the request headers. client_for builds a client
 * for an address, and ask runs one call to its end on the runtime and folds the result into an
 * Outcome. The nginx tests cover statuses and refreshes, the FixtureServer tests also look at the
 * requests the server recorded, and DriveRequests sends Google's host names to that same kind of
 * server. Replies are registered before the ask that needs them, and the recorded requests are
 * read after it.
 */
#include "engine/http/send_request.h"

#include "core/runtime.h"
#include "engine/tests/test_values.h"
#include "engine/transfer/failure_meaning.h"
#include "testing/fixture_server.h"
#include "testing/nginx.h"
#include "testing/pattern.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>
#include <tuple>

namespace {

using namespace std::chrono_literals;
using download::DownloadError;

using engine_test::u;
using engine_test::kDriveId;

// What one send_request call ended with, its answer's body read to the end.
struct Outcome {
  download::Result<int> status = std::unexpected(DownloadError::Cancelled{});
  std::string address;
  std::string body;
  http::HeaderList headers;
};

// Blocks until the coroutine has finished, which is what lets the task hold these parameters by
// reference. The token goes to the request and again to each body read, so a cancel can end either
// phase.
Outcome ask(rt::Runtime& runtime, std::shared_ptr<download::DownloadClient> client, const std::string& address,
            http::HeaderList headers = {}, std::shared_ptr<const std::string> body = nullptr,
            rt::CancelToken token = {}) {
  auto task = [&]() -> asio::awaitable<Outcome> {
    Outcome out;
    auto target = u(address);
    std::string agent = client->user_agent();
    std::shared_ptr<const download::DownloadClient> shared = client;
    auto got = co_await download::send_request(std::move(headers), std::move(target), std::move(shared),
                                               std::move(agent), token, body);
    if (!got) {
      out.status = std::unexpected(got.error());
      co_return out;
    }
    out.status = got->answer.status();
    out.address = got->answer.address().href();
    // These are the headers of the request, not of the server's answer: a cookie picked up on the
    // way shows up here.
    out.headers = got->headers;
    for (;;) {
      auto chunk = co_await download::next_chunk_or_cancel(got->answer, token);
      // A failed or cancelled read ends the loop just as the end of the body does. The status then
      // stays a success with a shorter body, so only a check on the body shows it.
      if (!chunk || !*chunk) break;
      out.body += **chunk;
    }
    co_return out;
  };
  return rt::block_on(runtime, task()).value();
}

std::shared_ptr<download::DownloadClient> client_for(rt::Runtime& runtime, const std::string& address,
                                                     download::DownloadOptions options = download::default_options()) {
  auto client = download::build_standalone_client(runtime, options, u(address));
  EXPECT_TRUE(client.has_value());
  return *client;
}

void write(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; }

TEST(SendRequestNginx, StatusesBecomeErrors) {
  // nginx adds a header to 403 and 503 answers only with `always`; without it /down would lose its
  // Retry-After and /bot the mark that tells it from /no, which is a 403 too.
  fixture::NginxServer nginx(
      {.server_extra = "location = /boom { return 500; } location = /busy { return 429; } "
                       "location = /down { add_header Retry-After 120 always; return 503; } "
                       "location = /bot { add_header cf-mitigated challenge always; return 403; } "
                       "location = /no { return 403; }"});
  fixture::write_pattern_file(nginx.root() / "file.bin", 5000);
  rt::Runtime runtime;
  auto client = client_for(runtime, nginx.url("/"));
  // Path, the error's displayed text, and whether a failure of the first request is worth a retry.
  // 429, 500 and 503 are; 404 and both kinds of 403 are not.
  const std::tuple<const char*, std::string, bool> cases[] = {
      {"/missing", "server answered 404", false},
      {"/boom", "server answered 500", true},
      {"/busy", "server busy (429)", true},
      {"/down", "server busy (503)", true},
      {"/bot", "the site's bot check refused the download", false},
      {"/no", "server answered 403", false},
  };
  for (const auto& [path, text, retryable] : cases) {
    SCOPED_TRACE(path);
    const auto got = ask(runtime, client, nginx.url(path));
    ASSERT_FALSE(got.status.has_value());
    EXPECT_EQ(download::display_error(got.status.error()), text);
    EXPECT_EQ(download::failure_meaning(got.status.error(), download::FailureSite::FirstRequest).action ==
                  download::FailureAction::Retry,
              retryable);
  }
  // A busy answer without Retry-After is still Throttled but carries no wait, while /down's 120
  // seconds arrive as 120'000 ms.
  const auto busy = ask(runtime, client, nginx.url("/busy")).status;
  EXPECT_EQ(busy.error().get_if<DownloadError::Throttled>()->wait, std::nullopt);
  const auto down = ask(runtime, client, nginx.url("/down")).status;
  EXPECT_EQ(down.error().get_if<DownloadError::Throttled>()->wait, std::optional<std::chrono::milliseconds>(120s));

  // A partial answer counts as success. The body starts at byte 100 of the 5000, so the pattern is
  // compared from that offset.
  const auto file = ask(runtime, client, nginx.url("/file.bin"), {{"Range", "bytes=100-"}});
  ASSERT_TRUE(file.status.has_value());
  EXPECT_EQ(*file.status, 206);
  EXPECT_TRUE(fixture::matches_pattern(100, file.body));
}

TEST(SendRequestNginx, RefreshHeaderAndMetaRefreshChains) {
  // The target is relative, so it has to be resolved against /wait to reach /file.bin.
  fixture::NginxServer nginx({.server_extra = "location = /wait { add_header Refresh \"0; url=file.bin\"; return 200 'wait'; }"});
  fixture::write_pattern_file(nginx.root() / "file.bin", 3000);
  // Each page points to the next, and m6.html points to m7.html, which is never written: following
  // that link too would end in a 404.
  for (int i = 1; i <= 6; ++i)
    write(nginx.root() / ("m" + std::to_string(i) + ".html"),
          "<html><head><meta http-equiv=\"refresh\" content=\"0; url=m" + std::to_string(i + 1) +
              ".html\"></head><body>page " + std::to_string(i) + "</body></html>");
  rt::Runtime runtime;
  auto client = client_for(runtime, nginx.url("/"));

  const auto refreshed = ask(runtime, client, nginx.url("/wait"));
  ASSERT_TRUE(refreshed.status.has_value()) << download::display_error(refreshed.status.error());
  EXPECT_EQ(refreshed.address, nginx.url("/file.bin"));
  EXPECT_TRUE(fixture::matches_pattern(0, refreshed.body));

  // Five refreshes are followed, m1 to m6. The sixth page is handed over as the answer although it
  // asks for a refresh itself.
  const auto sixth = ask(runtime, client, nginx.url("/m1.html"));
  ASSERT_TRUE(sixth.status.has_value()) << download::display_error(sixth.status.error());
  EXPECT_EQ(sixth.address, nginx.url("/m6.html"));
  EXPECT_NE(sixth.body.find("page 6"), std::string::npos);
}

TEST(SendRequestFixture, PagesWithoutRefresh) {
  fixture::FixtureServer srv;
  srv.serve("/page", {.body = "<html>set your cookie</html>", .content_type = "text/html", .chunked = true,
                      .headers = {{"Set-Cookie", "visited=yes; Path=/"}}});
  srv.serve("/big", {.size = 300'000, .content_type = "text/html"});
  srv.serve("/part", {.size = 1000, .content_type = "text/html"});
  rt::Runtime runtime;
  auto client = client_for(runtime, srv.url("/"));

  const auto page = ask(runtime, client, srv.url("/page"), {{"Cookie", "a=1"}});
  ASSERT_TRUE(page.status.has_value());
  EXPECT_EQ(page.body, "<html>set your cookie</html>");
  // The page set a cookie, so it was asked for a second time with that cookie appended to the
  // caller's own: "a=1" became "a=1; visited=yes".
  auto seen = srv.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].header("cookie"), "a=1");
  EXPECT_EQ(seen[1].header("cookie"), "a=1; visited=yes");
  EXPECT_EQ(http::header_value(page.headers, "cookie"), "a=1; visited=yes");

  // The page above already took two requests; without the reset the count at the end would include
  // them.
  srv.reset_counters();
  const auto big = ask(runtime, client, srv.url("/big"));
  ASSERT_TRUE(big.status.has_value());
  // Whatever was read of the HTML to look for a refresh must still reach the caller, so the full
  // size is expected.
  EXPECT_EQ(big.body.size(), 300'000u);
  const auto part = ask(runtime, client, srv.url("/part"), {{"Range", "bytes=10-"}});
  ASSERT_TRUE(part.status.has_value());
  EXPECT_EQ(*part.status, 206);
  // One request each: neither the large page nor the answer to a range is asked for again.
  EXPECT_EQ(srv.requests().size(), 2u);
}

TEST(SendRequestFixture, CancelDuringTheRefreshWait) {
  fixture::FixtureServer srv;
  srv.reply("/slow", {.headers = {{"Refresh", "8; url=/never"}}, .body = "soon"});
  rt::Runtime runtime;
  auto client = client_for(runtime, srv.url("/"));
  rt::CancelToken token;
  // Waits until the server has recorded the request, so the cancel cannot come before it was sent.
  // The refresh asks for 8 seconds, which leaves ample time to cancel before /never is due.
  std::thread canceller([&] {
    while (srv.requests().empty()) std::this_thread::yield();
    token.cancel();
  });
  const auto got = ask(runtime, client, srv.url("/slow"), {}, nullptr, token);
  // Joined before the assertions: a failing ASSERT returns at once, and destroying a thread that
  // is still joinable ends the whole program.
  canceller.join();
  ASSERT_FALSE(got.status.has_value());
  EXPECT_TRUE(got.status.error().is<DownloadError::Cancelled>());
  // Still one request, so /never was not asked for.
  EXPECT_EQ(srv.requests().size(), 1u);
}

TEST(SendRequestFixture, BodyIsRequestedAsItIs) {
  fixture::FixtureServer srv;
  srv.serve("/form", {.body = "<html>answer</html>", .content_type = "text/html"});
  rt::Runtime runtime;
  auto options = download::default_options();
  // The body is given twice, in the client's options and to the call itself, and both share one
  // string.
  options.post_body = std::make_shared<const std::string>("q=1");
  auto client = client_for(runtime, srv.url("/"), options);
  const auto got = ask(runtime, client, srv.url("/form"), {}, options.post_body);
  ASSERT_TRUE(got.status.has_value());
  EXPECT_EQ(got.body, "<html>answer</html>");
  // An HTML answer to a post is delivered as the result, after a single POST.
  ASSERT_EQ(srv.requests().size(), 1u);
  EXPECT_EQ(srv.requests()[0].method, "POST");
}

TEST(RequestBodyFor, Cases) {
  auto options = download::default_options();
  http::HeaderList headers = {{"Content-Type", "a/b"}, {"Content-Length", "3"}, {"Content-Encoding", "gzip"}, {"X", "1"}};
  auto kept = headers;
  // Without a post body there is nothing to send, and the headers stay untouched even with `true`.
  EXPECT_EQ(download::request_body_for(options, true, kept), nullptr);
  EXPECT_EQ(kept.size(), 4u);
  options.post_body = std::make_shared<const std::string>("abc");
  // Compares pointers: the very string from the options comes back, not a copy.
  EXPECT_EQ(download::request_body_for(options, false, kept), options.post_body);
  EXPECT_EQ(kept.size(), 4u);
  // With `true` the body is dropped, and the three headers that describe it are removed from the
  // caller's list in place. Only the unrelated X remains.
  EXPECT_EQ(download::request_body_for(options, true, kept), nullptr);
  EXPECT_EQ(kept, (http::HeaderList{{"X", "1"}}));
}

// Google Drive's hosts pinned to the fixture server (plain http on its port).
class DriveRequests : public ::testing::Test {
 protected:
  DriveRequests() {
    options_ = download::default_options();
    const auto loopback = asio::ip::make_address("127.0.0.1");
    // Only the name lookup is replaced. The port has to come from the address, which is why at()
    // writes it into each one.
    options_.hosts = {{"drive.google.com", {loopback}},
                      {"docs.google.com", {loopback}},
                      {"drive.usercontent.google.com", {loopback}}};
  }
  std::string at(const std::string& host, const std::string& path) const {
    return "http://" + host + ":" + std::to_string(srv_.port()) + path;
  }
  // Works on a copy of options_, so a posted body does not carry over to the next call, and builds
  // a new client each time.
  Outcome ask_drive(const std::string& address, std::shared_ptr<const std::string> body = nullptr) {
    auto options = options_;
    options.post_body = body;
    return ask(runtime_, client_for(runtime_, address, options), address, {}, body);
  }
  // Path and query that a Drive file address is turned into. Tests register replies under it and
  // compare it with the recorded target, so the order of the parameters matters.
  std::string direct_target() const {
    return std::string("/download?id=") + kDriveId + "&export=download&confirm=t";
  }

  // Declared before the runtime, so it is destroyed after it.
  fixture::FixtureServer srv_;
  rt::Runtime runtime_;
  download::DownloadOptions options_;
};

TEST_F(DriveRequests, FolderIsRefusedUnlessPosted) {
  const auto folder = at("drive.google.com", std::string("/drive/folders/") + kDriveId);
  const auto refused = ask_drive(folder);
  ASSERT_FALSE(refused.status.has_value());
  EXPECT_EQ(download::display_error(refused.status.error()), "this is a Google Drive folder, not a file");
  // The refusal comes from the address alone, before anything is sent. With a body, the same
  // address is asked as it stands.
  EXPECT_TRUE(srv_.requests().empty());
  srv_.reply(std::string("/drive/folders/") + kDriveId, {.body = "listing"});
  const auto posted = ask_drive(folder, std::make_shared<const std::string>("x"));
  ASSERT_TRUE(posted.status.has_value());
  EXPECT_EQ(posted.body, "listing");
}

TEST_F(DriveRequests, FileIsAskedAtItsDirectAddress) {
  srv_.reply(direct_target(), {.body = "file bytes"});
  const auto got = ask_drive(at("drive.google.com", std::string("/file/d/") + kDriveId + "/view"));
  ASSERT_TRUE(got.status.has_value()) << download::display_error(got.status.error());
  EXPECT_EQ(got.body, "file bytes");
  ASSERT_EQ(srv_.requests().size(), 1u);
  EXPECT_EQ(srv_.requests()[0].target, direct_target());
  // The host changed from drive.google.com, but the port of the original address was kept.
  EXPECT_EQ(srv_.requests()[0].header("host"), "drive.usercontent.google.com:" + std::to_string(srv_.port()));
  EXPECT_NE(srv_.requests()[0].header("user-agent")->find("Chrome/140"), std::string::npos);
}

TEST_F(DriveRequests, ConfirmationFormLeadsToTheFile) {
  // The next address is built from the form: its action, then the hidden fields in their order,
  // giving /download?id=...&confirm=xyz. The first query's export=download and confirm=t are not
  // carried over.
  const std::string form = std::string("<html><form id=\"download-form\" action=\"/download\" method=\"get\">") +
                           "<input type=\"hidden\" name=\"id\" value=\"" + kDriveId + "\">" +
                           "<input type=\"hidden\" name=\"confirm\" value=\"xyz\"></form></html>";
  srv_.reply(direct_target(), {.headers = {{"Content-Type", "text/html"}, {"Set-Cookie", "w=1"}}, .body = form});
  srv_.reply(std::string("/download?id=") + kDriveId + "&confirm=xyz", {.body = "confirmed file"});
  const auto got = ask_drive(at("drive.google.com", std::string("/uc?id=") + kDriveId));
  ASSERT_TRUE(got.status.has_value()) << download::display_error(got.status.error());
  EXPECT_EQ(got.body, "confirmed file");
  ASSERT_EQ(srv_.requests().size(), 2u);
  // The cookie set along with the form has to accompany the confirmed request.
  EXPECT_EQ(srv_.requests()[1].header("cookie"), "w=1");
}

TEST_F(DriveRequests, RefusalsAndDeadEnds) {
  // The 403 is used up by the first ask; the second, at the same address, gets the HTML page.
  srv_.refuse(direct_target(), 403, std::nullopt, 1);
  srv_.reply(direct_target(), {.headers = {{"Content-Type", "text/html"}}, .body = "<html>nothing here</html>"});
  const auto address = at("drive.google.com", std::string("/uc?id=") + kDriveId);
  const auto no_access = ask_drive(address);
  ASSERT_FALSE(no_access.status.has_value());
  EXPECT_TRUE(std::holds_alternative<download::Refusal::NoAccess>(
      no_access.status.error().get_if<DownloadError::Refused>()->refusal.value));

  const auto page = ask_drive(address);
  ASSERT_FALSE(page.status.has_value());
  // A page with no form to follow is an error here, even though the server answered it without
  // one.
  EXPECT_TRUE(page.status.error().is<DownloadError::GotWebPage>());
}

TEST_F(DriveRequests, ManualRedirectsBetweenDriveHosts) {
  // Even steps are on docs.google.com and odd ones on drive.google.com, so each redirect changes
  // the host.
  auto host_of = [](int i) { return i % 2 == 0 ? "docs.google.com" : "drive.google.com"; };
  // Twenty redirects, /h0 to /h19, end at /h20, which answers.
  for (int i = 0; i < 20; ++i) srv_.redirect("/h" + std::to_string(i), 302, at(host_of(i + 1), "/h" + std::to_string(i + 1)));
  srv_.reply("/h20", {.body = "after twenty"});
  // One more than above: /g0 to /g20 all redirect. After twenty are followed, the 302 from /g20 is
  // reported as the error, and /g21 is never needed.
  for (int i = 0; i < 21; ++i) srv_.redirect("/g" + std::to_string(i), 302, at(host_of(i + 1), "/g" + std::to_string(i + 1)));

  const auto twenty = ask_drive(at(host_of(0), "/h0"));
  ASSERT_TRUE(twenty.status.has_value()) << download::display_error(twenty.status.error());
  EXPECT_EQ(twenty.body, "after twenty");
  const auto too_many = ask_drive(at(host_of(0), "/g0"));
  ASSERT_FALSE(too_many.status.has_value());
  EXPECT_EQ(download::display_error(too_many.status.error()), "server answered 302");
}

}  // namespace
