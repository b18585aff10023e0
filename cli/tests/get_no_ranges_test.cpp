// Ctrl+C on `get` from servers that send a file only whole (python3's http.server, lighttpd with
// its ranges off): the closing words never name a state file that is not there; a state they name
// resumes into the whole file, saying that it starts over.

#include "cli/engine_downloads.h"
#include "cli/run.h"
#include "cli/tests/fakes.h"
#include "core/runtime.h"
#include "engine/files/state.h"
#include "testing/pattern.h"
#include "testing/web_servers.h"
#include "testing/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>

namespace cli::whole_only {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::uint64_t kSize = 1024 * 1024 + 17;

// Ticks every 50 ms and reports one Ctrl+C press at the first pass after `arrived` holds; the
// download ends meanwhile if it never does.
class PressOnceArrived final : public PassTimer {
 public:
  explicit PressOnceArrived(std::function<bool()> arrived) : arrived_(std::move(arrived)) {}
  asio::awaitable<Wake> next() override {
    if (started_) co_await rt::sleep_for(50ms);
    started_ = true;
    if (!pressed_ && arrived_()) {
      pressed_ = true;
      co_return Wake::Interrupt;
    }
    co_return Wake::Tick;
  }
  std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }

 private:
  std::function<bool()> arrived_;
  bool started_ = false;
  bool pressed_ = false;
};

struct CliResult {
  int status;
  std::string out;
  std::string err;
};

// `get` of `url` into `target`, Ctrl+C pressed once its part file holds bytes.
CliResult get_interrupted(const std::string& url, const fs::path& target, bool json) {
  testing::CapturedConsole c;
  Services services;
  services.console = &c.console;
  services.make_downloads = make_engine_downloads;
  const auto part = state::part_file_path(target);
  services.make_timer = [part] {
    return std::make_unique<PressOnceArrived>([part] {
      std::error_code ec;
      const auto size = fs::file_size(part, ec);
      return !ec && size > 0;
    });
  };
  std::vector<std::string> args;
  if (json) args.push_back("--json");
  for (const std::string word : {std::string("get"), url, std::string("-o"), target.string()}) args.push_back(word);
  const int status = run(args, services);
  return {status, c.out.str(), c.err.str()};
}

std::vector<fs::path> entries_of(const fs::path& folder) {
  std::vector<fs::path> out;
  for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path().filename());
  return out;
}

// The state file a paused run named, if any ("continue with: … resume "<path>"" or the JSON's
// "state").
std::optional<fs::path> named_state(const std::string& out, bool json) {
  if (json) {
    std::istringstream lines(out);
    std::string line, last;
    while (std::getline(lines, line)) last = line;
    const auto paused = nlohmann::json::parse(last);
    EXPECT_EQ(paused["event"], "paused") << last;
    if (paused["state"].is_null()) return std::nullopt;
    return fs::path(paused["state"].get<std::string>());
  }
  const auto at = out.find(" resume \"");
  if (at == std::string::npos) return std::nullopt;
  const auto from = at + std::string_view(" resume \"").size();
  return fs::path(out.substr(from, out.find('"', from) - from));
}

class GetNoRanges : public ::testing::Test {
 protected:
  // A server that said nothing of ranges may still be asked to continue: the state it names is
  // there, and its resume, answered with the whole file, says that it starts over and ends with the
  // file. One that said it sends no parts leaves nothing, and the words say so.
  void expect_the_pause_tells_the_truth(const std::string& url, bool json) {
    const fs::path folder = folder_.path() / (json ? "json" : "text");
    fs::create_directory(folder);
    const auto target = folder / "whole.bin";
    const auto ran = get_interrupted(url, target, json);
    ASSERT_EQ(ran.status, 0) << ran.out << ran.err;
    EXPECT_EQ(ran.err, "");
    if (!json) EXPECT_NE(ran.out.find("\npausing\u2026\n"), std::string::npos) << ran.out;
    const auto state = named_state(ran.out, json);
    if (!state) {
      EXPECT_EQ(ran.out.find(".vorq.json"), std::string::npos) << ran.out;
      if (!json)
        EXPECT_TRUE(ran.out.ends_with("\nthis server cannot continue a download: what was received is discarded\n"))
            << ran.out;
      // Nothing is left that the words did not name.
      EXPECT_EQ(entries_of(folder), std::vector<fs::path>{});
      return;
    }
    ASSERT_TRUE(fs::is_regular_file(*state)) << "named, but not there: " << *state << "\n" << ran.out;
    testing::CapturedConsole c;
    Services services;
    services.console = &c.console;
    services.make_downloads = make_engine_downloads;
    services.make_timer = [] { return std::make_unique<PressOnceArrived>([] { return false; }); };
    ASSERT_EQ(run({"resume", state->string()}, services), 0) << c.out.str() << c.err.str();
    EXPECT_NE(c.out.str().find("this server cannot continue a download: receiving the file again from its start"),
              std::string::npos)
        << c.out.str();
    EXPECT_TRUE(fixture::file_matches_pattern(target, kSize));
    EXPECT_EQ(entries_of(folder), std::vector<fs::path>{"whole.bin"});
  }

  const fixture::TempFolder folder_{"zd-cli-no-ranges"};
};

TEST_F(GetNoRanges, PythonHttpServerPauseNamesOnlyWhatIsThere) {
  if (!fixture::PythonHttpServer::installed()) GTEST_SKIP() << "no /usr/bin/python3";
  fixture::PythonHttpServer server({.bytes_per_second = 256 * 1024});
  fixture::write_pattern_file(server.root() / "whole.bin", kSize);
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json ? "json" : "text");
    expect_the_pause_tells_the_truth(server.url("/whole.bin"), json);
  }
}

TEST_F(GetNoRanges, LighttpdWithoutRangesPauseNamesOnlyWhatIsThere) {
  if (!fixture::LighttpdServer::installed()) GTEST_SKIP() << "no /usr/sbin/lighttpd";
  fixture::LighttpdServer server({.kbytes_per_second = 256});
  fixture::write_pattern_file(server.root() / "whole.bin", kSize);
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json ? "json" : "text");
    expect_the_pause_tells_the_truth(server.url("/whole.bin"), json);
  }
}

// The same servers unpaced: `get` is complete and byte for byte the file.
TEST_F(GetNoRanges, WholeFilesArriveComplete) {
  if (!fixture::PythonHttpServer::installed() || !fixture::LighttpdServer::installed()) GTEST_SKIP();
  fixture::PythonHttpServer python;
  fixture::LighttpdServer lighttpd;
  fixture::write_pattern_file(python.root() / "p.bin", kSize);
  fixture::write_pattern_file(lighttpd.root() / "l.bin", kSize);
  for (const auto& [url, name] : {std::pair{python.url("/p.bin"), "p.bin"}, std::pair{lighttpd.url("/l.bin"), "l.bin"}}) {
    SCOPED_TRACE(name);
    testing::CapturedConsole c;
    Services services;
    services.console = &c.console;
    services.make_downloads = make_engine_downloads;
    services.make_timer = [] { return std::make_unique<PressOnceArrived>([] { return false; }); };
    const auto target = folder_.path() / name;
    ASSERT_EQ(run({"get", url, "-o", target.string()}, services), 0) << c.out.str() << c.err.str();
    EXPECT_TRUE(fixture::file_matches_pattern(target, kSize));
  }
}

}  // namespace
}  // namespace cli::whole_only
