/*
 * Probes loopback HTTP, HTTPS and FTP servers for a file's size, name and final address, and
 * checks both the reported values and the errors. A successful HTTP probe may also return a kept
 * answer, which a later download can continue from instead of asking for the file's start again.
 * The fixture's `probe` blocks until the info is there, and `download_from` moves the kept answer
 * into a download and waits for its end. Afterwards the server's record of requests shows whether
 * the first bytes were asked for once or twice.
 */
#include "engine/probe.h"

#include "core/runtime.h"
#include "engine/download.h"
#include "engine/tests/download_test_support.h"
#include "engine/tests/ftp_script_server.h"
#include "engine/tests/temp_dir.h"
#include "engine/tests/test_values.h"
#include "testing/fixture_server.h"
#include "testing/pattern.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <thread>
#include <tuple>

namespace {

using namespace std::chrono_literals;
using download::DownloadError;
using engine_test::TempDir;

using engine_test::kMiB;

// Unwraps the parse result without looking at its error, so pass only addresses that parse.
url::Url address_of(const std::string& text) { return url::Url::parse(text).value(); }

using engine_test::test_options;

// The client gets the fixture server's CA file so that the https round of a test can verify its
// certificate; the plain http rounds take the same path.
download::ClientHooks hooks_for(const fixture::FixtureServer& server) {
  download::ClientHooks hooks;
  hooks.ca_file = server.ca_file().string();
  return hooks;
}

// A loopback socket that listens but never answers; closed with the object.
class SilentListener {
 public:
  SilentListener() {
    // Non-blocking, so that `accept_one` returns at once when nobody has connected and a polling
    // caller can go on to its next try.
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in `addr` is still zero here, which makes the kernel pick a free one; parallel test
    // runs therefore don't compete for a fixed port.
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 8) != 0) {
      throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    // Reads the address back, because the port the kernel chose is known only after the bind.
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~SilentListener() {
    // Accepted connections stay open until here. Closing one earlier would end the client's wait,
    // and the listener would no longer be silent.
    for (int c : accepted_) ::close(c);
    if (fd_ >= 0) ::close(fd_);
  }
  // The object owns its descriptors; a copy would close the same numbers a second time.
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;

  [[nodiscard]] std::uint16_t port() const { return port_; }
  // Takes a waiting connection; false when none has come yet.
  bool accept_one() {
    const int c = ::accept(fd_, nullptr, nullptr);
    if (c < 0) return false;
    accepted_.push_back(c);
    return true;
  }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::vector<int> accepted_;
};

// A loopback port nothing listens on.
std::uint16_t closed_port() {
  // The listener closes on return, after its port has been read, so a connect to that port is
  // refused for as long as nothing else binds it.
  SilentListener listener;
  return listener.port();
}

// Requests of the path (any query) that asked for the file's first bytes: no Range header, or one
// from byte 0.
std::size_t requests_from_start(const fixture::FixtureServer& server, std::string_view path) {
  const auto all = server.requests();
  return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [&](const fixture::RecordedRequest& r) {
    // A prefix match, which is how the query is ignored: `/file.bin?edited=1` counts for
    // `/file.bin`. A path that merely begins with the same text would count too, so keep staged
    // names distinct.
    if (!r.target.starts_with(path)) return false;
    const auto range = r.header("range");
    // `bytes=0-` and `bytes=0-1023` both count, `bytes=1048576-` does not.
    return !range || range->starts_with("bytes=0-");
  }));
}

using engine_test::joined;
using engine_test::messages;

// Compared with whole message lines, so it has to equal the download's wording exactly. If that
// wording changes, the tests that expect a continued answer fail, while those that expect none are
// left with the request count alone.
constexpr std::string_view kContinuing = "Connection 1: continuing from the answer the file's information window got";

class Probe : public ::testing::Test {
 protected:
  download::Result<download::ProbeInfo> probe(const fixture::FixtureServer& server, std::string_view path,
                                              const download::DownloadOptions& options) {
    // Two results are nested: the outer one tells whether the task ran to its end, the inner one
    // is the probe's own. Only the inner one goes back, so callers check just the probe's error.
    auto joined = rt::block_on(runtime, download::probe_for_info(runtime, {}, address_of(server.url(path)), options,
                                                                 hooks_for(server)));
    EXPECT_TRUE(joined) << joined.error().message;
    return std::move(*joined);
  }

  // A download of `path` into a fresh folder handed the probe's `kept` answer, once it ended with
  // the whole pattern file of `size` (a failure when it did not): its handle and its messages.
  std::pair<download::DownloadHandle, std::vector<std::string>> download_from(
      const fixture::FixtureServer& server, std::string_view path, const download::DownloadOptions& options,
      std::optional<download::KeptAnswer> kept, std::uint64_t size) {
    // Local to this call, so the finished file has to be compared before the return; callers get
    // only the handle and the messages.
    TempDir folder;
    download::DownloadRequest request;
    request.address = address_of(server.url(path));
    request.target = download::TargetFolder{folder.path()};
    auto handle = download::start(runtime, request, options, std::move(kept));
    auto outcome = download::join_blocking(handle);
    // Read after the join, when the download has ended, so that the lines cover the whole run.
    auto lines = messages(handle);
    EXPECT_TRUE(outcome) << joined(lines);
    if (outcome) {
      EXPECT_TRUE(fixture::file_matches_pattern(*outcome, size));
    }
    return {std::move(handle), std::move(lines)};
  }

  // The probe and the download that takes over its answer run on this same runtime. GoogleTest
  // builds a new fixture object for each test, so no tasks are shared between tests.
  rt::Runtime runtime;
  TempDir dir;
};

// Each path stands for one kind of answer and belongs to a row in AnswersSizeNameAndFinalAddress;
// `/dir/new.bin` is reached through `/old`.
void stage_answers(fixture::FixtureServer& server) {
  server.serve("/file.bin", {.size = 100'000});
  server.serve("/named", {.size = 10, .headers = {{"Content-Disposition", "attachment; filename=\"report.pdf\""}}});
  server.serve("/dir/new.bin", {.size = 500});
  server.redirect("/old", 302, "/dir/new.bin");
  server.serve("/whole.bin", {.size = 4'000, .ranges = false});
  server.serve("/stream.bin", {.size = 4'000, .chunked = true});
  // A 206 although no range was asked for. The size has to come from the total after the slash,
  // 1000, and not from the 100 bytes of the body.
  server.reply("/part0", {.status = 206, .headers = {{"Content-Range", "bytes 0-99/1000"}}, .body = std::string(100, 'x')});
  // The total is readable, but the body begins at byte 100. It can't serve as the start of the
  // file, so the probe reports the size and keeps no answer.
  server.reply("/part100",
               {.status = 206, .headers = {{"Content-Range", "bytes 100-199/1000"}}, .body = std::string(100, 'x')});
  // A `*` means the server doesn't know the total. The size stays empty, yet the body starts at
  // byte 0 and is kept.
  server.reply("/partstar", {.status = 206, .headers = {{"Content-Range", "bytes 0-99/*"}}, .body = std::string(100, 'x')});
}

TEST_F(Probe, AnswersSizeNameAndFinalAddress) {
  struct Case {
    const char* name;
    const char* path;
    std::optional<std::uint64_t> size;
    const char* file_name;
    const char* final_path;
    // Whether the probe hands its answer on for a download to continue.
    bool kept;
  };
  const Case kCases[] = {
      {"plain file", "/file.bin", 100'000, "file.bin", "/file.bin", true},
      {"Content-Disposition name", "/named", 10, "report.pdf", "/named", true},
      {"redirect followed", "/old", 500, "new.bin", "/dir/new.bin", true},
      {"server without ranges", "/whole.bin", 4'000, "whole.bin", "/whole.bin", true},
      {"server without length", "/stream.bin", std::nullopt, "stream.bin", "/stream.bin", true},
      {"206 from byte 0", "/part0", 1'000, "part0", "/part0", true},
      {"206 from byte 100", "/part100", 1'000, "part100", "/part100", false},
      {"206 of unknown total", "/partstar", std::nullopt, "partstar", "/partstar", true},
  };
  // A new server for each scheme, so the look at all requests at the end of the round covers that
  // scheme alone.
  for (const bool tls : {false, true}) {
    fixture::FixtureServer server({.tls = tls});
    stage_answers(server);
    const auto options = test_options(4);
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string(tls ? "https: " : "http: ") + c.name);
      auto info = probe(server, c.path, options);
      ASSERT_TRUE(info) << download::display_error(info.error());
      EXPECT_EQ(info->size, c.size);
      EXPECT_EQ(info->file_name, c.file_name);
      // The address after redirects: `/old` reports `/dir/new.bin`, and the file name follows that
      // path as well.
      EXPECT_EQ(info->address.href(), server.url(c.final_path));
      ASSERT_TRUE(info->server.has_value());
      EXPECT_EQ(info->server->address, std::optional<std::string>("127.0.0.1"));
      ASSERT_EQ(info->kept_answer.has_value(), c.kept);
      if (c.kept) {
        // Both addresses are remembered. For `/old` the kept answer carries `/old` as the address
        // asked for and `/dir/new.bin` as the one that answered; a later download is matched by
        // the former.
        EXPECT_EQ(info->kept_answer->address.href(), server.url(c.path));
        EXPECT_EQ(info->kept_answer->answer.answer.address().href(), server.url(c.final_path));
      }
    }
    // The probe sends a plain request without a range, so its answer can cover the file from the
    // first byte even where the server doesn't support ranges.
    for (const auto& r : server.requests()) EXPECT_FALSE(r.header("range")) << r.target;
  }
}

TEST_F(Probe, UnlockedLinkGivesAddressSizeAndName) {
  fixture::FixtureServer server;
  server.serve("/direct/stream.bin", {.size = 3'000, .chunked = true});
  server.serve("/direct/named.bin", {.size = 3'000, .chunked = true,
                                     .headers = {{"Content-Disposition", "attachment; filename=\"header.bin\""}}});
  server.reply("/posted", {.body = "ok"});
  // Shared with the unlocker's coroutine, and set back to zero for each case, so it counts the
  // calls of one probe.
  auto calls = std::make_shared<int>(0);
  const auto unlocker_to = [&server, calls](std::string path) {
    return std::make_shared<download::Unlocker>(
        [&server, calls, path](url::Url) -> asio::awaitable<download::Result<std::optional<download::UnlockInfo>>> {
          ++*calls;
          download::UnlockInfo info;
          info.address = address_of(server.url(path));
          // Differs from the 3000 bytes really served. As the chunked answer gives no length, a
          // result of 5000 can only have come from the unlocker.
          info.size = 5'000;
          info.file_name = "unlocked.iso";
          co_return info;
        });
  };
  struct Case {
    const char* name;
    const char* direct_path;
    bool post;
    int calls;
    const char* file_name;
    std::optional<std::uint64_t> size;
    const char* final_path;
  };
  // A name in the answer's own header beats the unlocker's, which in turn beats the one in the
  // path. In the POST row the values come from `/posted` itself: its name, and 2 bytes for the
  // body `ok`.
  const Case kCases[] = {
      {"size and name of the link", "/direct/stream.bin", false, 1, "unlocked.iso", 5'000, "/direct/stream.bin"},
      {"Content-Disposition wins", "/direct/named.bin", false, 1, "header.bin", 5'000, "/direct/named.bin"},
      {"POST is never unlocked", "/direct/stream.bin", true, 0, "posted", 2, "/posted"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    *calls = 0;
    auto options = test_options(4);
    options.unlocker = unlocker_to(c.direct_path);
    // The unlocker stays set, so a count of zero shows that the POST body alone keeps it from
    // being called.
    if (c.post) options.post_body = std::make_shared<const std::string>("a=1");
    auto info = probe(server, "/posted", options);
    EXPECT_EQ(*calls, c.calls);
    ASSERT_TRUE(info) << download::display_error(info.error());
    EXPECT_EQ(info->file_name, c.file_name);
    EXPECT_EQ(info->size, c.size);
    EXPECT_EQ(info->address.href(), server.url(c.final_path));
    ASSERT_TRUE(info->kept_answer.has_value());
    // Still the address the user gave, even when the bytes came from the unlocked one.
    EXPECT_EQ(info->kept_answer->address.href(), server.url("/posted"));
    EXPECT_EQ(info->kept_answer->unlocked.has_value(), !c.post);
  }
}

TEST_F(Probe, FtpAnswersSizeNameAndTheServersPlace) {
  const std::tuple<const char*, bool, std::optional<std::uint64_t>> kCases[] = {
      {"SIZE answered", true, 123'456},
      {"SIZE refused", false, std::nullopt},
  };
  // With SIZE refused the probe must still succeed and leave only the size empty.
  for (const auto& [name, answer_size, size] : kCases) {
    SCOPED_TRACE(name);
    engine_test::ScriptFtpServer server({.size = 123'456, .answer_size = answer_size});
    const auto options = test_options(4);
    // The escape is decoded for the file name, giving `big file.iso`, while the reported address
    // keeps `%20`.
    const auto address = address_of(server.url("/pub/big%20file.iso"));
    // Called directly, because the fixture's `probe` takes only an HTTP fixture server. Hence
    // `joined` is the task's result, `*joined` the probe's and `**joined` the info.
    auto joined = rt::block_on(runtime, download::probe_for_info(runtime, {}, address, options));
    ASSERT_TRUE(joined);
    ASSERT_TRUE(*joined) << download::display_error(joined->error());
    const auto& info = **joined;
    EXPECT_EQ(info.size, size);
    EXPECT_EQ(info.file_name, "big file.iso");
    EXPECT_EQ(info.address.href(), address.href());
    // Where the answer came from, as over HTTP: the server's address and the connect time.
    ASSERT_TRUE(info.server.has_value());
    EXPECT_EQ(info.server->address, "127.0.0.1");
    EXPECT_TRUE(info.server->round_trip.has_value());
    EXPECT_FALSE(info.kept_answer.has_value());
    EXPECT_EQ(server.logins(), 1u);
    const auto commands = server.commands();
    // No RETR means that no transfer was begun, which fits the absence of a kept answer.
    EXPECT_TRUE(std::none_of(commands.begin(), commands.end(), [](const std::string& l) { return l.starts_with("RETR"); }));
  }
}

TEST_F(Probe, FailuresGiveTheirErrors) {
  fixture::FixtureServer server;
  server.reply("/badrange", {.status = 206, .headers = {{"Content-Range", "bytes zero"}}, .body = "x"});
  server.reply("/login", {.status = 401});
  server.refuse("/forbidden", 403);
  auto options = test_options(4);
  options.connect_timeout = 5'000ms;
  struct Case {
    const char* name;
    std::string address;
    // Looks at the typed error, so a case isn't tied to the wording of a message.
    std::function<bool(const DownloadError&)> want;
  };
  const auto status_is = [](std::uint16_t code) {
    return [code](const DownloadError& e) { return e.is<DownloadError::Status>() && e.get_if<DownloadError::Status>()->status == code; };
  };
  const std::vector<Case> cases = {
      {"404", server.url("/missing"), status_is(404)},
      {"401 is not asked again", server.url("/login"), status_is(401)},
      {"403 without a fallback agent", server.url("/forbidden"), status_is(403)},
      {"unreadable Content-Range", server.url("/badrange"),
       [](const DownloadError& e) { return e.is<DownloadError::BadRange>(); }},
      {"refused connection", "http://127.0.0.1:" + std::to_string(closed_port()) + "/file",
       [](const DownloadError& e) {
         // A refused connection arrives as an HTTP client error at the connect stage here, but as
         // a network error of kind Connect over FTP; the two protocols report through different
         // error types.
         const auto* http = e.get_if<DownloadError::Http>();
         return http && http->error->stage == download::ClientError::Stage::Connect;
       }},
      {"FTP server not there", "ftp://127.0.0.1:" + std::to_string(closed_port()) + "/file",
       [](const DownloadError& e) {
         const auto* net = e.get_if<DownloadError::Net>();
         return net && net->kind == download::NetKind::Connect;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto joined = rt::block_on(runtime, download::probe_for_info(runtime, {}, address_of(c.address), options));
    ASSERT_TRUE(joined);
    ASSERT_FALSE(*joined);
    EXPECT_TRUE(c.want(joined->error())) << download::display_error(joined->error());
  }
  const auto all = server.requests();
  // Exactly one request: the 401 is final for the probe and leads to no second try.
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const auto& r) { return r.target == "/login"; }), 1);
}

TEST_F(Probe, ForbiddenAnswerIsAskedAgainWithTheFallbackAgent) {
  fixture::FixtureServer server;
  // The refusal holds for one request only, so the second one reaches the file served on the same
  // path.
  server.refuse("/ua.bin", 403, std::nullopt, 1);
  server.serve("/ua.bin", {.size = 1'234});
  auto options = test_options(4);
  options.own_user_agent = "Fallback Agent/1.0";
  auto info = probe(server, "/ua.bin", options);
  ASSERT_TRUE(info) << download::display_error(info.error());
  EXPECT_EQ(info->size, 1'234u);
  const auto all = server.requests();
  // The order matters: first the default agent, then, after the 403, the caller's own.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].header("user-agent"), std::optional<std::string>(download::kDefaultUserAgent));
  EXPECT_EQ(all[1].header("user-agent"), std::optional<std::string>("Fallback Agent/1.0"));

  // A second 403 stands.
  server.refuse("/always", 403);
  // The fallback agent is still set in `options`, so this refusal outlasts both agents and the
  // status reaches the caller.
  auto refused = probe(server, "/always", options);
  ASSERT_FALSE(refused);
  ASSERT_TRUE(refused.error().is<DownloadError::Status>());
  EXPECT_EQ(refused.error().get_if<DownloadError::Status>()->status, 403);
}

TEST_F(Probe, AbortedTaskAbandonsTheProbe) {
  SilentListener silent;
  const auto options = test_options(4);
  const auto target = address_of("http://127.0.0.1:" + std::to_string(silent.port()) + "/file");
  auto task = rt::spawn(runtime, [&] { return download::probe_for_info(runtime, {}, target, options); });
  // Waits until the probe has connected, so that the abort meets it while it waits for an answer
  // and not before it has begun.
  ASSERT_TRUE(engine_test::wait_until([&] { return silent.accept_one(); }));
  task.abort();
  auto joined = task.join_blocking();
  ASSERT_FALSE(joined);
  // The abort shows up in the outer join result; there is no probe result to look at.
  EXPECT_EQ(joined.error().kind, rt::JoinError::Kind::Aborted);
}

TEST_F(Probe, BlockingFormDropsTheKeptAnswer) {
  fixture::FixtureServer server;
  server.serve("/file.bin", {.size = 70'000, .headers = {{"Content-Disposition", "inline; filename=\"b.dat\""}}});
  auto info = download::probe_for_info_blocking({}, address_of(server.url("/file.bin")), test_options(4));
  ASSERT_TRUE(info) << download::display_error(info.error());
  EXPECT_EQ(info->size, 70'000u);
  EXPECT_EQ(info->file_name, "b.dat");
  // The same file would give a kept answer through the fixture's `probe`; this form takes no
  // runtime from the caller and returns the info alone.
  EXPECT_FALSE(info->kept_answer.has_value());

  auto missing = download::probe_for_info_blocking({}, address_of(server.url("/nothing")), test_options(4));
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().is<DownloadError::Status>());
}

TEST_F(Probe, DownloadContinuesTheKeptAnswer) {
  // 3 MiB and 4321 bytes, so the file doesn't end on a MiB boundary and a wrong tail would show in
  // the pattern check.
  const std::uint64_t size = 3 * kMiB + 4'321;
  for (const bool tls : {false, true}) {
    SCOPED_TRACE(tls ? "https" : "http");
    fixture::FixtureServer server({.tls = tls});
    server.serve("/big.bin", {.size = size});
    const auto options = test_options(4);
    auto info = probe(server, "/big.bin", options);
    ASSERT_TRUE(info) << download::display_error(info.error());
    ASSERT_TRUE(info->kept_answer.has_value());

    const auto [handle, lines] = download_from(server, "/big.bin", options, std::move(info->kept_answer), size);
    EXPECT_NE(std::find(lines.begin(), lines.end(), kContinuing), lines.end()) << joined(lines);
    // The one request is the probe's own. Whatever else the download asks for must start at a
    // later byte.
    EXPECT_EQ(requests_from_start(server, "/big.bin"), 1u);
    EXPECT_TRUE(download::snapshot(handle).server.has_value());
  }
}

TEST_F(Probe, KeptAnswerIsUsedOnlyForItsAddressAndWhileFresh) {
  // The limit itself is already too old: 900 s is refused and 899 s accepted.
  const std::tuple<const char*, const char*, std::chrono::seconds, bool> kCases[] = {
      {"another address", "/file.bin?edited=1", 0s, false},
      {"received 900 s ago", "/file.bin", 900s, false},
      {"received 899 s ago", "/file.bin", 899s, true},
  };
  const std::uint64_t size = kMiB + 17;
  for (const auto& [name, probed_path, age, used] : kCases) {
    SCOPED_TRACE(name);
    fixture::FixtureServer server;
    server.serve("/file.bin", {.size = size});
    const auto options = test_options(4);
    auto info = probe(server, probed_path, options);
    ASSERT_TRUE(info) << download::display_error(info.error());
    ASSERT_TRUE(info->kept_answer.has_value());
    // Moves the time of receipt back instead of sleeping. The 899 s case leaves about one second
    // for the download to start before the answer is too old.
    info->kept_answer->received -= age;

    const auto [handle, lines] = download_from(server, "/file.bin", options, std::move(info->kept_answer), size);
    EXPECT_EQ(std::find(lines.begin(), lines.end(), kContinuing) != lines.end(), used) << joined(lines);
    // When the answer isn't used, the count is 2: the probe's request and the download's own. The
    // probe of `/file.bin?edited=1` is included because the query is ignored.
    EXPECT_EQ(requests_from_start(server, "/file.bin"), used ? 1u : 2u);
  }
}

}  // namespace
