#include "tools/process/network_route.h"
#include "tools/process/tool_commands.h"
#include "tools/process/cookie_browsers.h"
#include "testing/temp_folder.h"

#include "testing/child_process.h"
#include "tools/tests/tool_fixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <thread>

namespace {

namespace fs = std::filesystem;

bool contains(const std::vector<std::string>& args, const std::string& a) {
  return std::find(args.begin(), args.end(), a) != args.end();
}

// The process-wide slots go back to their start after each test.
class ToolCommands : public ::testing::Test {
 protected:
  void TearDown() override {
    proc::set_adapter({});
    proc::set_proxy(download::ProxyNone{});
    proc::set_cookie_source(std::nullopt);
  }
};

TEST_F(ToolCommands, FixedOptionsSurroundTheCallersAndTheAddressComesLast) {
  const auto c = proc::ytdlp_command("/usr/bin/yt-dlp", {"-J", "--no-warnings"}, "http://a/-looks-like-an-option").value();
  EXPECT_EQ(c.program, "/usr/bin/yt-dlp");
  EXPECT_EQ(c.env.at("PYTHONIOENCODING"), "utf-8");
  ASSERT_GE(c.args.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(c.args.begin(), c.args.begin() + 5),
            (std::vector<std::string>{"-J", "--no-warnings", "--ignore-config", "--no-exec", "--no-update"}));
  EXPECT_EQ(c.args[c.args.size() - 2], "--");
  EXPECT_EQ(c.args.back(), "http://a/-looks-like-an-option");
  // Only absolute web addresses reach the tools: never an option, a local file or another scheme.
  for (const char* address : {"-o/tmp/x", "--exec=id http://a/", "file:///etc/passwd", "ftp://a/b", "a/b", ""}) {
    EXPECT_EQ(proc::ytdlp_command("/usr/bin/yt-dlp", {}, address).error().kind, proc::ToolError::Kind::NotWeb) << address;
    EXPECT_EQ(proc::gallery_dl_command({"1.25.3", "/usr/bin/gallery-dl"}, {}, address).error().kind,
              proc::ToolError::Kind::NotWeb)
        << address;
  }

  const auto d = proc::ytdlp_download_command("/usr/bin/yt-dlp", {}, "/tmp/info.json").value();
  EXPECT_FALSE(contains(d.args, "--"));
  EXPECT_EQ(d.args.back(), "/tmp/info.json");

  EXPECT_EQ(proc::ytdlp_command("/usr/bin/yt-dlp", {"a\nb"}, "http://a/").error(), proc::ToolError::bad_argument());
  EXPECT_EQ(proc::describe(proc::ytdlp_command("/usr/bin/yt-dlp", {}, std::string("http://a/\0", 10)).error()),
            "an argument contains a line break or NUL");

  const auto versions = [](const char* version) {
    return contains(proc::gallery_dl_command({version, "/usr/bin/gallery-dl"}, {}, "http://a/").value().args, "--no-input");
  };
  EXPECT_FALSE(versions("1.27.0"));
  EXPECT_TRUE(versions("1.27.1"));
  EXPECT_TRUE(versions("1.28.0"));
  EXPECT_TRUE(versions("nightly"));
}

TEST_F(ToolCommands, BrowserCookiesUnlessTheCallerSettlesThem) {
  EXPECT_EQ(proc::cookie_source_from(" Chrome ", " Work "), (proc::CookieSource{"chrome", "Work"}));
  EXPECT_EQ(proc::cookie_source_from("netscape", ""), std::nullopt);
  proc::set_cookie_source(proc::cookie_source_from("firefox", ""));
  const auto c = proc::ytdlp_command("/usr/bin/yt-dlp", {"--no-warnings"}, "http://a/").value();
  EXPECT_FALSE(contains(c.args, "--no-warnings"));
  EXPECT_TRUE(contains(c.args, "--cookies-from-browser") && contains(c.args, "firefox"));
  const auto own = proc::ytdlp_command("/usr/bin/yt-dlp", {"--cookies", "/x", "--no-warnings"}, "http://a/").value();
  EXPECT_FALSE(contains(own.args, "--cookies-from-browser"));
  EXPECT_TRUE(contains(own.args, "--no-warnings"));

  // gallery-dl reads the same browser, unless the page's own cookies came along or it can't read it.
  proc::set_cookie_source(proc::cookie_source_from("Chrome", "Profile 1"));
  const tools::Installed gallery_dl{"1.25.3", "/usr/bin/gallery-dl"};
  const auto g = proc::gallery_dl_command(gallery_dl, {}, "http://a/").value();
  const auto at = std::find(g.args.begin(), g.args.end(), "--cookies-from-browser");
  ASSERT_NE(at, g.args.end());
  EXPECT_EQ(*(at + 1), "chrome:Profile 1");
  EXPECT_FALSE(contains(proc::gallery_dl_command(gallery_dl, {"--cookies", "/x"}, "http://a/").value().args,
                        "--cookies-from-browser"));
  proc::set_cookie_source(proc::cookie_source_from("whale", ""));
  EXPECT_FALSE(contains(proc::gallery_dl_command(gallery_dl, {}, "http://a/").value().args, "--cookies-from-browser"));
}

// Only the browsers whose profile folder this user has are offered, in their fixed order;
// Chromium always, for the browsers built on it that are read through its profile folder.
TEST_F(ToolCommands, CookieBrowsersAreThoseWithAProfileFolder) {
  const fixture::TempFolder dir("cookie-browsers");
  const fs::path home = dir.path() / "home", config = dir.path() / "config";
  fs::create_directories(home / ".mozilla/firefox");
  fs::create_directories(config / "BraveSoftware/Brave-Browser");
  fs::create_directories(config / "vivaldi");
  fs::create_directories(home / ".config/google-chrome");  // not the configuration folder given
  fixture::write_text_file(config / "opera", "a file, not a profile folder");
  const struct {
    std::optional<fs::path> home, config;
    std::vector<std::string> want;
  } kCases[] = {
      {home, config, {"firefox", "brave", "vivaldi", "chromium"}},
      {home, std::nullopt, {"firefox", "chromium"}},
      {std::nullopt, std::nullopt, {"chromium"}},
      {dir.path() / "missing", dir.path() / "missing", {"chromium"}},
  };
  for (const auto& c : kCases) EXPECT_EQ(proc::cookie_browsers(c.home, c.config), c.want);
  // Every key offered is one the tools' cookie option takes.
  for (const std::string_view key : proc::known_cookie_browsers()) EXPECT_TRUE(proc::cookie_source_from(key, "")) << key;
}

TEST_F(ToolCommands, ProxyRouteWithoutAnAdapter) {
  proc::set_proxy(download::ProxyManual{.url = "http://127.0.0.1:3128", .login = std::nullopt, .http = true, .https = false});
  proc::Command c;
  EXPECT_TRUE(proc::network_args(c, proc::ToolForm::YtDlp, "http://a/").value().empty());
  EXPECT_EQ(c.env.at("HTTP_PROXY"), "http://127.0.0.1:3128");
  proc::Command https;
  EXPECT_TRUE(proc::network_args(https, proc::ToolForm::YtDlp, "https://a/").value().empty());
  EXPECT_FALSE(https.env.contains("HTTPS_PROXY"));
  EXPECT_TRUE(proc::network_args(https, proc::ToolForm::YtDlp, std::nullopt).value().empty());

  proc::set_proxy(download::ProxyManual{.url = "http://127.0.0.1:3128",
                                        .login = download::ProxyLogin{"me", "p@ss word"},
                                        .http = true,
                                        .https = true});
  proc::Command with_login;
  with_login.set_env("no_proxy", "x");
  EXPECT_TRUE(proc::network_args(with_login, proc::ToolForm::GalleryDl, "https://a/").value().empty());
  EXPECT_EQ(with_login.env.at("HTTPS_PROXY"), "http://me:p%40ss%20word@127.0.0.1:3128");
  EXPECT_EQ(with_login.env.at("no_proxy"), std::nullopt);

  proc::set_adapter(net::AdapterChoice::name_only("wlan9"));
  proc::Command gone;
  EXPECT_EQ(proc::describe(proc::network_args(gone, proc::ToolForm::YtDlp, "http://a/").error()),
            "the network adapter wlan9 is not connected");
}

// A proxy password is never on a tool's command line, which every local user can read, whichever
// route brought the proxy: it reaches the tool through its environment.
TEST_F(ToolCommands, ProxyPasswordsStayOffTheCommandLine) {
  const std::string proxy = "http://alice:S3CRET@127.0.0.1:3128";
  struct Case {
    const char* name;
    download::ProxySetting setting;
    const char* system_variable;  // set in this process for the system's rule
  };
  const Case cases[] = {
      {"system proxy", download::ProxySystem{}, "https_proxy"},
      {"proxy script", download::ProxyPac{"function FindProxyForURL(u, h) { return 'PROXY alice:S3CRET@127.0.0.1:3128'; }"},
       nullptr},
      {"typed with its login", download::ProxyManual{.url = proxy, .login = std::nullopt, .http = true, .https = true},
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.system_variable) ::setenv(c.system_variable, proxy.c_str(), 1);
    proc::set_proxy(c.setting);
    const auto video = proc::ytdlp_command("/usr/bin/yt-dlp", {}, "https://a.test/v").value();
    const auto listing = proc::ytdlp_download_command("/usr/bin/yt-dlp", {}, "/tmp/info.json").value();
    const auto gallery = proc::gallery_dl_command({"1.25.3", "/usr/bin/gallery-dl"}, {}, "https://a.test/g").value();
    if (c.system_variable) ::unsetenv(c.system_variable);
    for (const auto* command : {&video, &listing, &gallery}) {
      for (const auto& a : command->args) EXPECT_EQ(a.find("S3CRET"), std::string::npos) << a;
    }
    // The download from an information file has no page address for a proxy script to judge.
    for (const auto* command : {&video, &gallery}) {
      ASSERT_TRUE(command->env.contains("HTTPS_PROXY"));
      EXPECT_NE(command->env.at("HTTPS_PROXY").value_or("").find("alice:S3CRET@127.0.0.1:3128"), std::string::npos);
    }
  }
}

TEST_F(ToolCommands, OneRelayForRunsPreparedAtOnceAndItOutlivesTheChoice) {
  net::ResolvedAdapter lo{.label = "lo", .name = "lo", .index = 1, .ipv4 = asio::ip::make_address_v4("127.0.0.1"),
                          .ipv6 = std::nullopt, .bind_loopback = false};
  proc::set_adapter(net::AdapterChoice::resolved(lo));
  std::vector<std::string> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&, i] {
      proc::Command c;
      const auto args = proc::network_args(c, proc::ToolForm::GalleryDl, "http://a/");
      if (args) seen[i] = c.env.at("HTTP_PROXY").value_or("");
    });
  }
  for (auto& t : threads) t.join();
  for (const auto& s : seen) EXPECT_EQ(s, seen.front());
  const auto relay = proc::running_relay();
  ASSERT_TRUE(relay);
  EXPECT_EQ(seen.front(), relay->proxy_address());

  // Back to no adapter: the relay keeps running, and runs get the user's proxy choice again.
  proc::set_adapter({});
  proc::set_proxy(download::ProxyManual{.url = "http://127.0.0.1:3128", .login = std::nullopt, .http = true, .https = true});
  proc::Command c;
  EXPECT_TRUE(proc::network_args(c, proc::ToolForm::GalleryDl, "http://a/").value().empty());
  EXPECT_EQ(c.env.at("HTTP_PROXY"), "http://127.0.0.1:3128");
  EXPECT_EQ(proc::running_relay(), relay);
}

TEST(JsRuntime, NodeFoldersByVersionAndDenoFirst) {
  const auto root = fixture::make_temp_folder("tools-js");
  const auto tool = [&](const fs::path& p) { tools_fixture::write_script(p, "exit 0\n"); };
  const fs::path nvm = root / "home" / ".nvm" / "versions" / "node";
  tool(nvm / "v9.11.2" / "bin" / "node");
  tool(nvm / "v20.10.0" / "bin" / "node");
  EXPECT_EQ(proc::find_js_runtime({root / "path"}, root / "home", true),
            (proc::JsRuntime{"node", nvm / "v20.10.0" / "bin" / "node"}));
  tool(root / "path" / "bun");
  EXPECT_EQ(proc::find_js_runtime({root / "path"}, std::nullopt, true), (proc::JsRuntime{"bun", root / "path" / "bun"}));
  tool(root / "path" / "node");
  EXPECT_EQ(proc::find_js_runtime({root / "path"}, root / "home", true)->program, root / "path" / "node");
  // Unless the user allowed them, node and bun never run a site's scripts.
  EXPECT_EQ(proc::find_js_runtime({root / "path"}, root / "home", false), std::nullopt);
  tool(root / "path" / "deno");
  EXPECT_EQ(proc::find_js_runtime({root / "path"}, root / "home", true), std::nullopt);
  fs::remove_all(root);
}

TEST(CookieFiles, NetscapeLinesInAPrivateFile) {
  proc::PageRequest request;
  request.cookies = {{"sid", "1", "..example.com", "", false, true, 1700000000.9},
                     {"host", "2", ".example.com", "/p", true, false, 0.5},
                     {"", "skipped", "example.com", "/", false, false, std::nullopt},
                     {"bad", "a\tb", "example.com", "/", false, false, std::nullopt}};
  request.referrer = " http://ref/ ";
  EXPECT_EQ(proc::cookie_file_text(request, "http://example.com/").value(),
            "# Netscape HTTP Cookie File\n.example.com\tTRUE\t/\tTRUE\t1700000000\tsid\t1\n"
            "example.com\tFALSE\t/p\tFALSE\t0\thost\t2\n");
  auto extras = proc::request_extras(request, "http://example.com/");
  ASSERT_TRUE(extras);
  ASSERT_TRUE(extras->cookie_file);
  const auto file = extras->cookie_file->path();
  EXPECT_EQ(extras->args, (std::vector<std::string>{"--referer", "http://ref/", "--cookies", file.string()}));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(file.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  extras->cookie_file.reset();
  EXPECT_FALSE(fs::exists(file.parent_path()));

  proc::PageRequest header;
  header.cookie_header = "a=1; b; c=x=y";
  EXPECT_EQ(proc::cookie_file_text(header, "https://m.example.org/watch").value(),
            "# Netscape HTTP Cookie File\n.example.org\tTRUE\t/\tFALSE\t0\ta\t1\n.example.org\tTRUE\t/\tFALSE\t0\tc\tx=y\n");
  EXPECT_EQ(proc::request_extras({.cookies = {}, .referrer = "a\nb", .user_agent = {}, .cookie_header = {}}, "http://a/")
                .error(),
            proc::ToolError::bad_argument());
}

}  // namespace
