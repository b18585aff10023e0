// End to end: the official MCP SDK client (Node) starts zarodownload-mcp, which drives a running
// instance (a headless App serving the channel in this process) downloading from a local nginx.
// The tools it lists are then checked with python3-jsonschema.
#include "app/app.h"
#include "app/step/logic_step.h"
#include "core/runtime.h"
#include "ipc/channel_listener.h"
#include "ipc/inbox.h"
#include "store/store_file.h"
#include "testing/child_process.h"
#include "testing/nginx.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kSdkFolder = fs::path(ZD_MCP_SDK_DIR);

// A headless instance in a thread of its own: the App with the automation API on, its channel
// listener publishing ipc.json in the data folder, and the logic step run every few milliseconds.
class Instance {
 public:
  Instance() {
    thread_ = std::thread([this] {
      auto [sender, receiver] = ipc::handoff_queue();
      auto loaded = store::load_downloads();
      app::AppStart start{.runtime = &runtime_,
                          .requests = std::move(receiver),
                          .items = std::move(loaded.items),
                          .settings = std::move(loaded.settings),
                          .queues = std::move(loaded.queues),
                          .columns = std::move(loaded.columns),
                          .next_id = loaded.next_id};
      auto app = app::create_app(std::move(start));
      app->headless = true;
      app->settings.automation_api = true;
      auto listener = ipc::ChannelListener::start(ipc::AppInbox{sender, [] {}});
      ready_ = listener.has_value() ? 1 : -1;
      while (!stop_) {
        app::logic_step(*app);
        std::this_thread::sleep_for(5ms);
      }
      listener = std::unexpected(IoError{});
      app::drop_app(std::move(app));
    });
    while (ready_ == 0) std::this_thread::sleep_for(5ms);
  }
  ~Instance() {
    stop_ = true;
    thread_.join();
  }
  bool serving() const { return ready_ == 1; }

 private:
  rt::Runtime runtime_;
  std::atomic<bool> stop_{false};
  std::atomic<int> ready_{0};
  std::thread thread_;
};

TEST(SdkClient, ListsAndCallsTheSixTools) {
  const auto node = fixture::find_program({}, "node");
  if (!node || !fs::exists(kSdkFolder / "node_modules" / "@modelcontextprotocol" / "sdk")) {
    GTEST_SKIP() << "node or the MCP SDK is missing: run scripts/setup.sh";
  }
  const fs::path root = fixture::make_temp_folder("zd-mcp-sdk");
  for (const auto* name : {"home", "config", "data", "runtime"}) fs::create_directories(root / name);
  ::setenv("HOME", (root / "home").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
  ::setenv("VORQ_DATA_DIR", (root / "zd-data").c_str(), 1);

  fixture::NginxServer nginx({.server_extra = "location /slow/ { limit_rate 64k; }"});
  fs::create_directories(nginx.root() / "slow");
  fixture::write_text_file(nginx.root() / "slow" / "big.bin", std::string(8 << 20, 'z'));

  Instance instance;
  ASSERT_TRUE(instance.serving());
  const fs::path tools = root / "tools.json";
  const fs::path output = root / "node.log";
  const int status = fixture::run_child(
      {node->string(), (kSdkFolder / "client_test.mjs").string(), ZD_MCP_PATH, nginx.url("/slow/big.bin"), tools.string()},
      output, "");
  EXPECT_EQ(status, 0) << fixture::read_text_file(output);

  const fs::path py_output = root / "python.log";
  const int validated =
      fixture::run_child({"/usr/bin/python3", (kSdkFolder / "validate_schemas.py").string(), tools.string()}, py_output, "");
  EXPECT_EQ(validated, 0) << fixture::read_text_file(py_output);
  fs::remove_all(root);
}

}  // namespace
