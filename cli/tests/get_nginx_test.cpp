// `get` and `resume` against a real nginx on 127.0.0.1, through the engine.

#include "cli/engine_downloads.h"
#include "cli/run.h"
#include "cli/tests/fakes.h"
#include "core/runtime.h"
#include "engine/files/state.h"
#include "testing/nginx.h"
#include "testing/pattern.h"
#include "testing/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace cli {
namespace {

namespace fs = std::filesystem;
// 3145745 bytes. Divided by 1048576 that prints as 3.00 MB, the figure the text test looks for.
// The extra 17 bytes keep the size from splitting evenly among 4 connections.
constexpr std::uint64_t kSize = 3 * 1024 * 1024 + 17;

// Real 100 ms ticks; the pass numbered `interrupt_at` reports a Ctrl+C press instead.
class PressingTimer final : public PassTimer {
 public:
  // Passes count from 0, so -1 matches none of them and the timer only ticks.
  explicit PressingTimer(int interrupt_at) : interrupt_at_(interrupt_at) {}
  asio::awaitable<Wake> next() override {
    const int pass = pass_++;
    // The first pass returns at once, so pass n comes roughly n times 100 ms after the start.
    if (pass > 0) co_await rt::sleep_for(std::chrono::milliseconds(100));
    co_return pass == interrupt_at_ ? Wake::Interrupt : Wake::Tick;
  }
  std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }

 private:
  int interrupt_at_;
  int pass_ = 0;
};

struct CliResult {
  int status;
  std::string out;
  std::string err;
};

// Runs a whole command line inside the test process, with the real engine and captured output. The
// arguments leave out the program name. With `interrupt_at` at its default no Ctrl+C is reported.
CliResult run_cli(const std::vector<std::string>& args, int interrupt_at = -1) {
  testing::CapturedConsole c;
  Services services;
  services.console = &c.console;
  services.make_downloads = make_engine_downloads;
  // The number is captured by value, and each timer made starts counting its passes from 0 again.
  services.make_timer = [interrupt_at] { return std::make_unique<PressingTimer>(interrupt_at); };
  const int status = run(args, services);
  return {status, c.out.str(), c.err.str()};
}

class GetNginx : public ::testing::Test {
 protected:
  const fixture::TempFolder folder_{"zd-cli-get"};
  // Must stay declared after folder_, because members are initialised in that order and this one
  // reads it.
  const fs::path dir_ = folder_.path();
};

TEST_F(GetNginx, TextDownloadIsByteIdentical) {
  fixture::NginxServer server;
  fixture::write_pattern_file(server.root() / "f.bin", kSize);
  // The output is an existing folder, so the file takes its name, f.bin, from the address.
  const auto ran = run_cli({"get", server.url("/f.bin"), "-o", dir_.string(), "-c", "4"});
  ASSERT_EQ(ran.status, 0) << ran.out << ran.err;
  EXPECT_TRUE(fixture::file_matches_pattern(dir_ / "f.bin", kSize));
  EXPECT_TRUE(ran.out.starts_with("\r")) << ran.out;
  EXPECT_NE(ran.out.find("saved " + (dir_ / "f.bin").string() + " (3.00 MB) in "), std::string::npos) << ran.out;
  EXPECT_EQ(ran.err, "");
}

// The loopback interface is up: named or chosen by its address, it carries a download from this
// computer.
TEST_F(GetNginx, LoopbackAdapterCarriesLocalDownloads) {
  fixture::NginxServer server;
  constexpr std::uint64_t size = 64 * 1024;
  fixture::write_pattern_file(server.root() / "l.bin", size);
  // The upper-case spelling checks that case does not matter in a name; the last entry picks the
  // same interface by its address.
  for (const char* adapter : {"lo", "LO", "127.0.0.1"}) {
    SCOPED_TRACE(adapter);
    // One target per spelling, so a file left by an earlier round cannot satisfy the check.
    const auto target = dir_ / (std::string("via-") + adapter + ".bin");
    const auto ran = run_cli({"get", server.url("/l.bin"), "-o", target.string(), "--adapter", adapter});
    ASSERT_EQ(ran.status, 0) << ran.out << ran.err;
    EXPECT_TRUE(fixture::file_matches_pattern(target, size));
  }
}

TEST_F(GetNginx, JsonLines) {
  fixture::NginxServer server;
  fixture::write_pattern_file(server.root() / "j.bin", kSize);
  // Differs from the name in the address, which shows that --output can name the file itself.
  const auto target = dir_ / "named.bin";
  const auto ran = run_cli({"--json", "get", server.url("/j.bin"), "--output", target.string()});
  ASSERT_EQ(ran.status, 0) << ran.out << ran.err;
  EXPECT_TRUE(fixture::file_matches_pattern(target, kSize));
  std::istringstream lines(ran.out);
  std::string line, last;
  int progress = 0;
  while (std::getline(lines, line)) {
    // parse throws on a line that is not valid JSON, so any stray text in the output fails the
    // test.
    const auto j = nlohmann::json::parse(line);
    if (j["event"] == "progress") {
      ++progress;
      for (const char* key : {"connections", "downloaded", "segments", "size", "speed"}) EXPECT_TRUE(j.contains(key));
    }
    last = line;
  }
  EXPECT_GE(progress, 1);
  const auto done = nlohmann::json::parse(last);
  EXPECT_EQ(done["event"], "done");
  EXPECT_EQ(done["path"], target.string());
  EXPECT_EQ(done["size"], kSize);
  // The number must be written with a fraction, as in 0.0, even when it is whole.
  EXPECT_TRUE(done["seconds"].is_number_float());
}

// Output that can't be written (standard output on a full disk) fails the command, whatever it
// printed, and standard error names the output; the download itself is still complete.
TEST_F(GetNginx, UnwritableOutputFailsTheCommand) {
  fixture::NginxServer server;
  constexpr std::uint64_t size = 64 * 1024;
  fixture::write_pattern_file(server.root() / "u.bin", size);
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  // The help row starts no download, so it shows that the failure comes from writing the output
  // and not from downloading.
  const Case cases[] = {
      {"json get", {"--json", "get", server.url("/u.bin"), "-o", (dir_ / "json.bin").string()}},
      {"text get", {"get", server.url("/u.bin"), "-o", (dir_ / "text.bin").string()}},
      {"help", {"--help"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // On Linux each write to this device fails with "No space left on device". Short output can
    // wait in the stream's buffer, so the failure may show only once it is flushed.
    std::ofstream full("/dev/full");
    ASSERT_TRUE(full.is_open());
    std::ostringstream err;
    Console console(full, err);
    Services services;
    services.console = &console;
    services.make_downloads = make_engine_downloads;
    services.make_timer = [] { return std::make_unique<PressingTimer>(-1); };
    EXPECT_EQ(run(c.args, services), 1);
    EXPECT_EQ(err.str(), "Error: cannot write to standard output: No space left on device\n");
  }
  EXPECT_TRUE(fixture::file_matches_pattern(dir_ / "json.bin", size));
  EXPECT_TRUE(fixture::file_matches_pattern(dir_ / "text.bin", size));
}

// Runs in `folder` until it ends, then in the folder it was made in.
class WorkingFolder {
 public:
  // before_ is set in the initialiser list, ahead of the change made in the body; the other order
  // would remember the new folder.
  explicit WorkingFolder(const fs::path& folder) : before_(fs::current_path()) { fs::current_path(folder); }
  ~WorkingFolder() { fs::current_path(before_); }
  // A copy would switch the process back a second time when it ended.
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  fs::path before_;
};

// The output is given relative to the folder `get` runs in; `resume` runs in another one.
TEST_F(GetNginx, CtrlCPausesThenResumeCompletes) {
  fixture::NginxServer::Options slow;
  // nginx applies this limit to each connection. With the default of 8 that is at most 768 KiB a
  // second, or about 4 seconds for the 3 MiB file, so the press at pass 5, about half a second in,
  // finds the download still running.
  slow.server_extra = "limit_rate 96k;";
  fixture::NginxServer server(slow);
  fixture::write_pattern_file(server.root() / "p.bin", kSize);
  fs::create_directory(dir_ / "run");
  const auto target = dir_ / "run" / "p.bin";
  // The lambda ends the life of in_run, so the old folder is current again before anything is
  // checked.
  const auto paused = [&] {
    const WorkingFolder in_run(dir_ / "run");
    return run_cli({"get", server.url("/p.bin"), "-o", "./p.bin"}, 5);
  }();
  ASSERT_EQ(paused.status, 0) << paused.out << paused.err;
  // Built from the absolute target although get was given ./p.bin: the printed command has to work
  // from any folder.
  const auto state_file = state::state_file_path(target);
  EXPECT_NE(paused.out.find("\npausing\u2026\n"), std::string::npos) << paused.out;
  EXPECT_TRUE(paused.out.ends_with("paused. continue with:\n  zarodownload-cli resume \"" + state_file.string() + "\"\n"))
      << paused.out;
  ASSERT_TRUE(fs::exists(state_file));
  // The file gets its final name only when it is complete; until then its bytes are in the part
  // file.
  EXPECT_FALSE(fs::exists(target));

  // Resumes from the parent of the folder get ran in, so a path taken relative to the current
  // folder would miss the file.
  const WorkingFolder elsewhere(dir_);
  const auto resumed = run_cli({"--json", "resume", state_file.string()});
  ASSERT_EQ(resumed.status, 0) << resumed.out << resumed.err;
  EXPECT_NE(resumed.out.find("\"event\":\"done\""), std::string::npos) << resumed.out;
  EXPECT_TRUE(fixture::file_matches_pattern(target, kSize));
  EXPECT_FALSE(fs::exists(state_file));
}

// A paused download whose part file was deleted: resume names the part file and the get that
// downloads it again, and that get does.
TEST_F(GetNginx, ResumeWithoutPartFileSaysToGetAgain) {
  fixture::NginxServer::Options slow;
  slow.server_extra = "limit_rate 96k;";
  fixture::NginxServer server(slow);
  fixture::write_pattern_file(server.root() / "g.bin", kSize);
  const auto target = dir_ / "g.bin";
  const auto url = server.url("/g.bin");
  ASSERT_EQ(run_cli({"get", url, "-o", target.string()}, 5).status, 0);
  const auto state_file = state::state_file_path(target);
  const auto part = state::part_file_path(target);
  ASSERT_TRUE(fs::exists(state_file));
  // remove returns true only if there was something to remove, so this also proves that the pause
  // left a part file.
  ASSERT_TRUE(fs::remove(part));

  const auto resumed = run_cli({"resume", state_file.string()});
  EXPECT_EQ(resumed.status, 1);
  // The whole message is compared because it holds a command to paste: address and target must
  // both be there, in quotes.
  EXPECT_EQ(resumed.err, "Error: cannot resume " + state_file.string() + ": its part file " + part.string() +
                             " is gone; download it again with zarodownload-cli get \"" + url + "\" -o \"" +
                             target.string() + "\"\n")
      << resumed.err;
  EXPECT_EQ(resumed.out, "");
}

TEST_F(GetNginx, FailureAndMissingStateFile) {
  fixture::NginxServer server;
  // With --json the error is the last line of standard output, and standard error stays empty.
  const auto missing = run_cli({"--json", "get", server.url("/none.bin"), "-o", dir_.string()});
  EXPECT_EQ(missing.status, 1);
  std::istringstream lines(missing.out);
  std::string line, last;
  while (std::getline(lines, line)) last = line;
  EXPECT_TRUE(nlohmann::json::parse(last).contains("error")) << missing.out;
  EXPECT_EQ(missing.err, "");

  // Without --json it is the other way round: the error goes to standard error and nothing to
  // standard output.
  const auto no_state = run_cli({"resume", (dir_ / "gone.bin.vorq.json").string()});
  EXPECT_EQ(no_state.status, 1);
  EXPECT_TRUE(no_state.err.starts_with("Error: ")) << no_state.err;
  EXPECT_EQ(no_state.out, "");
}

}  // namespace
}  // namespace cli
