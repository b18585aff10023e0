#include "feeds/proxy_script/script_fetch.h"

#include <gtest/gtest.h>

#include "core/log.h"
#include "core/runtime.h"
#include "engine/download.h"
#include "testing/child_process.h"
#include "testing/nginx.h"

namespace {

constexpr const char* kScript = "function FindProxyForURL(url, host) { return \"DIRECT\"; }";

class ScriptFetch : public ::testing::Test {
 protected:
  std::expected<void, std::string> fetch(const std::string& address) {
    return rt::block_on(runtime_, pacfetch::fetch_script(runtime_, address, download::default_options())).value();
  }
  rt::Runtime runtime_;
};

TEST_F(ScriptFetch, KeepsTheLastGoodTextByTrimmedAddress) {
  fixture::NginxServer nginx;
  fixture::write_text_file(nginx.root() / "proxy.pac", kScript);
  fixture::write_text_file(nginx.root() / "huge.pac", std::string(pacfetch::kMaxScriptBytes + 1, '/'));
  const std::string address = nginx.url("/proxy.pac");
  ASSERT_TRUE(fetch("  " + address + "\u00a0").has_value());
  ASSERT_TRUE(pacfetch::cached_script(address));
  EXPECT_EQ(*pacfetch::cached_script(" " + address), kScript);
  EXPECT_FALSE(pacfetch::last_failure(address));

  // A failure is logged and kept for showing; the older text stays.
  std::vector<std::string> lines;
  const auto sink = logging::add_line_sink([&](std::string_view line) { lines.emplace_back(line); });
  std::filesystem::remove(nginx.root() / "proxy.pac");
  EXPECT_FALSE(fetch(address).has_value());
  logging::remove_sink(sink);
  EXPECT_EQ(*pacfetch::cached_script(address), kScript);
  ASSERT_TRUE(pacfetch::last_failure(address));
  EXPECT_NE(pacfetch::last_failure(address)->find("404"), std::string::npos) << *pacfetch::last_failure(address);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("proxy script"), std::string::npos) << lines.back();

  const auto huge = fetch(nginx.url("/huge.pac"));
  ASSERT_FALSE(huge.has_value());
  EXPECT_EQ(huge.error(), "larger than a proxy script can be");
  EXPECT_FALSE(pacfetch::cached_script(nginx.url("/huge.pac")));
}

TEST_F(ScriptFetch, LocalPathsAndFileAddresses) {
  const auto folder = fixture::make_temp_folder("pacfetch");
  const auto file = folder / "local.pac";
  fixture::write_text_file(file, kScript);
  ASSERT_TRUE(fetch(file.string()).has_value());
  ASSERT_TRUE(fetch("file://" + file.string()).has_value());
  EXPECT_EQ(*pacfetch::cached_script(file.string()), kScript);
  EXPECT_EQ(*pacfetch::cached_script("file://" + file.string()), kScript);
  // Not a web address, so a path: an ftp address names no file here.
  EXPECT_FALSE(fetch("ftp://127.0.0.1/x.pac").has_value());
  EXPECT_FALSE(pacfetch::cached_script("ftp://127.0.0.1/x.pac"));
  std::filesystem::remove_all(folder);
}

TEST_F(ScriptFetch, StartFetchRunsInTheBackground) {
  const auto folder = fixture::make_temp_folder("pacfetch-start");
  fixture::write_text_file(folder / "bg.pac", kScript);
  pacfetch::start_fetch("   ", runtime_, download::default_options());  // nothing to fetch
  pacfetch::start_fetch(" " + (folder / "bg.pac").string(), runtime_, download::default_options());
  for (int i = 0; i < 500 && !pacfetch::cached_script((folder / "bg.pac").string()); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(pacfetch::cached_script((folder / "bg.pac").string()));
  std::filesystem::remove_all(folder);
}

}  // namespace
