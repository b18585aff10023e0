// Whole downloads from web servers as users meet them: busybox httpd (its parts labelled as pages),
// servers without ranges (python3's http.server, nginx with ranges off), apache asking for a Digest
// or a Basic login, an HTTPS server whose root only SSL_CERT_FILE or SSL_CERT_DIR names, and a
// small file from nginx, whose progress is copied for the readers only as it changes.
#include "engine/download.h"

#include "core/runtime.h"
#include "engine/files/state.h"
#include "engine/http/base64.h"
#include "engine/tests/download_test_support.h"
#include "engine/tests/scoped_env.h"
#include "engine/tests/temp_dir.h"
#include "engine/tests/test_values.h"
#include "testing/child_process.h"
#include "testing/nginx.h"
#include "testing/pattern.h"
#include "testing/web_servers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>

namespace web_peers_test {
namespace {

using engine_test::has_message;
using engine_test::joined;
using engine_test::kMiB;
using engine_test::messages;
using engine_test::request_for;
using engine_test::ScopedEnv;
using engine_test::test_options;
using engine_test::wait_until;

download::DownloadRequest with_login(download::DownloadRequest request, std::string_view user, std::string_view password) {
  const std::string pair = std::string(user) + ":" + std::string(password);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(pair.data());
  request.headers.push_back({"Authorization", "Basic " + base64::encode(std::span<const std::uint8_t>(bytes, pair.size()))});
  return request;
}

// Starts a download held to a slow pace and stops it once part of the file is in and its state
// file written, as a stop or a kill leaves it.
void stop_half_way(rt::Runtime& runtime, const std::string& address, const std::filesystem::path& folder,
                   std::uint32_t connections, const std::filesystem::path& state_path) {
  auto held = test_options(connections);
  held.speed_limit = 2 * kMiB;
  auto first = download::start(runtime, request_for(address, folder), held);
  ASSERT_TRUE(wait_until([&] {
    return download::snapshot(first).downloaded > 600'000 && std::filesystem::exists(state_path);
  })) << joined(messages(first));
  download::cancel(first);
  ASSERT_FALSE(download::join_blocking(first));
  ASSERT_TRUE(std::filesystem::exists(state_path)) << joined(messages(first));
}

// busybox httpd labels each part it sends text/html: a stopped download resumes to the whole file,
// and one with several connections completes.
TEST(BusyboxHttpd, PartsLabelledAsPagesAreTheFile) {
  fixture::BusyboxHttpd busybox;
  const std::uint64_t size = 6 * kMiB + 123;
  fixture::write_pattern_file(busybox.root() / "f.bin", size);
  fixture::write_pattern_file(busybox.root() / "g.bin", size);
  rt::Runtime runtime;
  engine_test::TempDir dir;

  const auto target = dir / "f.bin";
  stop_half_way(runtime, busybox.url("/f.bin"), dir.path(), 4, state::state_file_path(target));
  auto resumed = download::resume_from_state_file(runtime, state::state_file_path(target), {}, test_options(4));
  ASSERT_TRUE(resumed);
  auto outcome = download::join_blocking(*resumed);
  ASSERT_TRUE(outcome) << joined(messages(*resumed));
  EXPECT_TRUE(fixture::file_matches_pattern(*outcome, size));
  EXPECT_EQ(download::snapshot(*resumed).resumable, download::ResumeCapability::Yes);

  const std::size_t parts_before = busybox.answers(206);
  // Held below loopback speed, so that connection 0 does not bring the whole file before more
  // connections would help.
  auto paced = test_options(8);
  paced.speed_limit = 24 * kMiB;
  auto whole = download::start(runtime, request_for(busybox.url("/g.bin"), dir.path()), paced);
  auto finished = download::join_blocking(whole);
  ASSERT_TRUE(finished) << joined(messages(whole));
  EXPECT_TRUE(fixture::file_matches_pattern(*finished, size));
  EXPECT_GT(busybox.answers(206), parts_before) << busybox.output();
}

// A server that sends no parts gets one connection at the start, and one at a resume: the whole
// file that answers the resume's range request is the download.
TEST(ServerWithoutRanges, OneConnectionAtTheStartAndAtTheResume) {
  struct Peer {
    const char* name;
    std::function<std::string(const std::string& file, std::uint64_t size)> serve;
    std::function<std::size_t(const std::string& file)> requests;
  };
  std::optional<fixture::PythonHttpServer> python;
  std::optional<fixture::NginxServer> nginx;
  engine_test::TempDir logs;
  const auto log = logs / "served.log";
  const Peer peers[] = {
      {"python3 http.server",
       [&](const std::string& file, std::uint64_t size) {
         if (!python) python.emplace();
         fixture::write_pattern_file(python->root() / file, size);
         return python->url(file);
       },
       [&](const std::string& file) { return python->requests("/" + file); }},
      {"nginx max_ranges 0",
       [&](const std::string& file, std::uint64_t size) {
         if (!nginx) {
           nginx.emplace(fixture::NginxServer::Options{.server_extra = "max_ranges 0; access_log " + log.string() + " served;",
                                                       .http_extra = "log_format served '$uri';"});
         }
         fixture::write_pattern_file(nginx->root() / file, size);
         return nginx->url(file);
       },
       [&](const std::string& file) {
         std::istringstream lines(std::filesystem::exists(log) ? fixture::read_text_file(log) : std::string());
         std::size_t n = 0;
         for (std::string line; std::getline(lines, line);) n += line == "/" + file;
         return n;
       }},
  };
  for (const Peer& peer : peers) {
    SCOPED_TRACE(peer.name);
    rt::Runtime runtime;
    engine_test::TempDir dir;
    const std::uint64_t size = 4 * kMiB + 321;

    const std::string whole = peer.serve("whole.bin", size);
    auto started = download::start(runtime, request_for(whole, dir.path()), test_options(8));
    auto outcome = download::join_blocking(started);
    ASSERT_TRUE(outcome) << joined(messages(started));
    EXPECT_TRUE(fixture::file_matches_pattern(*outcome, size));
    // nginx writes its log line as a request ends: the download's only one has.
    ASSERT_TRUE(wait_until([&] { return peer.requests("whole.bin") >= 1; }));
    EXPECT_EQ(peer.requests("whole.bin"), 1u);

    const std::string stopped = peer.serve("stopped.bin", size);
    const auto target = dir / "stopped.bin";
    stop_half_way(runtime, stopped, dir.path(), 8, state::state_file_path(target));
    ASSERT_TRUE(wait_until([&] { return peer.requests("stopped.bin") >= 1; }));
    EXPECT_EQ(peer.requests("stopped.bin"), 1u);
    auto resumed = download::resume_from_state_file(runtime, state::state_file_path(target), {}, test_options(8));
    ASSERT_TRUE(resumed);
    auto again = download::join_blocking(*resumed);
    ASSERT_TRUE(again) << joined(messages(*resumed));
    EXPECT_TRUE(fixture::file_matches_pattern(*again, size));
    EXPECT_TRUE(has_message(*resumed, "The server sends no parts of the file")) << joined(messages(*resumed));
    ASSERT_TRUE(wait_until([&] { return peer.requests("stopped.bin") >= 2; }));
    EXPECT_EQ(peer.requests("stopped.bin"), 2u) << "one request at the start, one at the resume";
  }
}

// The forensic log's lines of requests for `path`, in order.
std::vector<std::string> requests_for(const fixture::ApacheServer& apache, std::string_view path) {
  std::vector<std::string> out;
  std::istringstream lines(apache.forensic_log());
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with('+') && line.find("|GET " + std::string(path) + " ") != std::string::npos) out.push_back(line);
  }
  return out;
}

// apache asking for a Digest or a Basic login over plain HTTP: the first request carries no
// password, the next one answers in the server's scheme; a wrong password names the scheme.
TEST(ApacheLogin, AnswersTheSchemeAskedForAndNeverSendsThePasswordFirst) {
  fixture::ApacheServer apache({.name = "zd", .password = "s3cret"});
  const std::uint64_t size = 3 * kMiB + 7;
  fixture::write_pattern_file(apache.root() / "digest" / "f.bin", size);
  fixture::write_pattern_file(apache.root() / "basic" / "f.bin", size);
  rt::Runtime runtime;
  struct Case {
    const char* path;
    const char* scheme;
  };
  for (const Case c : {Case{"/digest/f.bin", "Digest"}, Case{"/basic/f.bin", "Basic"}}) {
    SCOPED_TRACE(c.path);
    engine_test::TempDir dir;
    auto handle = download::start(runtime, with_login(request_for(apache.url(c.path), dir.path()), "zd", "s3cret"),
                                  test_options(4));
    auto outcome = download::join_blocking(handle);
    ASSERT_TRUE(outcome) << joined(messages(handle));
    EXPECT_TRUE(fixture::file_matches_pattern(*outcome, size));
    const auto seen = requests_for(apache, c.path);
    ASSERT_GE(seen.size(), 2u) << apache.forensic_log();
    EXPECT_EQ(seen.front().find("|Authorization:"), std::string::npos) << seen.front();
    EXPECT_NE(seen[1].find("|Authorization:" + std::string(c.scheme) + " "), std::string::npos) << seen[1];
    for (const std::string& line : seen) {
      if (line.find("|Authorization:") != std::string::npos)
        EXPECT_NE(line.find("|Authorization:" + std::string(c.scheme) + " "), std::string::npos) << line;
    }

    engine_test::TempDir other;
    auto refused = download::start(runtime, with_login(request_for(apache.url(c.path), other.path()), "zd", "wrong"),
                                   test_options(4));
    auto failed = download::join_blocking(refused);
    ASSERT_FALSE(failed);
    EXPECT_EQ(download::display_error(failed.error()),
              "server answered 401; it asks for a login (" + std::string(c.scheme) + ")");
  }
}

// An HTTPS server whose certificate only the roots named by SSL_CERT_FILE or SSL_CERT_DIR trust.
TEST(PrivateRoots, HttpsTrustsTheRootsTheVariablesName) {
  fixture::NginxServer nginx({.tls = true});
  const std::uint64_t size = 1 * kMiB + 5;
  fixture::write_pattern_file(nginx.root() / "f.bin", size);
  engine_test::TempDir roots;
  const auto hashed = roots / "hashed";
  std::filesystem::create_directories(hashed);
  std::filesystem::copy_file(nginx.ca_file(), hashed / "private-root.pem");
  ASSERT_EQ(std::system(("openssl rehash " + hashed.string() + " >/dev/null 2>&1").c_str()), 0);
  const std::filesystem::path missing = roots / "no-roots-here";
  std::filesystem::create_directories(missing);
  struct Case {
    const char* name;
    std::optional<std::string> file, dir;
    bool trusted;
  };
  const Case cases[] = {
      {"SSL_CERT_FILE", nginx.ca_file().string(), missing.string(), true},
      {"SSL_CERT_DIR", std::nullopt, hashed.string(), true},
      {"neither names the root", std::nullopt, missing.string(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv file{"SSL_CERT_FILE", c.file}, folder{"SSL_CERT_DIR", c.dir};
    rt::Runtime runtime;
    engine_test::TempDir dir;
    auto handle = download::start(runtime, request_for(nginx.url("/f.bin"), dir.path()), test_options(2));
    auto outcome = download::join_blocking(handle);
    if (c.trusted) {
      ASSERT_TRUE(outcome) << joined(messages(handle));
      EXPECT_TRUE(fixture::file_matches_pattern(*outcome, size));
    } else {
      ASSERT_FALSE(outcome);
      EXPECT_NE(download::display_error(outcome.error()).find("certificate"), std::string::npos)
          << download::display_error(outcome.error());
    }
  }
}

// A small file from nginx, as a burst of hand-offs brings them: its progress is copied for the
// readers once for each change a reader can see (made, its connection waiting for a turn, the
// answer with the part file and the segment table, receiving, done receiving, finishing, the
// outcome), not also for the answer's message alone or for a first connection "connecting" that
// receives already. A byte count is published 50 ms after the last publication at the earliest,
// so a slow run may add one per 50 ms.
TEST(NginxSmallFile, ProgressIsPublishedOnlyForTheChangesReadersSee) {
  fixture::NginxServer nginx;
  const std::uint64_t size = 100'000;
  fixture::write_pattern_file(nginx.root() / "s.bin", size);
  rt::Runtime runtime;
  engine_test::TempDir dir;
  const auto began = std::chrono::steady_clock::now();
  auto handle = download::start(runtime, request_for(nginx.url("/s.bin"), dir.path()), download::default_options());
  auto outcome = download::join_blocking(handle);
  const auto took = std::chrono::steady_clock::now() - began;
  ASSERT_TRUE(outcome) << joined(messages(handle));
  EXPECT_TRUE(fixture::file_matches_pattern(*outcome, size));
  EXPECT_TRUE(has_message(handle, "Connected to 127.0.0.1: 200 OK, size ")) << joined(messages(handle));
  const auto late_counts = static_cast<std::uint64_t>(took / std::chrono::milliseconds(50));
  EXPECT_LE(download::publications(handle), 7u + late_counts)
      << "in " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
}

}  // namespace
}  // namespace web_peers_test
