// End to end: the official MCP SDK client (Node) starts zarodownload-mcp, which drives the real
// `zarodownload --headless` downloading from a local nginx; the files the downloads left on the
// disk are checked here.
#include "testing/child_process.h"
#include "testing/headless_program.h"
#include "testing/nginx.h"
#include "testing/pattern.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kSdkFolder = fs::path(ZD_MCP_SDK_DIR);

TEST(SdkClient, CallsTheSixToolsAgainstTheHeadlessProgram) {
  const auto node = fixture::find_program({}, "node");
  if (!node || !fs::exists(kSdkFolder / "node_modules" / "@modelcontextprotocol" / "sdk")) {
    GTEST_SKIP() << "node or the MCP SDK is missing: run scripts/setup.sh";
  }
  const fs::path root = fixture::make_temp_folder("zd-mcp-sdk");
  for (const auto* name : {"home", "config", "data", "runtime", "downloads/mine"}) fs::create_directories(root / name);
  const fs::path data = root / "zd-data", downloads = root / "downloads";
  ::setenv("HOME", (root / "home").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
  ::setenv("VORQ_DATA_DIR", data.c_str(), 1);
  ::setenv("VORQ_REMOTE", "off", 1);

  fixture::NginxServer nginx({.server_extra = "location /slow/ { limit_rate 64k; }"});
  fs::create_directories(nginx.root() / "slow");
  fixture::write_text_file(nginx.root() / "slow" / "big.bin", std::string(8 << 20, 'z'));
  fixture::write_pattern_file(nginx.root() / "small.bin", 200'000);

  fixture::HeadlessProgram program(ZD_APP_PATH, data, downloads, root / "program.log");
  ASSERT_TRUE(program.wait_ready()) << program.log();
  const fs::path cli_output = root / "cli.log";
  ASSERT_EQ(fixture::run_child({ZD_LAUNCHER_PATH, "api", "on"}, cli_output, ""), 0)
      << fixture::read_text_file(cli_output);

  const fs::path tools = root / "tools.json";
  const fs::path output = root / "node.log";
  const int status = fixture::run_child({node->string(), (kSdkFolder / "client_test.mjs").string(), ZD_MCP_PATH,
                                         nginx.url("/slow/big.bin"), tools.string(), nginx.url("/small.bin"),
                                         (downloads / "mine").string(), root.string()},
                                        output, "");
  EXPECT_EQ(status, 0) << fixture::read_text_file(output) << "\nprogram:\n" << program.log();

  // The small download is whole under the name and folder it was given; the removed one took its
  // partial file with it.
  EXPECT_TRUE(fixture::file_matches_pattern(downloads / "mine" / "renamed.bin", 200'000));
  for (const auto& entry : fs::recursive_directory_iterator(downloads))
    EXPECT_FALSE(entry.path().filename().string().starts_with("big.bin")) << entry.path();

  ::unsetenv("VORQ_REMOTE");
  fs::remove_all(root);
}

}  // namespace
