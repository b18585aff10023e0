// The host program against a running instance's channel in this process: frame edge cases from a
// script, what the instance receives for a captured download, and the answers when no instance
// can be reached and the program cannot be started. Headless Chromium hands a download to the real
// program running without a window.
#include "nmhost/hand_off.h"

#include "ipc/channel_listener.h"
#include "ipc/inbox.h"
#include "testing/child_process.h"
#include "testing/headless_program.h"
#include "testing/nginx.h"
#include "testing/pattern.h"
#include "testing/proxy_servers.h"
#include "testing/scoped_env.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class HostAgainstInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("VORQ_DATA_DIR", (dir_ / "data").c_str(), 1);
    auto [sender, receiver] = ipc::handoff_queue();
    receiver_.emplace(std::move(receiver));
    sender_.emplace(std::move(sender));
  }
  void TearDown() override {
    listener_.reset();
    ::unsetenv("VORQ_DATA_DIR");
    fs::remove_all(dir_);
  }
  void serve() {
    auto listener = ipc::ChannelListener::start(ipc::AppInbox{*sender_, [] {}});
    ASSERT_TRUE(listener);
    listener_ = std::move(*listener);
  }

  fs::path dir_ = fixture::make_temp_folder("zd-nmhost-loop");
  std::optional<ipc::HandOffSender> sender_;
  std::optional<ipc::HandOffReceiver> receiver_;
  std::unique_ptr<ipc::ChannelListener> listener_;
};

TEST_F(HostAgainstInstance, FramesFromAScriptAndTheDownloadThatLands) {
  serve();
  const fs::path output = dir_ / "frames.log";
  const int status = fixture::run_child({"/usr/bin/python3", ZD_NMHOST_FRAMES_SCRIPT, ZD_NMHOST_PATH}, output, "");
  ASSERT_EQ(status, 0) << fixture::read_text_file(output);

  // The body followed by white space only was a download too.
  EXPECT_EQ(receiver_->recv_for(5s)->request.url, "https://a/b.zip");
  auto download = receiver_->recv_for(5s);
  ASSERT_TRUE(download);
  EXPECT_EQ(download->request.url, "https://files.test/big.zip");
  EXPECT_EQ(download->request.name, "big.zip");
  EXPECT_EQ(download->request.size, 4096u);
  EXPECT_EQ(download->request.referer, "https://files.test/");
  EXPECT_EQ(download->request.proxy, "socks5://[::1]:1080");
  auto links = receiver_->recv_for(5s);
  ASSERT_TRUE(links);
  EXPECT_EQ(links->request.links, (std::vector<std::string>{"https://files.test/a.iso", "ftp://files.test/b.7z"}));
  EXPECT_FALSE(receiver_->try_recv());

  EXPECT_EQ(fixture::read_text_file(dir_ / "data" / "extension-seen"), "Google Chrome\t1.0\n");
  const std::string log = fixture::read_text_file(dir_ / "data" / "logs" / "nmhost.log");
  EXPECT_NE(log.find("browser integration: a browser keeps n.bin from s.test: the browser doesn't let the extension "
                     "read this site (its site access is limited)"),
            std::string::npos)
      << log;
}

TEST_F(HostAgainstInstance, AnswersWithoutARunningProgram) {
  ipc::LaunchRequest request;
  request.url = "https://files.test/a.zip";
  // Nothing listens and `zarodownload` is not beside the test program: the start fails.
  const auto answer = nmhost::hand_off(request);
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.why, "not-running");
  EXPECT_TRUE(answer.error->starts_with("cannot start ")) << *answer.error;

  // A program that starts but never answers: offers stop after the limit.
  const fs::path program = dir_ / "silent";
  fixture::write_text_file(program, "#!/bin/sh\nexit 0\n");
  fs::permissions(program, fs::perms::owner_all);
  ASSERT_TRUE(nmhost::start_detached(program));
  serve();
  EXPECT_TRUE(nmhost::hand_off(request).ok);
  EXPECT_EQ(receiver_->recv_for(2s)->request.url, "https://files.test/a.zip");
}

}  // namespace

namespace {

// The row of `url` in the list that `zarodownload-cli --json status` prints; null when absent.
nlohmann::json listed_download(const fs::path& scratch, const std::string& url) {
  const fs::path output = scratch / "status.json";
  if (fixture::run_child({ZD_LAUNCHER_PATH, "--json", "status"}, output, "") != 0) return nullptr;
  std::istringstream lines(fixture::read_text_file(output));
  std::string line, last;
  while (std::getline(lines, line)) last = line;
  const auto answer = nlohmann::json::parse(last, nullptr, false);
  if (answer.is_discarded() || !answer.contains("downloads")) return nullptr;
  for (const auto& row : answer["downloads"])
    if (row["url"] == url) return row;
  return nullptr;
}

// Headless Chromium, started with a user data folder of its own, and our own unpacked test
// extension finds the host through the manifest that `--register <that folder>` wrote, reads its
// framed answer and hands it a download that lands in the running headless program, which fetches
// it from a local nginx.
TEST_F(HostAgainstInstance, ChromiumExtensionHandsADownloadToTheHeadlessProgram) {
  const auto chromium = fixture::find_program({}, "chromium");
  if (!chromium) GTEST_SKIP() << "chromium is missing: run scripts/setup.sh";
  const fs::path home = dir_ / "home", downloads = dir_ / "downloads";
  fs::create_directories(home);
  const auto saved_home = std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
  ::setenv("VORQ_REMOTE", "off", 1);
  // Not the folder Chromium uses by default: the browser reads only this folder's manifests.
  const fs::path profile = dir_ / "browser profile";
  const fs::path output = dir_ / "register.log";
  ASSERT_EQ(fixture::run_child({ZD_NMHOST_PATH, "--register", profile.string()}, output, ""), 0)
      << fixture::read_text_file(output);

  fixture::NginxServer nginx;
  fixture::write_pattern_file(nginx.root() / "from-browser.zip", 150'000);
  // The extension as shipped with the test, told the local address to hand over.
  const fs::path extension = dir_ / "extension";
  fs::copy(ZD_NMHOST_TEST_EXTENSION, extension, fs::copy_options::recursive);
  fixture::write_text_file(extension / "target.txt", nginx.url("/from-browser.zip") + "\n");

  fixture::HeadlessProgram program(ZD_APP_PATH, dir_ / "data", downloads, dir_ / "program.log");
  ASSERT_TRUE(program.wait_ready()) << program.log();
  ASSERT_EQ(fixture::run_child({ZD_LAUNCHER_PATH, "api", "on"}, output, ""), 0) << fixture::read_text_file(output);

  const fs::path browser_log = dir_ / "chromium.log";
  pid_t browser = fixture::spawn_child(
      {chromium->string(), "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
       "--disable-background-networking", "--disable-component-update",
       "--user-data-dir=" + profile.string(),
       "--disable-features=DisableLoadExtensionCommandLineSwitch", "--load-extension=" + extension.string(),
       "about:blank"},
      browser_log, "", true);
  // The address carries the host's greeting answer, so it came back through the browser.
  const std::string handed = nginx.url("/from-browser.zip") + "?host=true-0.5.2";
  nlohmann::json row;
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < until) {
    row = listed_download(dir_, handed);
    if (!row.is_null() && row["status"] == "Complete") break;
    std::this_thread::sleep_for(100ms);
  }
  fixture::stop_child(browser, 5s, true);
  ASSERT_FALSE(row.is_null()) << fixture::read_text_file(browser_log) << "\nprogram:\n" << program.log();
  EXPECT_EQ(row["status"], "Complete") << row.dump();
  EXPECT_EQ(row["file"], "from-browser.zip");
  // An archive goes to the download folder of its category.
  EXPECT_EQ(row["path"], (downloads / "Compressed").string());
  EXPECT_TRUE(fixture::file_matches_pattern(downloads / "Compressed" / "from-browser.zip", 150'000));
  EXPECT_EQ(fixture::read_text_file(dir_ / "data" / "extension-seen").substr(0, 14), "Google Chrome\t");

  EXPECT_EQ(fixture::run_child({ZD_NMHOST_PATH, "--unregister", profile.string()}, output, ""), 0);
  EXPECT_FALSE(fs::exists(profile / "NativeMessagingHosts" / "com.zarodownload.host.json"));
  EXPECT_FALSE(fs::exists(home / ".config" / "chromium" / "NativeMessagingHosts"));
  if (saved_home) ::setenv("HOME", saved_home->c_str(), 1);
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("VORQ_REMOTE");
}

// One message through the host program as the browser sends it (framed on its standard input);
// the framed answers it wrote.
std::string through_the_host(const fs::path& scratch, const nlohmann::json& message) {
  const std::string body = message.dump();
  std::string frame(4, '\0');
  for (int i = 0; i < 4; ++i) frame[static_cast<std::size_t>(i)] = static_cast<char>((body.size() >> (8 * i)) & 0xFF);
  const fs::path output = scratch / "host.out";
  fixture::run_child({ZD_NMHOST_PATH, "chrome-extension://pajmgonhoklmehhpikafppegkhejcdlg/"}, output, frame + body);
  return fixture::read_text_file(output);
}

// Whether `secret` is written in any file under `folder`.
bool written_anywhere(const fs::path& folder, std::string_view secret) {
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
    if (!entry.is_regular_file()) continue;
    if (fixture::read_text_file(entry.path()).find(secret) != std::string::npos) return true;
  }
  return false;
}

// The browser's proxy, named with its login, carries a handed download: squid, which asks for a
// Basic login, fetches it from nginx for that user. With a wrong login the download fails naming
// the proxy, and nothing reaches nginx around it. The login is in none of the program's files.
TEST_F(HostAgainstInstance, TheBrowsersProxyWithItsLoginCarriesTheDownload) {
  if (!fixture::program_exists(fixture::kSquid) || !fixture::program_exists(fixture::kSquidBasicAuth)) {
    GTEST_SKIP() << "squid is missing: run scripts/setup.sh";
  }
  const fs::path home = dir_ / "home", downloads = dir_ / "downloads";
  fs::create_directories(home);
  const fixture::ScopedEnv home_env("HOME", home.string());
  const fixture::ScopedEnv config_env("XDG_CONFIG_HOME", (home / ".config").string());
  const fixture::ScopedEnv data_env("XDG_DATA_HOME", (home / ".local" / "share").string());
  const fixture::ScopedEnv remote_env("VORQ_REMOTE", "off");

  // nginx logs each request with the proxy it came through (squid's Via), none for a direct one.
  const fs::path served = dir_ / "served.log";
  std::ofstream{served};
  fixture::NginxServer nginx(
      {.server_extra = "access_log " + served.string() + " seen;", .http_extra = "log_format seen '$uri|$http_via';"});
  fixture::write_pattern_file(nginx.root() / "proxied.bin", 120'000);
  fixture::write_pattern_file(nginx.root() / "refused.bin", 120'000);
  fixture::SquidServer squid({.user = fixture::ProxyUser{"alice", "s3cret-proxy"}});
  const std::string proxy = "127.0.0.1:" + std::to_string(squid.port());

  fixture::HeadlessProgram program(ZD_APP_PATH, dir_ / "data", downloads, dir_ / "program.log");
  ASSERT_TRUE(program.wait_ready()) << program.log();
  const fs::path output = dir_ / "cli.log";
  ASSERT_EQ(fixture::run_child({ZD_LAUNCHER_PATH, "api", "on"}, output, ""), 0) << fixture::read_text_file(output);

  const std::string taken("\x0B\0\0\0{\"ok\":true}", 15);
  const std::string proxied = nginx.url("/proxied.bin"), refused = nginx.url("/refused.bin");
  const auto handed = [&](const std::string& address, const std::string& login) {
    return through_the_host(dir_, {{"url", address}, {"explicit", true}, {"proxy", "http://" + login + "@" + proxy}});
  };
  EXPECT_EQ(handed(proxied, "alice:s3cret-proxy"), taken);
  EXPECT_EQ(handed(refused, "alice:wrong-pw"), taken);

  nlohmann::json done, failed;
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < until) {
    done = listed_download(dir_, proxied);
    failed = listed_download(dir_, refused);
    if (!done.is_null() && done["status"] == "Complete" && !failed.is_null() && failed["status"] == "Error") break;
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_FALSE(done.is_null() || failed.is_null()) << program.log();
  EXPECT_EQ(done["status"], "Complete") << done.dump();
  EXPECT_TRUE(fixture::file_matches_pattern(fs::path(done["path"].get<std::string>()) / done["file"].get<std::string>(),
                                            120'000));
  // squid logs a request once it is done with it, which may be after the download has its last byte.
  const std::string line = "GET " + proxied + " alice ";
  const auto squid_until = std::chrono::steady_clock::now() + 10s;
  while (squid.access_log().find(line) == std::string::npos && std::chrono::steady_clock::now() < squid_until)
    std::this_thread::sleep_for(50ms);
  EXPECT_NE(squid.access_log().find(line), std::string::npos) << squid.access_log();

  EXPECT_EQ(failed["status"], "Error") << failed.dump();
  const std::string error = failed["error"].is_string() ? failed["error"].get<std::string>() : failed.dump();
  EXPECT_NE(error.find("proxy " + proxy), std::string::npos) << error;
  // nginx saw the proxied request through squid, and no request of the refused one at all.
  std::istringstream lines(fixture::read_text_file(served));
  bool through_squid = false;
  for (std::string logged; std::getline(lines, logged);) {
    EXPECT_FALSE(logged.starts_with("/refused.bin|")) << logged;
    if (logged.starts_with("/proxied.bin|")) {
      EXPECT_NE(logged, "/proxied.bin|-") << "a direct request";
      through_squid = true;
    }
  }
  EXPECT_TRUE(through_squid) << fixture::read_text_file(served);

  for (const char* secret : {"s3cret-proxy", "wrong-pw"}) {
    EXPECT_FALSE(written_anywhere(dir_ / "data", secret)) << secret;
    EXPECT_EQ(program.log().find(secret), std::string::npos) << secret;
    EXPECT_EQ(error.find(secret), std::string::npos) << secret;
  }
}

}  // namespace

namespace {

// No instance runs: the host starts the program named by `app-path` beside it (here a stand-in
// that publishes the channel after half a second) and keeps offering until it takes the download.
TEST(HostStartsTheProgram, DownloadLandsAfterTheStart) {
  const fs::path dir = fixture::make_temp_folder("zd-nmhost-start");
  const fs::path host = dir / "zarodownload-nmhost";
  fs::copy_file(ZD_NMHOST_PATH, host);
  const fs::path program = dir / "fake-instance";
  fs::copy_file(ZD_NMHOST_FAKE_INSTANCE, program);
  fs::permissions(program, fs::perms::owner_all);
  fixture::write_text_file(dir / "app-path", program.string() + "\n");
  fs::permissions(dir / "app-path", fs::perms::owner_read | fs::perms::owner_write);
  ::setenv("VORQ_DATA_DIR", (dir / "data").c_str(), 1);

  const std::string body = R"({"url":"https://files.test/started.zip","explicit":true})";
  std::string frame(4, '\0');
  for (int i = 0; i < 4; ++i) frame[static_cast<std::size_t>(i)] = static_cast<char>((body.size() >> (8 * i)) & 0xFF);
  const fs::path output = dir / "host.out";
  const int status = fixture::run_child({host.string(), "chrome-extension://pajmgonhoklmehhpikafppegkhejcdlg/"}, output,
                                        frame + body);
  ::unsetenv("VORQ_DATA_DIR");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(fixture::read_text_file(output), std::string("\x0B\0\0\0{\"ok\":true}", 15));
  const std::string received = fixture::read_text_file(dir / "data" / "received");
  EXPECT_TRUE(received.starts_with(R"({"token":"abababab)")) << received;
  EXPECT_NE(received.find(R"("url":"https://files.test/started.zip")"), std::string::npos) << received;
  fs::remove_all(dir);
}

}  // namespace
