#include "engine/ftp/ftp_download.h"

#include "core/runtime.h"
#include "engine/transfer/hosts_table.h"
#include "engine/download.h"
#include "engine/files/state.h"
#include "engine/files/state_load.h"
#include "engine/tests/download_test_support.h"
#include "engine/tests/ftp_script_server.h"
#include "engine/tests/temp_dir.h"
#include "engine/tests/test_values.h"
#include "testing/ftp_servers.h"
#include "testing/pattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

namespace {

using namespace std::chrono_literals;
using download::DownloadError;
using engine_test::ScriptFtpServer;
using engine_test::TempDir;

using engine_test::kMiB;

using engine_test::request_for;
using engine_test::test_options;

using engine_test::has_message;
using engine_test::joined;
using engine_test::messages;

// FTP tests run several servers and log-ins: a minute before giving up.
template <class F>
bool wait_for_ftp(F&& done) {
  return engine_test::wait_until(std::forward<F>(done), std::chrono::seconds(60));
}

// Matches the start of each line, so the prefix decides how much is counted: with "REST 0" and
// "REST 300000" recorded, "REST " gives 2 and "REST 0" gives 1.
std::size_t count_starting(const std::vector<std::string>& lines, std::string_view prefix) {
  return static_cast<std::size_t>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(prefix); }));
}

// Counts matches that do not overlap, because the search goes on behind the last match: "aa" in
// "aaaa" gives 2. The needle must not be empty, or the position would never move forward and the
// loop would not end.
std::size_t count_in(const std::string& text, std::string_view needle) {
  std::size_t n = 0;
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
  return n;
}

// The engine checks servers against the system's trust store; the servers here present a
// self-signed certificate, which this makes the store's only root while it lives.
class TrustedCertificate {
 public:
  // An empty path turns the object into a no-op: set_ stays false and the destructor leaves the
  // environment alone as well. Otherwise the object has to exist before the download that should
  // see the certificate is started.
  explicit TrustedCertificate(const std::filesystem::path& pem) {
    if (pem.empty()) return;
    // The old value is copied into a string before setenv, since the pointer from getenv may no
    // longer be good once the variable is overwritten.
    if (const char* old = std::getenv("SSL_CERT_FILE")) previous_ = old;
    ::setenv("SSL_CERT_FILE", pem.c_str(), 1);
    set_ = true;
  }
  ~TrustedCertificate() {
    if (!set_) return;
    // A variable that was unset is removed again rather than set to an empty string, so later
    // tests find the environment exactly as it was.
    if (previous_) {
      ::setenv("SSL_CERT_FILE", previous_->c_str(), 1);
    } else {
      ::unsetenv("SSL_CERT_FILE");
    }
  }
  // A copy would restore the old value when it dies, while the first object still counts on the
  // new one.
  TrustedCertificate(const TrustedCertificate&) = delete;
  TrustedCertificate& operator=(const TrustedCertificate&) = delete;

 private:
  std::optional<std::string> previous_;
  // Tells "nothing was changed" from "the variable was not set before"; previous_ is empty in both
  // cases.
  bool set_ = false;
};

// gtest builds a new fixture for each test, so no download or folder carries over. Locals of the
// test body are gone before dir is removed, and dir goes before runtime because members are
// destroyed in reverse order.
class FtpDownload : public ::testing::Test {
 protected:
  rt::Runtime runtime;
  TempDir dir;
};

// A real server of one of the kinds below, started for one test.
struct RealServer {
  // One of the two pointers is set in a value that start_server returns. The accessors look at
  // vsftpd and otherwise dereference pure, so they must not be called on a default-built
  // RealServer.
  std::unique_ptr<fixture::VsftpdServer> vsftpd;
  std::unique_ptr<fixture::PureFtpdServer> pure;
  [[nodiscard]] std::filesystem::path root() const { return vsftpd ? vsftpd->root() : pure->root(); }
  [[nodiscard]] std::string url(std::string_view path) const { return vsftpd ? vsftpd->url(path) : pure->url(path); }
  [[nodiscard]] std::filesystem::path ca_file() const { return vsftpd ? vsftpd->ca_file() : pure->ca_file(); }
};

enum class RealServerKind { Vsftpd, PureFtpd };

// The server, or the reason it can't run here.
std::variant<RealServer, std::string> start_server(RealServerKind kind, fixture::FtpTls tls, std::string extra = {}) {
  RealServer s;
  try {
    if (kind == RealServerKind::Vsftpd) {
      // A missing server comes back as text, not as an exception, so that the caller can skip the
      // test with the reason instead of failing it.
      if (!fixture::VsftpdServer::installed()) return std::string("vsftpd is not installed");
      // The extra configuration lines reach vsftpd only; the other branch does not use them.
      s.vsftpd = std::make_unique<fixture::VsftpdServer>(fixture::VsftpdServer::Options{tls, std::move(extra)});
    } else {
      if (!fixture::PureFtpdServer::binary()) return std::string("pure-ftpd is not installed");
      // Only on or off is passed on here, so Explicit and Implicit would both become tls = true.
      // The parameter table pairs this server with None and Explicit.
      s.pure = std::make_unique<fixture::PureFtpdServer>(
          fixture::PureFtpdServer::Options{.tls = tls != fixture::FtpTls::None});
    }
  } catch (const std::exception& e) {
    // A constructor that throws is treated like a missing server: the message becomes the reason
    // for the skip.
    return std::string("the server did not start: ") + e.what();
  }
  return s;
}

struct ServerCase {
  // Also used as the suffix of the generated test's name, so it may hold only letters, digits and
  // underscores and has to be unique in the table.
  const char* name;
  RealServerKind kind;
  fixture::FtpTls tls;
  // The protocol label the download must print in its "Connected to" message; both kinds of TLS
  // are expected to show as (FTPS).
  const char* announced;
};

// Keeps the runtime and folder of FtpDownload and adds GetParam, which TEST_P needs.
class FtpServerDownload : public FtpDownload, public ::testing::WithParamInterface<ServerCase> {};

// A 100 MB file over four connections: byte-identical, and later segments go out on parked
// sessions (never more log-ins than connections on vsftpd, whose protocol log counts them).
TEST_P(FtpServerDownload, FourConnectionsGiveTheSameBytes) {
  const ServerCase& c = GetParam();
  if (c.tls == fixture::FtpTls::Explicit && !url::Url::parse("ftpes://127.0.0.1/f")) {
    GTEST_SKIP() << "the address parser does not read ftpes addresses";
  }
  // The protocol log is written only with transfer logging on. Each vsftpd session is held to
  // 25 MB/s, so the first stream cannot take the whole file before the others have logged in.
  auto started = start_server(c.kind, c.tls, "xferlog_enable=YES\nanon_max_rate=25000000\n");
  if (auto* why = std::get_if<std::string>(&started)) GTEST_SKIP() << *why;
  RealServer& server = std::get<RealServer>(started);
  // Comes after the server because it needs the certificate's path, and before the download
  // starts. Being declared later, it also restores the environment before the server is destroyed.
  TrustedCertificate trust(server.ca_file());
  // The odd tail keeps the length off a whole number of MiB, so a mistake at the end of the last
  // segment shows in the comparison. At 25 MB/s a single stream would need about four seconds for
  // it.
  const std::uint64_t size = 100 * kMiB + 4321;
  fixture::write_pattern_file(server.root() / "big.bin", size);
  auto handle = download::start(runtime, request_for(server.url("/big.bin"), dir.path()), test_options(4));
  auto outcome = download::join_blocking(handle);
  ASSERT_TRUE(outcome) << joined(messages(handle));
  EXPECT_EQ(*outcome, dir / "big.bin");
  EXPECT_TRUE(fixture::file_matches_pattern(*outcome, size));
  // After success neither the partial data nor the state file may remain beside the finished file.
  EXPECT_FALSE(std::filesystem::exists(dir / "big.bin.vorq.part"));
  EXPECT_FALSE(std::filesystem::exists(dir / "big.bin.vorq.json"));
  const auto progress = download::snapshot(handle);
  EXPECT_EQ(progress.stage, download::DownloadStage::Complete);
  EXPECT_EQ(progress.connections.size(), 4u);
  EXPECT_TRUE(has_message(handle, std::string("Connected to 127.0.0.1 ") + c.announced + ", size 100 MB"))
      << joined(messages(handle));
  if (server.vsftpd) {
    // Each session is a process of its own that logs as it goes: the last lines may come after
    // the download has ended.
    std::string log;
    // The log is captured by reference, so the text from the last attempt serves both the failure
    // message and the PASS count below.
    EXPECT_TRUE(wait_for_ftp([&] {
      log = server.vsftpd->log();
      return count_in(log, "\"RETR ") >= 4u;
    })) << log;
    // Read together with the wait above: at least four transfers on at most four log-ins. A fifth
    // session opened for a later segment would push the count to 5.
    EXPECT_LE(count_in(log, "\"PASS "), 4u);
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, FtpServerDownload,
                         ::testing::Values(ServerCase{"vsftpd", RealServerKind::Vsftpd, fixture::FtpTls::None, "(FTP)"},
                                           ServerCase{"vsftpd_explicit_tls", RealServerKind::Vsftpd, fixture::FtpTls::Explicit,
                                                      "(FTPS)"},
                                           ServerCase{"vsftpd_implicit_tls", RealServerKind::Vsftpd, fixture::FtpTls::Implicit,
                                                      "(FTPS)"},
                                           ServerCase{"pure_ftpd", RealServerKind::PureFtpd, fixture::FtpTls::None, "(FTP)"},
                                           ServerCase{"pure_ftpd_explicit_tls", RealServerKind::PureFtpd,
                                                      fixture::FtpTls::Explicit, "(FTPS)"}),
                         [](const ::testing::TestParamInfo<ServerCase>& info) { return std::string(info.param.name); });

TEST_F(FtpDownload, ParkedSessionsAreReused) {
  {
    // However the segments fall to the connections, none logs in twice. A connection may log in
    // and be stopped before its RETR when the others have finished the file meanwhile.
    ScriptFtpServer server({.size = 3 * kMiB + 17, .mdtm = "20240102030405"});
    auto handle = download::start(runtime, request_for(server.url("/f.bin"), dir.path()), test_options(4));
    auto outcome = download::join_blocking(handle);
    ASSERT_TRUE(outcome) << joined(messages(handle));
    EXPECT_TRUE(fixture::file_matches_pattern(*outcome, 3 * kMiB + 17));
    const auto commands = server.commands();
    EXPECT_GE(server.logins(), 1u);
    EXPECT_LE(server.logins(), 4u) << joined(commands);
    // REST goes out before every RETR, for offset 0 too. A connection stopped between the two (the
    // others finished the file meanwhile) leaves a REST without its RETR.
    EXPECT_GE(count_starting(commands, "REST "), count_starting(commands, "RETR ")) << joined(commands);
    // However the file is split, some connection has to begin at its first byte.
    EXPECT_NE(std::find(commands.begin(), commands.end(), "REST 0"), commands.end());
  }
  {
    // The one connection's transfer is cut: it goes on over the parked session, without a new login.
    const std::uint64_t size = 1 * kMiB + 99;
    // The server ends the first transfer after 300,000 bytes, well short of the full size.
    ScriptFtpServer server({.size = size, .cut_first_after = 300'000});
    TempDir out;
    auto handle = download::start(runtime, request_for(server.url("/c.bin"), out.path()), test_options(1));
    auto outcome = download::join_blocking(handle);
    ASSERT_TRUE(outcome) << joined(messages(handle));
    EXPECT_TRUE(fixture::file_matches_pattern(*outcome, size));
    const auto commands = server.commands();
    EXPECT_EQ(server.logins(), 1u) << joined(commands);
    // Just one transfer is cut, so two are expected: the one that breaks off and the one that
    // finishes the file.
    EXPECT_EQ(count_starting(commands, "RETR "), 2u) << joined(commands);
    // One session, so its commands are in order: a REST before each RETR.
    bool restarted = false;
    for (const auto& command : commands) {
      if (command.starts_with("REST ")) restarted = true;
      if (command.starts_with("RETR ")) {
        // Reads the flag and clears it in one step, so each RETR needs a REST of its own: REST,
        // RETR, RETR would fail at the second RETR.
        EXPECT_TRUE(std::exchange(restarted, false)) << joined(commands);
      }
    }
  }
}

// The server's greeting is in the download's log, every line of a welcome banner, before the line
// that says the download connected.
TEST_F(FtpDownload, TheServersGreetingIsInTheLog) {
  struct Case {
    const char* name;
    std::string config;
    std::vector<std::string> lines;
  };
  const std::filesystem::path banner = dir / "banner.txt";
  {
    // The inner block closes the stream, and so flushes the text to disk, before a server is told
    // to read the file.
    std::ofstream out(banner);
    out << "Welcome to the test archive.\nAll transfers are logged.\n";
  }
  // The expected lines are raw reply lines. In a multi-line FTP reply each text line here carries
  // "220-" and a bare "220" closes it, so the banner file's two lines become three.
  const Case cases[] = {
      {"one line", "ftpd_banner=Zaro test archive ready\n", {"220 Zaro test archive ready"}},
      {"a banner file", "banner_file=" + banner.string() + "\n",
       {"220-Welcome to the test archive.", "220-All transfers are logged.", "220"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto started = start_server(RealServerKind::Vsftpd, fixture::FtpTls::None, c.config);
    if (auto* why = std::get_if<std::string>(&started)) GTEST_SKIP() << *why;
    RealServer& server = std::get<RealServer>(started);
    fixture::write_pattern_file(server.root() / "g.bin", 70'000);
    // Both cases fetch g.bin, so each gets its own folder and the second does not meet the file of
    // the first.
    TempDir out;
    auto handle = download::start(runtime, request_for(server.url("/g.bin"), out.path()), test_options(1));
    auto outcome = download::join_blocking(handle);
    ASSERT_TRUE(outcome) << joined(messages(handle));
    const auto shown = messages(handle);
    const auto connected = std::find_if(shown.begin(), shown.end(), [](const std::string& m) {
      return m.starts_with("Connected to 127.0.0.1 (FTP)");
    });
    ASSERT_NE(connected, shown.end()) << joined(shown);
    std::vector<std::string> want;
    for (const auto& line : c.lines) want.push_back("127.0.0.1: " + line);
    std::vector<std::string> before(shown.begin(), connected);
    // Guards the next step, which counts back from the end and would otherwise run past the
    // beginning of the vector.
    ASSERT_GE(before.size(), want.size()) << joined(shown);
    // Keeps only the messages directly before the "Connected" line: with five of them and three
    // wanted, the first two are dropped. Other messages may therefore come earlier, but none may
    // stand between the greeting and that line.
    before.erase(before.begin(), before.end() - static_cast<std::ptrdiff_t>(want.size()));
    EXPECT_EQ(before, want) << joined(shown);
  }
}

TEST_F(FtpDownload, ProxySettingsAreNotUsed) {
  ScriptFtpServer server({.size = 500'000});
  auto options = test_options(2);
  // The test counts on no proxy listening at this address, so a finished download shows that the
  // connection went straight to the FTP server.
  options.proxy = download::ProxyManual{.url = "http://127.0.0.1:9", .http = true, .https = true};
  auto handle = download::start(runtime, request_for(server.url("/p.bin"), dir.path()), options);
  auto outcome = download::join_blocking(handle);
  ASSERT_TRUE(outcome) << joined(messages(handle));
  EXPECT_TRUE(fixture::file_matches_pattern(*outcome, 500'000));
}

TEST_F(FtpDownload, RefusedRestartsFallBackToOneStream) {
  const std::uint64_t size = 3 * kMiB + 17;
  ScriptFtpServer server({.size = size, .allow_rest = false});
  // Held to a low speed so the other connections ask for their segments before the first stream has
  // the whole file, however busy the machine.
  auto options = test_options(4);
  // One MiB per second stretches the file of a little over 3 MiB to about three seconds.
  options.speed_limit = kMiB;
  auto handle = download::start(runtime, request_for(server.url("/f.bin"), dir.path()), options);
  auto outcome = download::join_blocking(handle);
  ASSERT_TRUE(outcome) << joined(messages(handle));
  EXPECT_TRUE(fixture::file_matches_pattern(*outcome, size));
  EXPECT_FALSE(std::filesystem::exists(dir / "f.bin.vorq.json"));
  // A server that refuses REST cannot continue from an offset, so the download has to report that
  // it can't be resumed, and no state file may remain.
  EXPECT_EQ(download::snapshot(handle).resumable, download::ResumeCapability::No);
  const auto commands = server.commands();
  // Takes the requests for offset 0 out of the comparison: the total is larger only if some
  // connection asked for a later offset. Without that the refusal would never have been put to the
  // test.
  EXPECT_GT(count_starting(commands, "REST "), count_starting(commands, "REST 0")) << "no segment was asked for";
}

TEST_F(FtpDownload, ServerWithoutSizeGivesOneStreamOfUnknownSize) {
  const std::uint64_t size = 2 * kMiB + 3;
  ScriptFtpServer server({.size = size, .answer_size = false});
  auto handle = download::start(runtime, request_for(server.url("/dir/u.bin"), dir.path()), test_options(4));
  auto outcome = download::join_blocking(handle);
  ASSERT_TRUE(outcome) << joined(messages(handle));
  // The local name is the last part of the address; the "dir" folder on the server is not
  // recreated.
  EXPECT_EQ(*outcome, dir / "u.bin");
  EXPECT_TRUE(fixture::file_matches_pattern(*outcome, size));
  EXPECT_TRUE(has_message(handle, "(FTP), size unknown")) << joined(messages(handle));
  EXPECT_FALSE(std::filesystem::exists(dir / "u.bin.vorq.json"));
  const auto progress = download::snapshot(handle);
  EXPECT_EQ(progress.resumable, download::ResumeCapability::No);
  // Four connections are allowed, but a file of unknown length can't be divided, so a single one
  // does the work.
  EXPECT_EQ(progress.connections.size(), 1u);
  EXPECT_EQ(count_starting(server.commands(), "RETR "), 1u);
}

TEST_F(FtpDownload, TransferAbortedWith426IsRetriedNotReportedComplete) {
  struct Case {
    const char* name;
    bool answer_size;
    std::uint32_t retries;
  };
  // Each way of downloading is run with and without retries. The unknown size is the harder one: a
  // short file can't be recognised by its length, so the 426 reply has to be what keeps it from
  // counting as complete.
  const Case cases[] = {
      {"known size, segmented", true, 5},
      {"unknown size, one stream", false, 5},
      {"known size, no retries left", true, 0},
      {"unknown size, no retries left", false, 0},
  };
  const std::uint64_t size = 1 * kMiB + 99;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptFtpServer server({.size = size, .answer_size = c.answer_size, .cut_first_after = 300'000});
    TempDir out;
    auto options = test_options(1);
    options.max_retries = c.retries;
    auto handle = download::start(runtime, request_for(server.url("/a.bin"), out.path()), options);
    auto outcome = download::join_blocking(handle);
    // With no retries the first 426 is final, and the error must carry the server's own code
    // rather than a general failure.
    if (c.retries == 0) {
      ASSERT_FALSE(outcome);
      // Gives null if the error is of another type, hence the check before code is read.
      const auto* reply = outcome.error().get_if<DownloadError::FtpReply>();
      ASSERT_NE(reply, nullptr) << download::display_error(outcome.error());
      EXPECT_EQ(reply->code, 426u);
      EXPECT_EQ(download::snapshot(handle).stage, download::DownloadStage::Failed);
      continue;
    }
    ASSERT_TRUE(outcome) << joined(messages(handle));
    EXPECT_TRUE(fixture::file_matches_pattern(*outcome, size));
    EXPECT_TRUE(has_message(handle, "Connection 1: the FTP server answered 426"))
        << joined(messages(handle));
    EXPECT_TRUE(has_message(handle, "; retrying"));
    EXPECT_EQ(count_starting(server.commands(), "RETR "), 2u);
  }
}

TEST_F(FtpDownload, TooManyConnectionsTeachTheHostsLimit) {
  // vsftpd turns away a third session from the same address, while the download below is allowed
  // four connections.
  auto started = start_server(RealServerKind::Vsftpd, fixture::FtpTls::None, "max_per_ip=2\n");
  if (auto* why = std::get_if<std::string>(&started)) GTEST_SKIP() << *why;
  RealServer& server = std::get<RealServer>(started);
  const std::uint64_t size = 6 * kMiB;
  fixture::write_pattern_file(server.root() / "l.bin", size);
  auto options = test_options(4);
  // The test keeps its share of the table through options, so what the download learned can be
  // read after it has ended.
  options.hosts_table = std::make_shared<hosts::HostsTable>();
  options.speed_limit = 3 * kMiB;  // long enough for every connection to ask
  auto handle = download::start(runtime, request_for(server.url("/l.bin"), dir.path()), options);
  auto outcome = download::join_blocking(handle);
  ASSERT_TRUE(outcome) << joined(messages(handle));
  EXPECT_TRUE(fixture::file_matches_pattern(*outcome, size));
  EXPECT_TRUE(has_message(handle, "the FTP server answered 421")) << joined(messages(handle));
  EXPECT_TRUE(has_message(handle, "127.0.0.1 allows ")) << joined(messages(handle));
  const auto learned = hosts::snapshot(*options.hosts_table);
  ASSERT_EQ(learned.size(), 1u);
  EXPECT_EQ(learned[0].first, "127.0.0.1");
  // An upper bound, not an exact value: a learned limit below the server's 2 passes too. The
  // message check above leaves the number out as well.
  EXPECT_LE(learned[0].second, 2u);
}

// Starts a slowed download, stops it once some bytes are on disk and gives the state file.
std::filesystem::path stop_midway(rt::Runtime& runtime, const std::string& address, const std::filesystem::path& folder,
                                  const std::string& name, std::uint32_t connections) {
  // The file must be much larger than 600,000 bytes, or the download could finish before it is
  // cancelled. At 2 MiB/s an 8 MiB file lasts about four seconds and a 4 MiB file about two.
  auto options = test_options(connections);
  options.speed_limit = 2 * kMiB;
  auto handle = download::start(runtime, request_for(address, folder), options);
  // gtest's ASSERT macros need a function returning void, so this one uses EXPECT and goes on to
  // return the path even after a failed check.
  EXPECT_TRUE(wait_for_ftp([&] { return download::snapshot(handle).downloaded > 600'000; }));
  download::cancel(handle);
  // Cancelling only asks for the stop; the state file is looked at after the download has really
  // ended.
  auto outcome = download::join_blocking(handle);
  EXPECT_FALSE(outcome);
  // error() may be read only when there is no value, and the EXPECT above does not leave the
  // function.
  if (!outcome) {
    EXPECT_TRUE(outcome.error().is<DownloadError::Cancelled>());
  }
  // The name passed in must be the one the download gives its file, since the state file's path is
  // built from it.
  const auto state_path = folder / (name + ".vorq.json");
  EXPECT_TRUE(std::filesystem::exists(state_path));
  return state_path;
}

TEST_F(FtpDownload, StoppedDownloadResumesFromItsStateFile) {
  auto started = start_server(RealServerKind::Vsftpd, fixture::FtpTls::None);
  if (auto* why = std::get_if<std::string>(&started)) GTEST_SKIP() << *why;
  RealServer& server = std::get<RealServer>(started);
  const std::uint64_t size = 8 * kMiB + 5;
  fixture::write_pattern_file(server.root() / "r.bin", size);
  const auto state_path = stop_midway(runtime, server.url("/r.bin"), dir.path(), "r.bin", 4);
  auto saved = state::load(state_path);
  ASSERT_TRUE(saved) << state::load_error_text(saved.error());
  EXPECT_GT(state::downloaded_bytes(*saved), 0u);
  ASSERT_TRUE(saved->validators.last_modified);  // the server's MDTM time as an HTTP date

  auto resumed = download::resume_from_state_file(runtime, state_path, {}, test_options(4));
  ASSERT_TRUE(resumed);
  auto outcome = download::join_blocking(*resumed);
  ASSERT_TRUE(outcome) << joined(messages(*resumed));
  EXPECT_TRUE(fixture::file_matches_pattern(dir / "r.bin", size));
  EXPECT_TRUE(has_message(*resumed, "Resuming: ")) << joined(messages(*resumed));
  // The state file has served its purpose once the download completes and must be gone.
  EXPECT_FALSE(std::filesystem::exists(state_path));
}

TEST_F(FtpDownload, ResumeTakesTheProbedSession) {
  const std::uint64_t size = 4 * kMiB;
  ScriptFtpServer first({.size = size, .mdtm = "20240102030405"});
  const auto state_path = stop_midway(runtime, first.url("/s.bin"), dir.path(), "s.bin", 2);
  // The same file on another port: the state file is pointed at it.
  ScriptFtpServer second({.size = size, .mdtm = "20240102030405"});
  auto saved = state::load(state_path);
  ASSERT_TRUE(saved) << state::load_error_text(saved.error());
  // The MDTM digits read as year, month, day, hour, minute and second: 20240102030405 becomes 2
  // January 2024, 03:04:05 GMT. The second server reports the same time and size, so the resume
  // finds the file unchanged.
  EXPECT_EQ(saved->validators.last_modified, "Tue, 02 Jan 2024 03:04:05 GMT");
  saved->url = url::Url::parse(second.url("/s.bin")).value();
  // Both addresses are moved to the second server, so the state file no longer names the first.
  saved->final_url = saved->url;
  ASSERT_TRUE(state::write_fields(*saved, state_path)) << "state file";

  auto options = test_options(1);
  options.proxy = download::ProxyManual{.url = "http://127.0.0.1:9", .http = true, .https = true};  // not for FTP
  auto resumed = download::resume_from_state_file(runtime, state_path, {}, options);
  ASSERT_TRUE(resumed);
  auto outcome = download::join_blocking(*resumed);
  ASSERT_TRUE(outcome) << joined(messages(*resumed));
  EXPECT_TRUE(fixture::file_matches_pattern(dir / "s.bin", size));
  // The check of the remote file and the transfer that follows must share one session; a second
  // log-in would mean the first session was not taken over.
  EXPECT_EQ(second.logins(), 1u);
  EXPECT_GE(count_starting(second.commands(), "RETR "), 1u);
}

TEST_F(FtpDownload, FileChangedOnTheServerStopsTheResume) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> change;
  };
  const Case cases[] = {
      {"newer time", [](const std::filesystem::path& p) {
         // MDTM times are commonly given in whole seconds, so a shift of an hour can't be lost in
         // rounding.
         std::filesystem::last_write_time(p, std::filesystem::last_write_time(p) + std::chrono::hours(1));
       }},
      {"other size", [](const std::filesystem::path& p) {
         // Resizing changes the modification time too. The old time is put back afterwards, so
         // that the size, larger by one byte, is the only difference left to detect.
         const auto time = std::filesystem::last_write_time(p);
         std::filesystem::resize_file(p, std::filesystem::file_size(p) + 1);
         std::filesystem::last_write_time(p, time);
       }},
  };
  auto started = start_server(RealServerKind::Vsftpd, fixture::FtpTls::None);
  if (auto* why = std::get_if<std::string>(&started)) GTEST_SKIP() << *why;
  RealServer& server = std::get<RealServer>(started);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir out;
    const std::uint64_t size = 8 * kMiB;
    // One server serves both cases, so each writes c.bin afresh and undoes the change made by the
    // case before.
    fixture::write_pattern_file(server.root() / "c.bin", size);
    const auto state_path = stop_midway(runtime, server.url("/c.bin"), out.path(), "c.bin", 2);
    // The change has to fall between the stop and the resume: the state file must still describe
    // the old file.
    c.change(server.root() / "c.bin");
    auto resumed = download::resume_from_state_file(runtime, state_path, {}, test_options(2));
    // Starting the resume still succeeds; the change is reported through the outcome, after the
    // server has been asked.
    ASSERT_TRUE(resumed);
    auto outcome = download::join_blocking(*resumed);
    ASSERT_FALSE(outcome);
    EXPECT_TRUE(outcome.error().is<DownloadError::FileChanged>()) << download::display_error(outcome.error());
    // The failure must be the last message in the log, with nothing after it.
    EXPECT_EQ(messages(*resumed).back(), "Failed: the file changed on the server");
  }
}

}  // namespace
