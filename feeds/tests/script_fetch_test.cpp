/*
 * Tests how a proxy script is fetched from a web address, a plain path or a file address. Web
 * cases run against a local nginx and the others against a temporary folder. The fixture's fetch
 * waits for the result, so the log lines and the kept failure can be examined right after each
 * call. The size cap is tested for both web and local sources, the time limit against a server
 * that sends slowly.
 */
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
  // Blocks until the coroutine is done. value() unwraps the result of block_on, which leaves the
  // fetch's own outcome: the script, or the error text.
  std::expected<std::string, std::string> fetch(const std::string& address,
                                                std::chrono::milliseconds limit = pacfetch::kFetchLimit) {
    return rt::block_on(runtime_, pacfetch::fetch_script(runtime_, address, download::default_options(), limit)).value();
  }
  rt::Runtime runtime_;
};

// The trimmed characters include the no-break space U+00A0 and the ideographic space U+3000, which
// a trim of ASCII blanks would leave in place. Input of blanks alone gives an empty address.
TEST(ScriptAddress, TrimsUnicodeWhiteSpace) {
  EXPECT_EQ(pacfetch::script_address(" \t\u00a0http://a.test/p.pac\u3000\n"), "http://a.test/p.pac");
  EXPECT_EQ(pacfetch::script_address("  "), "");
}

TEST_F(ScriptFetch, WebAddressesWithTheCapAndFailuresKept) {
  fixture::NginxServer nginx;
  fixture::write_text_file(nginx.root() / "proxy.pac", kScript);
  // One byte over the cap must fail, and a file of exactly the cap must pass, so the cap itself is
  // still allowed.
  fixture::write_text_file(nginx.root() / "huge.pac", std::string(pacfetch::kMaxScriptBytes + 1, '/'));
  fixture::write_text_file(nginx.root() / "full.pac", std::string(pacfetch::kMaxScriptBytes, '/'));
  const std::string address = nginx.url("/proxy.pac");
  EXPECT_EQ(fetch(address), kScript);
  EXPECT_FALSE(pacfetch::last_failure(address));
  EXPECT_TRUE(fetch(nginx.url("/full.pac")).has_value());

  // A failure is logged, without the query, and kept for showing until a fetch succeeds.
  std::vector<std::string> lines;
  // The sink writes to `lines` by reference, so it has to be removed before `lines` goes out of
  // scope. Each line is copied, since the sink is handed only a view.
  const auto sink = logging::add_line_sink([&](std::string_view line) { lines.emplace_back(line); });
  // With the file gone, nginx answers 404, and that number must turn up in the kept failure.
  std::filesystem::remove(nginx.root() / "proxy.pac");
  EXPECT_FALSE(fetch(address).has_value());
  EXPECT_FALSE(fetch(address + "?token=secret").has_value());
  logging::remove_sink(sink);
  ASSERT_TRUE(pacfetch::last_failure(address));
  EXPECT_NE(pacfetch::last_failure(address)->find("404"), std::string::npos) << *pacfetch::last_failure(address);
  // One line for each failed fetch; the count is asserted first because the lines are indexed
  // below.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("proxy script http://127.0.0.1:"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1].find("secret"), std::string::npos) << lines[1];
  // The next success must clear the failure kept for this address.
  fixture::write_text_file(nginx.root() / "proxy.pac", kScript);
  EXPECT_TRUE(fetch(address).has_value());
  EXPECT_FALSE(pacfetch::last_failure(address));

  const auto huge = fetch(nginx.url("/huge.pac"));
  ASSERT_FALSE(huge.has_value());
  EXPECT_EQ(huge.error(), "larger than a proxy script can be");
}

TEST_F(ScriptFetch, LocalPathsAndFileAddresses) {
  const auto folder = fixture::make_temp_folder("pacfetch");
  const auto file = folder / "local.pac";
  fixture::write_text_file(file, kScript);
  EXPECT_EQ(fetch(file.string()), kScript);
  EXPECT_EQ(fetch("file://" + file.string()), kScript);
  EXPECT_EQ(fetch("file://localhost" + file.string()), kScript);
  // A file address is percent-encoded: its path is decoded before it is opened.
  std::filesystem::create_directories(folder / "pac dir");
  fixture::write_text_file(folder / "pac dir" / "p%.pac", kScript);
  // The name on disk is "p%.pac" in "pac dir": %20 stands for the space and %25 for the percent
  // sign.
  const std::string encoded = "file://" + folder.string() + "/pac%20dir/p%25.pac";
  EXPECT_EQ(fetch(encoded), kScript);
  // The scheme and the host name are compared without regard to case.
  EXPECT_EQ(fetch("FILE://LOCALHOST" + folder.string() + "/pac%20dir/p%25.pac"), kScript);
  EXPECT_FALSE(fetch("file://elsewhere" + file.string()).has_value());
  // %00 decodes to a NUL, at which a C path would end, leaving the name of the existing local.pac.
  // The fetch must fail and not read that file.
  EXPECT_FALSE(fetch("file://" + file.string() + "%00.txt").has_value());
  // Not a web address, so a path: an ftp address names no file here.
  EXPECT_FALSE(fetch("ftp://127.0.0.1/x.pac").has_value());
  fixture::write_text_file(folder / "big.pac", std::string(pacfetch::kMaxScriptBytes + 1, '/'));
  EXPECT_FALSE(fetch((folder / "big.pac").string()).has_value());
  std::filesystem::remove_all(folder);
}

// The limit bounds the whole fetch, not each wait for the server's next bytes.
TEST_F(ScriptFetch, ServerThatTricklesIsCutAtTheLimit) {
  fixture::NginxServer nginx({.server_extra = "location /slow/ { limit_rate 4k; }"});
  std::filesystem::create_directories(nginx.root() / "slow");
  // 256 KiB at 4k a second would take about 64 seconds. Bytes keep arriving all that time, so a
  // timeout on each read would not end the fetch.
  fixture::write_text_file(nginx.root() / "slow" / "p.pac", std::string(256 * 1024, '/'));
  const auto began = std::chrono::steady_clock::now();
  const auto got = fetch(nginx.url("/slow/p.pac"), std::chrono::milliseconds(2000));
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error(), "no whole script within 2 s");
  // Five seconds leave slack over the limit of two on a slow machine, yet are far below the 64 of
  // a full transfer.
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
}

}  // namespace
