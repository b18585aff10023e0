// The real `zarodownload --headless` driven from outside the way an operator would: a second
// instance, a hand-off from a normal start, the automation commands of `zarodownload-cli` against
// a local nginx, the channel's refusals, and SIGTERM in the middle of a download.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/child_process.h"
#include "testing/nginx.h"
#include "testing/pattern.h"
#include "testing/private_home.h"
#include "testing/temp_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// `env`: "NAME=value" entries replace the variable in the child's environment, a bare "NAME"
// removes it.
pid_t start_process(const std::vector<std::string>& words, const fs::path& out, const fs::path& err,
            const std::vector<std::string>& env) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> args(words);
  std::vector<char*> argv;
  for (auto& w : args) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_words;
  for (const auto& mine : env)
    if (mine.find('=') != std::string::npos) env_words.push_back(mine);
  for (char** e = environ; *e; ++e) {
    const std::string_view entry(*e);
    const auto name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& mine : env) replaced = replaced || mine == name || mine.starts_with(std::string(name) + "=");
    if (!replaced) env_words.emplace_back(entry);
  }
  std::vector<char*> envp;
  for (auto& w : env_words) envp.push_back(w.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// `env` over the variables of the test's home and data folder in `folder` (fixture::PrivateHome):
// a variable `env` names, set or removed, is as it says.
std::vector<std::string> over_own_home(const fs::path& folder, std::vector<std::string> env) {
  for (const std::string& own : fixture::PrivateHome(folder / "home", folder / "data").env()) {
    const std::string_view name = std::string_view(own).substr(0, own.find('='));
    const bool named = std::ranges::any_of(env, [&](const std::string& mine) {
      return mine == name || mine.starts_with(std::string(name) + "=");
    });
    if (!named) env.push_back(own);
  }
  return env;
}

int exit_status_of(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The headless program as a child; killed when the test ends, however it ends.
class Service {
 public:
  // The remote control stays off unless `env` says otherwise: most tests are about the channel.
  Service(const fs::path& folder, std::vector<std::string> args, std::vector<std::string> env = {"VORQ_REMOTE=off"})
      : out_(folder / "service.out"), err_(folder / "service.err") {
    std::vector<std::string> words{ZD_APP_PATH, "--headless"};
    words.insert(words.end(), args.begin(), args.end());
    pid_ = start_process(words, out_, err_, over_own_home(folder, std::move(env)));
  }
  ~Service() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      exit_status_of(pid_);
    }
  }
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  // True once the first frame has run (the remote-control report is out).
  bool wait_ready() const {
    for (int i = 0; i < 1000; ++i) {
      if (out().find("The remote control") != std::string::npos) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  // Sends `signal` and gives the exit status.
  int stop(int signal = SIGTERM) {
    ::kill(pid_, signal);
    const int status = exit_status_of(pid_);
    pid_ = -1;
    return status;
  }
  // The exit status once the service ends by itself within `limit`; nullopt when it is still running.
  std::optional<int> wait_end(std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
  }
  [[nodiscard]] std::string out() const { return fixture::read_text_file(out_); }
  [[nodiscard]] std::string err() const { return fixture::read_text_file(err_); }
  [[nodiscard]] std::string logs() const { return "stdout:\n" + out() + "\nstderr:\n" + err(); }


 private:
  fs::path out_, err_;
  pid_t pid_ = -1;
};

class Headless : public ::testing::Test {
 protected:
  Outcome run(const std::string& program, const std::vector<std::string>& args, std::vector<std::string> env = {}) {
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    const pid_t pid = start_process(words, dir_ / "run.out", dir_ / "run.err", over_own_home(dir_, std::move(env)));
    Outcome ran;
    ran.status = exit_status_of(pid);
    ran.out = fixture::read_text_file(dir_ / "run.out");
    ran.err = fixture::read_text_file(dir_ / "run.err");
    return ran;
  }
  Outcome cli(const std::vector<std::string>& args) { return run(ZD_LAUNCHER_PATH, args); }

  std::vector<std::string> service_args() const { return {"--data", data_.string(), "--downloads", downloads_.string()}; }

  // The list as `status --json` prints it; every line must be one JSON object.
  Json list() {
    const auto ran = cli({"--json", "status"});
    EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
    std::istringstream lines(ran.out);
    std::string line;
    Json last;
    while (std::getline(lines, line)) {
      last = Json::parse(line, nullptr, false);
      EXPECT_FALSE(last.is_discarded()) << line;
    }
    return last;
  }
  std::optional<Json> download_with(const std::string& url) {
    const auto answer = list();
    if (!answer.contains("downloads")) return std::nullopt;
    for (const auto& row : answer["downloads"])
      if (row["url"] == url) return row;
    return std::nullopt;
  }
  // Hands each source to the running service (`zarodownload -d`), then kills it the moment the
  // last answer is in.
  void hand_off_then_kill(Service& service, const std::vector<std::string>& sources) {
    for (const auto& source : sources) {
      const auto handed = run(ZD_APP_PATH, {"-d", source});
      EXPECT_EQ(handed.status, 0) << source << "\n" << handed.err << service.logs();
    }
    service.stop(SIGKILL);
  }
  // The list as the next start has it (from the list or the batches written before the answers):
  // that start's orderly stop writes it into downloads.json, which is read. Null when it isn't.
  Json list_after_a_restart() {
    Service again(dir_, service_args());
    EXPECT_TRUE(again.wait_ready()) << again.logs();
    EXPECT_EQ(again.stop(SIGTERM), 0) << again.logs();
    const auto text = fixture::read_text_file(data_ / "downloads.json");
    auto stored = Json::parse(text, nullptr, false);
    EXPECT_FALSE(stored.is_discarded()) << text;
    return stored.is_discarded() ? Json() : stored;
  }
  bool wait_for(const std::function<bool()>& done, std::chrono::seconds limit = 30s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      if (done()) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }
  bool wait_status_of(const std::string& url, const std::string& status, std::chrono::seconds limit = 30s) {
    return wait_for([&] {
      const auto row = download_with(url);
      return row && (*row)["status"] == status;
    }, limit);
  }

  const fixture::TempFolder folder_{"zd-headless"};
  const fs::path dir_ = folder_.path(), data_ = dir_ / "data", downloads_ = dir_ / "downloads";
};

std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// The modules of a pairing drawing (two rows per line: a space is dark over dark, a full block
// light over light, an upper half block light over dark, a lower half block dark over light).
std::vector<std::vector<bool>> qr_modules(const std::string& drawing) {
  std::vector<std::vector<bool>> rows;
  std::istringstream lines(drawing);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<bool> upper, lower;
    for (std::size_t i = 0; i < line.size();) {
      const bool space = line[i] == ' ';
      const std::string glyph = space ? " " : line.substr(i, 3);
      upper.push_back(space || glyph == "\u2584");
      lower.push_back(space || glyph == "\u2580");
      i += glyph.size();
    }
    rows.push_back(std::move(upper));
    rows.push_back(std::move(lower));
  }
  return rows;
}

// Reads a pairing drawing the way a phone would: drawn as a grey image (dark modules black, a white
// border) and decoded by zbarimg. Nullopt when zbarimg can't read it.
std::optional<std::string> decode_qr(const std::string& drawing, const fs::path& folder) {
  constexpr int kScale = 6, kQuiet = 4;
  const auto modules = qr_modules(drawing);
  if (modules.empty()) return std::nullopt;
  const int width = static_cast<int>(modules.front().size()), height = static_cast<int>(modules.size());
  const int w = (width + 2 * kQuiet) * kScale, h = (height + 2 * kQuiet) * kScale;
  std::string image = fmt::format("P5\n{} {}\n255\n", w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int my = y / kScale - kQuiet, mx = x / kScale - kQuiet;
      const bool dark = my >= 0 && my < height && mx >= 0 && mx < width && modules[my][mx];
      image += static_cast<char>(dark ? 0 : 255);
    }
  }
  const auto picture = folder / "pair.pgm", output = folder / "zbarimg.out";
  fixture::write_text_file(picture, image);
  if (fixture::run_child({"/usr/bin/zbarimg", "--raw", "-q", picture.string()}, output, "") != 0) return std::nullopt;
  // stdout and stderr share the file: the decoded text is its last line.
  auto text = fixture::read_text_file(output);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text.substr(text.rfind('\n') + 1);
}

TEST_F(Headless, OneInstancePerDataFolderAndHandOffsFromANormalStart) {
  fixture::NginxServer nginx;
  fixture::write_pattern_file(nginx.root() / "small.bin", 200'000);

  // Nothing runs yet, and without a display a normal start can't open its window: it says so.
  const auto windowed = run(ZD_APP_PATH, {}, {"DISPLAY", "WAYLAND_DISPLAY"});
  EXPECT_EQ(windowed.status, 1);
  EXPECT_NE(windowed.err.find("The window could not open: "), std::string::npos) << windowed.err;

  // Start options that can't be used stop the start with a word on standard error.
  const auto bad_port = run(ZD_APP_PATH, {"--headless", "--data", data_.string(), "--port", " 65536"});
  EXPECT_EQ(bad_port.status, 1);
  EXPECT_TRUE(bad_port.err.ends_with("\nNot a port:  65536\n")) << bad_port.err;
  fixture::write_text_file(dir_ / "a-file", "x");
  const auto bad_folder =
      run(ZD_APP_PATH, {"--headless", "--data", data_.string(), "--downloads", (dir_ / "a-file" / "in").string()});
  EXPECT_EQ(bad_folder.status, 1);
  EXPECT_TRUE(bad_folder.err.ends_with(fmt::format("\nThe downloads folder {} can't be used: Not a directory (os error 20)\n",
                                                   (dir_ / "a-file" / "in").string())))
      << bad_folder.err;

  Service first(dir_, service_args());
  ASSERT_TRUE(first.wait_ready()) << first.logs();

  const auto second = run(ZD_APP_PATH, {"--headless", "--data", data_.string()});
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.err, fmt::format("Another Zaro Download uses the data folder {}.\n", data_.string()));
  // A misspelt option stops the start before the data folder is looked at (the downloads would
  // go elsewhere), and the service's own program asked for help says what it is and starts
  // nothing (it would take the folder and open the remote control).
  const auto misspelt = run(ZD_APP_PATH, {"--headless", "--data", data_.string(), "--dwonloads", downloads_.string()});
  EXPECT_EQ(misspelt.status, 1);
  EXPECT_TRUE(misspelt.err.starts_with("Unknown option: --dwonloads. The service takes --data, --downloads, ")) << misspelt.err;
  const auto help = run(ZD_SERVICE_PATH, {"--help"});
  EXPECT_EQ(help.status, 0) << help.err;
  EXPECT_NE(help.out.find("zarodownload --headless --data <folder>"), std::string::npos) << help.out;
  EXPECT_EQ(help.err, "");

  const auto handed = run(ZD_APP_PATH, {"-d", nginx.url("/small.bin")});
  EXPECT_EQ(handed.status, 0) << handed.err;
  EXPECT_EQ(cli({"api", "on"}).status, 0);
  ASSERT_TRUE(wait_status_of(nginx.url("/small.bin"), "Complete")) << first.logs();
  EXPECT_TRUE(fixture::file_matches_pattern(downloads_ / "small.bin", 200'000));

  // Without any data folder neither mode does anything quietly.
  const std::vector<std::string> no_home = {"HOME", "XDG_DATA_HOME", "VORQ_DATA_DIR"};
  const auto headless_nowhere = run(ZD_APP_PATH, {"--headless"}, no_home);
  EXPECT_EQ(headless_nowhere.status, 1);
  EXPECT_EQ(headless_nowhere.err, "No data folder: give one with --data <folder>.\n");
  const auto windowed_nowhere = run(ZD_APP_PATH, {"-d", nginx.url("/small.bin")}, no_home);
  EXPECT_EQ(windowed_nowhere.status, 1);
  EXPECT_TRUE(windowed_nowhere.err.starts_with("No data folder")) << windowed_nowhere.err;

  EXPECT_EQ(first.stop(SIGTERM), 0) << first.logs();
  EXPECT_TRUE(first.out().ends_with("Stopping: the list is saved.\n")) << first.logs();
  // The lock went with it: the folder takes a new instance.
  Service again(dir_, service_args());
  ASSERT_TRUE(again.wait_ready()) << again.logs();
  EXPECT_EQ(again.stop(SIGHUP), 0) << again.logs();
}

// A hand-off to a running instance (`-d <url> -n`, with the data folder named either way, or the
// address alone) is made by the front itself: the full program beside it starts only when no
// instance runs to take it.
TEST_F(Headless, TheFrontHandsOverItselfAndStartsTheFullProgramOnlyWhenNoneRuns) {
  fixture::NginxServer nginx;
  fixture::write_pattern_file(nginx.root() / "one.bin", 100'000);
  fixture::write_pattern_file(nginx.root() / "two.bin", 120'000);
  fixture::write_pattern_file(nginx.root() / "bare.bin", 90'000);
  const fs::path bin = dir_ / "bin", started = dir_ / "full-program-started";
  fs::create_directories(bin);
  fs::copy_file(ZD_APP_PATH, bin / "zarodownload");
  fs::copy_file(ZD_FRONT_PATH, bin / "zarodownload-front");
  // Stands in for the full program: notes each start and its arguments.
  fixture::write_text_file(bin / "zarodownload-app",
                           fmt::format("#!/bin/sh\nprintf '[%s]' \"$@\" >> '{}'\nexit 7\n", started.string()));
  fs::permissions(bin / "zarodownload-app", fs::perms::owner_all);
  // And for the service's own program.
  fixture::write_text_file(bin / "zarodownload-service",
                           fmt::format("#!/bin/sh\nprintf '<%s>' \"$@\" >> '{}'\nexit 9\n", started.string()));
  fs::permissions(bin / "zarodownload-service", fs::perms::owner_all);
  const std::string front = (bin / "zarodownload").string();

  Service service(dir_, service_args());
  ASSERT_TRUE(service.wait_ready()) << service.logs();
  const auto handed = run(front, {"-d", nginx.url("/one.bin"), "-n"});
  EXPECT_EQ(handed.status, 0) << handed.err;
  const auto with_folder = run(front, {"--data", data_.string(), "-d", nginx.url("/two.bin"), "-n"}, {"VORQ_DATA_DIR"});
  EXPECT_EQ(with_folder.status, 0) << with_folder.err;
  // An address without `-d` is a download all the same, not a start that only shows the program.
  const auto bare = run(front, {nginx.url("/bare.bin")});
  EXPECT_EQ(bare.status, 0) << bare.err;
  EXPECT_FALSE(fs::exists(started)) << fixture::read_text_file(started);
  EXPECT_EQ(cli({"api", "on"}).status, 0);
  ASSERT_TRUE(wait_status_of(nginx.url("/one.bin"), "Complete")) << service.logs();
  ASSERT_TRUE(wait_status_of(nginx.url("/two.bin"), "Complete")) << service.logs();
  ASSERT_TRUE(wait_status_of(nginx.url("/bare.bin"), "Complete")) << service.logs();
  EXPECT_TRUE(fixture::file_matches_pattern(downloads_ / "one.bin", 100'000));
  EXPECT_TRUE(fixture::file_matches_pattern(downloads_ / "two.bin", 120'000));
  EXPECT_TRUE(fixture::file_matches_pattern(downloads_ / "bare.bin", 90'000));

  // The service's own start (its program's) and a start after an update (the full program's) are
  // not handed over even while one runs.
  EXPECT_EQ(run(front, {"--headless", "--data", data_.string()}).status, 9);
  EXPECT_EQ(run(front, {"/updated"}).status, 7);
  EXPECT_EQ(fixture::read_text_file(started), fmt::format("<--headless><--data><{}>[/updated]", data_.string()));
  fs::remove(started);

  EXPECT_EQ(service.stop(SIGTERM), 0) << service.logs();
  const auto nobody_runs = run(front, {"-d", nginx.url("/one.bin"), "-n"});
  EXPECT_EQ(nobody_runs.status, 7);
  EXPECT_EQ(fixture::read_text_file(started), fmt::format("[-d][{}][-n]", nginx.url("/one.bin")));
}

// A hand-off to the service keeps its folder and file name, and one it can't take without a
// window is refused to the sender at once instead of being answered "ok" and dropped.
TEST_F(Headless, HandOffsKeepFolderAndNameAndRefusalsReachTheSender) {
  fixture::NginxServer nginx;
  fixture::write_pattern_file(nginx.root() / "small.bin", 100'000);
  Service service(dir_, service_args());
  ASSERT_TRUE(service.wait_ready()) << service.logs();
  fs::create_directories(downloads_ / "sub");

  const auto handed = run(ZD_APP_PATH, {"-d", nginx.url("/small.bin"), "-f", "renamed.bin", "-p", (downloads_ / "sub").string()});
  EXPECT_EQ(handed.status, 0) << handed.err;
  EXPECT_EQ(cli({"api", "on"}).status, 0);
  ASSERT_TRUE(wait_status_of(nginx.url("/small.bin"), "Complete")) << service.logs();
  EXPECT_TRUE(fixture::file_matches_pattern(downloads_ / "sub" / "renamed.bin", 100'000));

  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string why;
  };
  const Case cases[] = {
      {"a screen", {"show", "about"}, "refused: there is no window to show"},
      {"a folder elsewhere", {"-d", nginx.url("/small.bin?again"), "-p", dir_.string()},
       "refused: the folder " + dir_.string() + " is no existing folder inside the download folders"},
      {"a file that is no torrent", {"-d", (dir_ / "bad.torrent").string()},
       "refused: the .torrent file " + (dir_ / "bad.torrent").string() +
           " can't be added: this is not a magnet link or a .torrent file"},
      {"the same named from its folder", {"/bin/sh", "-c", "cd \"$0\" && exec \"$1\" bad.torrent", dir_.string(), ZD_APP_PATH},
       "refused: the .torrent file " + (dir_ / "bad.torrent").string() + " can't be added"},
  };
  fixture::write_text_file(dir_ / "bad.torrent", "not bencoded\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto started = std::chrono::steady_clock::now();
    const bool shell = c.args.front() == "/bin/sh";
    const auto refused = shell ? run(c.args.front(), {c.args.begin() + 1, c.args.end()}) : run(ZD_APP_PATH, c.args);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find(c.why), std::string::npos) << refused.err;
    // Refused once: the sender does not keep asking.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  }
  EXPECT_FALSE(download_with(nginx.url("/small.bin?again")));
  EXPECT_EQ(service.stop(SIGTERM), 0) << service.logs();
}

// "ok" to a hand-off promises the download: killed right after the answers, the service must
// still have every accepted link in its list when it starts again.
TEST_F(Headless, AcceptedLinksSurviveAKillRightAfterTheirAnswers) {
  Service service(dir_, service_args());
  ASSERT_TRUE(service.wait_ready()) << service.logs();
  // Nothing listens on the discard port: each download fails at once and leaves nothing behind.
  const std::vector<std::string> links = {"http://127.0.0.1:9/first.bin", "http://127.0.0.1:9/second.bin"};
  hand_off_then_kill(service, links);
  const auto stored = list_after_a_restart();
  std::vector<std::string> urls;
  for (const auto& item : stored["items"]) urls.push_back(item["url"]);
  for (const auto& link : links) EXPECT_NE(std::find(urls.begin(), urls.end(), link), urls.end()) << link << "\n" << stored.dump();
}

// A .torrent file and a magnet link answered "ok" are on disk with the answer: killed right after
// it, again and again, the service has every one of them in its list at the next start. No magnet
// link here is ever listed (no tracker, no DHT): it stays a row that gets the torrent's details.
TEST_F(Headless, TorrentsAndMagnetsSurviveAKillRightAfterTheirAnswers) {
  fs::create_directories(data_);
  fixture::write_text_file(data_ / "downloads.json",
                           R"({"version":3,"next_id":1,"items":[],"queues":[],"settings":{"torrent_dht":false,)"
                           R"("torrent_lsd":false,"torrent_upnp":false,"torrent_incoming":false}})");
  constexpr int kKills = 20;
  const auto magnet_of = [](int i) { return fmt::format("magnet:?xt=urn:btih:{:040x}&dn=m{}.bin", i + 1, i); };
  for (int i = 0; i < kKills; ++i) {
    // A one-file torrent of its own name, so each has its own info hash.
    const std::string name = fmt::format("t{}.bin", i);
    const fs::path file = dir_ / (name + ".torrent");
    fixture::write_text_file(file, fmt::format("d4:infod6:lengthi1000e4:name{}:{}12:piece lengthi16384e6:pieces20:{}ee",
                                               name.size(), name, std::string(20, 'p')));
    Service service(dir_, service_args());
    ASSERT_TRUE(service.wait_ready()) << service.logs();
    // Either kind is the one answered last, right before the kill.
    std::vector<std::string> sources{file.string(), magnet_of(i)};
    if (i % 2 == 1) std::swap(sources[0], sources[1]);
    hand_off_then_kill(service, sources);
  }
  const auto stored = list_after_a_restart();
  const std::string text = stored.dump();
  for (int i = 0; i < kKills; ++i) {
    SCOPED_TRACE(i);
    const auto with_name = [&](const std::string& name) -> const Json* {
      for (const auto& item : stored["items"])
        if (item["file_name"] == name) return &item;
      return nullptr;
    };
    const Json* torrent = with_name(fmt::format("t{}.bin", i));
    ASSERT_TRUE(torrent) << text;
    EXPECT_TRUE(torrent->contains("torrent") && !(*torrent)["torrent"].is_null()) << torrent->dump();
    const Json* magnet = with_name(fmt::format("m{}.bin", i));
    ASSERT_TRUE(magnet) << text;
    EXPECT_EQ((*magnet)["url"], magnet_of(i));
  }
}

// Whoever may write into the data folder could answer hand-offs in the service's name.
TEST_F(Headless, ADataFolderOthersCanWriteIsMadePrivateAndSaidSo) {
  fs::create_directories(data_);
  fs::permissions(data_, fs::perms::all);
  Service service(dir_, service_args());
  ASSERT_TRUE(service.wait_ready()) << service.logs();
  EXPECT_NE(service.err().find(fmt::format(
                "Other users could write into the data folder {} (mode 0777); it is now 0700.", data_.string())),
            std::string::npos)
      << service.logs();
  EXPECT_EQ(fs::status(data_).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(service.stop(SIGTERM), 0) << service.logs();
}

TEST_F(Headless, ExitRequestsAndASecondStartThatGetsNoAnswer) {
  // Nothing runs: an exit request has nobody to tell and starts nothing.
  const auto nobody = run(ZD_APP_PATH, {"/exit"});
  EXPECT_EQ(nobody.status, 0);
  EXPECT_EQ(nobody.out + nobody.err, "");
  EXPECT_FALSE(fs::exists(data_ / "ipc.json"));

  // The service takes an exit request like an interrupt: it saves the list and ends with 0.
  Service service(dir_, service_args());
  ASSERT_TRUE(service.wait_ready()) << service.logs();
  EXPECT_EQ(run(ZD_APP_PATH, {"-exit"}).status, 0);
  EXPECT_EQ(service.wait_end(30s), 0) << service.logs();
  EXPECT_TRUE(service.out().ends_with("Stopping: the list is saved.\n")) << service.logs();
  // The start line names the program's version and the label the build recorded.
  const auto log = fixture::read_text_file(data_ / "logs" / "vorq.log");
  EXPECT_NE(log.find("starting without a window"), std::string::npos) << log;
  EXPECT_NE(log.find("Zaro Download 0.5.2 ("), std::string::npos) << log;
  EXPECT_EQ(log.find("(unknown)"), std::string::npos) << log;

  // The data folder is held by a process without a channel, which answers nobody: a normal start
  // tries for a while, then says so and fails.
  const int held = ::open((data_ / "instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  const auto unanswered = run(ZD_APP_PATH, {"-d", "http://127.0.0.1:9/x.bin"});
  ::close(held);
  EXPECT_EQ(unanswered.status, 1);
  EXPECT_TRUE(unanswered.err.starts_with(
      fmt::format("Another Zaro Download uses the data folder {} but did not take the request (", data_.string())))
      << unanswered.err;
  EXPECT_TRUE(unanswered.err.ends_with(").\n")) << unanswered.err;
}

// A data folder that can't hold the instance lock (a read-only file system, a folder its user may
// not write into, a folder in place of the lock file) is not mistaken for one another instance
// uses: the service and a normal start both name the folder and the system's reason, at once.
TEST_F(Headless, ADataFolderThatCannotHoldItsLockIsToldWithTheReason) {
  const auto said = [&](const fs::path& folder, const std::string& reason) {
    return fmt::format("The data folder {} can't be used: cannot open {}: {}\n", folder.string(),
                       (folder / "instance.lock").string(), reason);
  };
  {
    SCOPED_TRACE("a folder in place of the lock file");
    fs::create_directories(data_ / "instance.lock");
    fs::permissions(data_, fs::perms::owner_all);
    const auto service = run(ZD_APP_PATH, {"--headless", "--data", data_.string()}, {"VORQ_REMOTE=off"});
    EXPECT_EQ(service.status, 1);
    EXPECT_EQ(service.err, said(data_, "Is a directory (os error 21)"));
    // No hand-off is tried for ten seconds first: no instance can hold such a folder.
    const auto windowed = run(ZD_APP_PATH, {}, {"DISPLAY", "WAYLAND_DISPLAY"});
    EXPECT_EQ(windowed.status, 1);
    EXPECT_EQ(windowed.err, said(data_, "Is a directory (os error 21)"));
    fs::remove(data_ / "instance.lock");
  }
  if (::geteuid() != 0) {
    SCOPED_TRACE("a folder its user may not write into");
    fs::permissions(data_, fs::perms::owner_read | fs::perms::owner_exec);
    const auto service = run(ZD_APP_PATH, {"--headless", "--data", data_.string()}, {"VORQ_REMOTE=off"});
    fs::permissions(data_, fs::perms::owner_all);
    EXPECT_EQ(service.status, 1);
    EXPECT_EQ(service.err, said(data_, "Permission denied (os error 13)"));
  }
  // A read-only file system: the folder bound read-only onto itself in a private mount namespace
  // (root or not, nothing writes there).
  const auto unshare = fixture::find_program({}, "unshare");
  if (!unshare) GTEST_SKIP() << "unshare is not installed";
  const std::string script = fmt::format(
      "mount --bind '{data}' '{data}' && mount -o remount,bind,ro '{data}' '{data}' || {{ echo no-mount; exit 77; }}\n"
      "exec '{app}' --headless --data '{data}' 2> '{dir}/ro.err'\n",
      fmt::arg("app", ZD_APP_PATH), fmt::arg("data", data_.string()), fmt::arg("dir", dir_.string()));
  const auto output = dir_ / "ro.out";
  const int status = fixture::run_child({unshare->string(), "-rm", "/bin/sh", "-c", script}, output, "");
  if (status == 77 || fixture::read_text_file(output).starts_with("no-mount"))
    GTEST_SKIP() << "no read-only mount here: " << fixture::read_text_file(output);
  EXPECT_EQ(status, 1) << fixture::read_text_file(output);
  EXPECT_EQ(fixture::read_text_file(dir_ / "ro.err"), said(data_, "Read-only file system (os error 30)"));
}

// --help and --version answer in every mode, before anything starts, without a data folder or a
// running instance.
TEST_F(Headless, HelpAndVersionInEveryMode) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* out_start;
  };
  const Case cases[] = {
      {"help", {"--help"}, "Zaro Download, a download manager.\n\nUsage:\n"},
      {"version", {"--version"}, "zarodownload 0.5.2\n"},
      {"short version", {"-V"}, "zarodownload 0.5.2\n"},
      {"service's help", {"--headless", "--data", "/nonexistent/data", "--help"}, "Zaro Download, a download manager."},
      {"service's version", {"--headless", "--version"}, "zarodownload 0.5.2\n"},
      {"with a hand-off", {"-d", "http://127.0.0.1:9/x.bin", "--version"}, "zarodownload 0.5.2\n"},
      {"forgetting sign-ins", {"--forget-sign-ins", "--help"}, "Zaro Download, a download manager."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto ran = run(ZD_APP_PATH, c.args, {"HOME", "XDG_DATA_HOME", "VORQ_DATA_DIR"});
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_TRUE(ran.out.starts_with(c.out_start)) << ran.out;
    EXPECT_EQ(ran.err, "");
  }
  const auto help = run(ZD_APP_PATH, {"--help"});
  EXPECT_NE(help.out.find("--listen <address>"), std::string::npos);
  EXPECT_FALSE(fs::exists(data_)) << "nothing started";
}

// A service started with --data alone is found by the clients told the same folder, and only by them.
TEST_F(Headless, ClientsFindAServiceByItsDataFolder) {
  const std::vector<std::string> no_folder = {"VORQ_REMOTE=off", "VORQ_DATA_DIR", "XDG_DATA_HOME",
                                              "HOME=" + (dir_ / "home").string()};
  Service service(dir_, service_args(), no_folder);
  ASSERT_TRUE(service.wait_ready()) << service.logs();

  const auto unguided = run(ZD_LAUNCHER_PATH, {"status"}, no_folder);
  EXPECT_EQ(unguided.status, 1) << unguided.out;
  EXPECT_EQ(run(ZD_LAUNCHER_PATH, {"--data", data_.string(), "api", "on"}, no_folder).status, 0);
  const auto listed = run(ZD_LAUNCHER_PATH, {"status", "--data", data_.string(), "--json"}, no_folder);
  EXPECT_EQ(listed.status, 0) << listed.out << listed.err;
  EXPECT_NE(listed.out.find(R"("downloads":[])"), std::string::npos) << listed.out;

  fixture::write_text_file(dir_ / "mcp.in",
                           R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})"
                           "\n"
                           R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"list_downloads"}})"
                           "\n");
  const auto assistant = run("/bin/sh", {"-c", "exec \"$0\" --data \"$1\" < \"$2\"", ZD_MCP_PATH, data_.string(),
                                         (dir_ / "mcp.in").string()},
                             no_folder);
  EXPECT_EQ(assistant.status, 0) << assistant.err;
  EXPECT_NE(assistant.out.find(R"(\"downloads\":[])"), std::string::npos) << assistant.out;
  EXPECT_EQ(assistant.out.find("isn't running"), std::string::npos) << assistant.out;
  EXPECT_EQ(service.stop(SIGTERM), 0) << service.logs();
}

TEST_F(Headless, ForgettingSignInsWithoutAKeychainIsQuietAndStartsNothing) {
  // No session bus, so no credential store: nothing was kept, nothing to say. The switch counts in
  // the first place only, and before --headless.
  const std::vector<std::string> no_bus = {"DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus",
                                           "VORQ_KEYCHAIN_SERVICE=Zaro-test-"};
  const auto forgot = run(ZD_APP_PATH, {"--forget-sign-ins", "--headless", "--data", data_.string()}, no_bus);
  EXPECT_EQ(forgot.status, 0);
  EXPECT_EQ(forgot.out + forgot.err, "");
  EXPECT_FALSE(fs::exists(data_ / "ipc.json"));
}

TEST_F(Headless, AutomationCommandsAgainstALocalServer) {
  fixture::NginxServer nginx({.server_extra = "location /slow/ { limit_rate 20k; }"});
  fs::create_directories(nginx.root() / "slow");
  fixture::write_pattern_file(nginx.root() / "small.bin", 150'000);
  fixture::write_pattern_file(nginx.root() / "slow" / "large.bin", 8'000'000);
  const auto small_url = nginx.url("/small.bin"), large_url = nginx.url("/slow/large.bin");

  Service service(dir_, service_args());
  ASSERT_TRUE(service.wait_ready()) << service.logs();
  EXPECT_EQ(service.out(), "The remote control is off (VORQ_REMOTE=off).\n");

  // The API starts off; `api on` works while it is off.
  const auto off = cli({"status"});
  EXPECT_EQ(off.status, 1);
  EXPECT_EQ(off.out, R"j({"error":"the automation API is off (zarodownload-cli api on)","code":"api-off"})j" "\n");
  EXPECT_EQ(off.err, "");
  const auto on = cli({"api", "on"});
  EXPECT_EQ(on.status, 0);
  EXPECT_EQ(on.out, "{\"api\":true}\n");

  EXPECT_EQ(run(ZD_APP_PATH, {"-d", small_url}).status, 0);
  EXPECT_EQ(run(ZD_APP_PATH, {"-d", large_url}).status, 0);
  ASSERT_TRUE(wait_status_of(small_url, "Complete")) << service.logs();
  ASSERT_TRUE(wait_status_of(large_url, "Downloading")) << service.logs();

  const auto answer = list();
  EXPECT_EQ(keys_of(answer), (std::vector<std::string>{"downloads", "speed", "queues", "categories", "free"}));
  const auto small = *download_with(small_url);
  EXPECT_EQ(keys_of(small), (std::vector<std::string>{"id", "file", "url", "path", "status", "size", "downloaded",
                                                      "speed", "added", "category"}));
  EXPECT_EQ(small["path"], downloads_.string());
  EXPECT_EQ(answer["categories"][0]["key"], "General");
  const auto small_id = small["id"].get<std::uint64_t>();
  const auto large_id = (*download_with(large_url))["id"].get<std::uint64_t>();

  // An id the program does not know is named and fails the command; the others are still done.
  const auto paused = cli({"pause", std::to_string(large_id), "999"});
  EXPECT_EQ(paused.status, 1);
  EXPECT_EQ(paused.out, fmt::format(R"j({{"done":[{}],"skipped":[{{"id":999,"why":"no such download"}}]}})j" "\n", large_id));
  EXPECT_EQ(paused.err, "Error: no download has the id 999\n");
  ASSERT_TRUE(wait_status_of(large_url, "Stopped")) << service.logs();
  const auto started = cli({"start", std::to_string(large_id), std::to_string(small_id)});
  EXPECT_EQ(started.status, 0);
  EXPECT_EQ(started.out, fmt::format(R"j({{"done":[{}],"skipped":[{{"id":{},"why":"complete"}}]}})j" "\n", large_id, small_id));
  ASSERT_TRUE(wait_status_of(large_url, "Downloading")) << service.logs();
  for (const char* action : {"delete", "start", "pause", "remove"}) {
    const auto unknown = cli({action, "999"});
    EXPECT_EQ(unknown.status, 1) << action;
    EXPECT_EQ(unknown.err, "Error: no download has the id 999\n") << action;
  }

  // remove keeps the file; delete takes the download's files with it, and stops it first.
  EXPECT_EQ(cli({"remove", std::to_string(small_id)}).status, 0);
  const auto deleted = cli({"delete", std::to_string(large_id)});
  EXPECT_EQ(deleted.status, 0);
  EXPECT_EQ(deleted.out, fmt::format(R"j({{"done":[{}],"skipped":[]}})j" "\n", large_id));
  EXPECT_TRUE(wait_for([&] { return list()["downloads"].empty(); })) << service.logs();
  EXPECT_TRUE(fixture::file_matches_pattern(downloads_ / "small.bin", 150'000));
  for (const auto& entry : fs::directory_iterator(downloads_))
    EXPECT_FALSE(entry.path().filename().string().starts_with("large.bin")) << entry.path();

  // No remote control in this program: pair says so and fails, in both forms.
  const auto pair = cli({"pair"});
  EXPECT_EQ(pair.status, 1);
  EXPECT_EQ(pair.out, "");
  EXPECT_EQ(pair.err, "the remote control isn't listening (Options → Remote)\n");
  const auto pair_json = cli({"--json", "pair"});
  EXPECT_EQ(pair_json.status, 1);
  EXPECT_EQ(Json::parse(pair_json.out)["code"], "remote-off");

  // A command line the parser refuses is status 2.
  EXPECT_EQ(cli({"pause", "x"}).status, 2);

  // A stale token (another start's ipc.json) is denied.
  const auto endpoint_text = fixture::read_text_file(data_ / "ipc.json");
  auto endpoint = Json::parse(endpoint_text);
  const auto port = endpoint["port"].get<std::uint16_t>();
  endpoint["token"] = std::string(64, '0');
  fixture::write_text_file(data_ / "ipc.json", endpoint.dump());
  const auto denied = cli({"status"});
  EXPECT_EQ(denied.status, 1);
  EXPECT_NE(denied.err.find("(denied)"), std::string::npos) << denied.err;
  fixture::write_text_file(data_ / "ipc.json", endpoint_text);

  // Silent connections fill the channel's 32 slots: one more request waits for a free slot and
  // is answered then, not closed unanswered.
  std::vector<int> idle;
  // Connections to the channel that send nothing.
  for (int i = 0; i < 32; ++i) idle.push_back(fixture::connect_loopback(port));
  const int waiting = fixture::connect_loopback(port);
  ASSERT_GE(waiting, 0);
  const std::string request = Json{{"token", Json::parse(endpoint_text)["token"]}, {"query", "list"}}.dump() + "\n";
  ASSERT_EQ(::send(waiting, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
  for (const int fd : idle) ::close(fd);
  std::string reply;
  pollfd p{waiting, POLLIN, 0};
  char buffer[4096];
  while (!reply.ends_with('\n') && ::poll(&p, 1, 10'000) > 0) {
    const ssize_t n = ::recv(waiting, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    reply.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(waiting);
  EXPECT_TRUE(reply.starts_with("{\"downloads\":")) << reply;
  EXPECT_TRUE(wait_for([&] { return cli({"status"}).status == 0; }, 10s));

  EXPECT_EQ(service.stop(SIGINT), 0) << service.logs();
  const auto gone = cli({"status"});
  EXPECT_EQ(gone.status, 1);
  EXPECT_TRUE(gone.err.starts_with("Error: ZARO Download isn't running (not running: ")) << gone.err;
}

TEST_F(Headless, SigtermDuringADownloadThenTheNextStartFinishesIt) {
  // Per connection: the download takes several seconds over its connections, even under the sanitizers.
  fixture::NginxServer nginx({.server_extra = "limit_rate 100k;"});
  constexpr std::uint64_t kSize = 8 * 1024 * 1024 + 77;
  fixture::write_pattern_file(nginx.root() / "file.bin", kSize);
  const auto url = nginx.url("/file.bin");
  const fs::path target = downloads_ / "file.bin", state = downloads_ / "file.bin.vorq.json";

  {
    Service service(dir_, service_args());
    ASSERT_TRUE(service.wait_ready()) << service.logs();
    EXPECT_EQ(cli({"api", "on"}).status, 0);
    EXPECT_EQ(run(ZD_APP_PATH, {"-d", url}).status, 0);
    // Stop once some bytes have come and the state file that claims them is written.
    ASSERT_TRUE(wait_for([&] {
      const auto row = download_with(url);
      return row && (*row)["downloaded"].get<std::uint64_t>() > 0;
    })) << service.logs() << list().dump();
    ASSERT_TRUE(wait_for([&] { return fs::exists(state); })) << service.logs() << list().dump();
    EXPECT_EQ(service.stop(SIGTERM), 0) << service.logs();
    EXPECT_TRUE(service.out().ends_with("Stopping: the list is saved.\n"));
  }
  ASSERT_TRUE(fs::exists(state));
  ASSERT_FALSE(fs::exists(target));
  EXPECT_NE(fixture::read_text_file(data_ / "downloads.json").find(url), std::string::npos);

  Service service(dir_, service_args());
  ASSERT_TRUE(service.wait_ready()) << service.logs();
  const auto row = download_with(url);
  ASSERT_TRUE(row) << service.logs();
  EXPECT_GT((*row)["downloaded"].get<std::uint64_t>(), 0U);
  if ((*row)["status"] != "Downloading") {
    EXPECT_EQ(cli({"start", std::to_string((*row)["id"].get<std::uint64_t>())}).status, 0);
  }
  ASSERT_TRUE(wait_status_of(url, "Complete", 60s)) << service.logs();
  EXPECT_TRUE(fixture::file_matches_pattern(target, kSize));
  EXPECT_FALSE(fs::exists(state));
  EXPECT_EQ(service.stop(SIGTERM), 0);
}

// A peer that is not on loopback: a private network namespace with a second, non-loopback address
// (on the loopback device: the namespace has no other), from which a client connects to the channel on 127.0.0.1. Skipped where namespaces can't be made.
TEST_F(Headless, APeerOffLoopbackIsClosedWithoutAnAnswer) {
  const auto unshare = fixture::find_program({}, "unshare");
  const auto ip = fixture::find_program({}, "ip");
  const auto python = fixture::find_program({}, "python3");
  if (!unshare || !ip || !python) GTEST_SKIP() << "unshare, ip or python3 is not installed";
  const auto probe = fixture::run_child({unshare->string(), "-rn", ip->string(), "addr", "add", "10.233.0.1/32", "dev", "lo"},
                                        dir_ / "probe.out", "");
  if (probe != 0) GTEST_SKIP() << "no private network namespace here: " << fixture::read_text_file(dir_ / "probe.out");

  const std::string client = R"py(
import json, socket, sys
endpoint = json.load(open(sys.argv[1]))
line = (json.dumps({"token": endpoint["token"], "query": "list"}) + "\n").encode()
def ask(source):
    s = socket.socket()
    s.settimeout(5)
    s.bind((source, 0))
    s.connect(("127.0.0.1", endpoint["port"]))
    s.sendall(line)
    try:
        answer = s.recv(4096)
    except socket.timeout:
        answer = b"<no end>"
    except ConnectionResetError:
        answer = b""  # closed with the request unread
    s.close()
    return answer
print("loopback:", ask("127.0.0.1").decode().strip())
print("outside:", repr(ask("10.233.0.1")))
)py";
  fixture::write_text_file(dir_ / "client.py", client);
  const std::string script = fmt::format(
      "set -e\n"
      "'{ip}' link set lo up\n"
      "'{ip}' addr add 10.233.0.1/32 dev lo\n"
      "'{app}' --headless --data '{data}' > '{dir}/ns-service.out' 2>&1 &\n"
      "service=$!\n"
      "for i in $(seq 200); do [ -s '{data}/ipc.json' ] && break; sleep 0.05; done\n"
      "'{python}' '{dir}/client.py' '{data}/ipc.json'\n"
      "kill -TERM $service\n"
      "wait $service\n"
      "echo service: $?\n",
      fmt::arg("app", ZD_APP_PATH), fmt::arg("data", data_.string()), fmt::arg("dir", dir_.string()),
      fmt::arg("python", python->string()), fmt::arg("ip", ip->string()));
  const auto output = dir_ / "ns.out";
  EXPECT_EQ(fixture::run_child({unshare->string(), "-rn", "/bin/sh", "-c", script}, output, ""), 0) << fixture::read_text_file(output);
  EXPECT_EQ(fixture::read_text_file(output),
            "loopback: {\"error\":\"the automation API is off (zarodownload-cli api on)\",\"code\":\"api-off\"}\n"
            "outside: b''\n"
            "service: 0\n")
      << fixture::read_text_file(dir_ / "ns-service.out");
}

}  // namespace

TEST_F(Headless, RemoteControlListensAndPairs) {
  const auto port = fixture::free_loopback_port();
  auto args = service_args();
  args.insert(args.end(), {"--port", std::to_string(port), "--listen", "127.0.0.1"});
  Service service(dir_, args, {"VORQ_REMOTE"});
  ASSERT_TRUE(service.wait_ready()) << service.logs();
  const auto address = fmt::format("https://127.0.0.1:{}/", port);
  EXPECT_NE(service.out().find("The remote control listens at: " + address), std::string::npos) << service.logs();
  EXPECT_NE(service.out().find("No device is paired yet."), std::string::npos) << service.logs();

  ASSERT_EQ(cli({"api", "on"}).status, 0);
  const auto pair = cli({"--json", "pair"});
  ASSERT_EQ(pair.status, 0) << pair.out << pair.err;
  const auto answer = Json::parse(pair.out);
  EXPECT_EQ(answer["urls"][0], address);
  EXPECT_EQ(answer["minutes"], 10);
  EXPECT_FALSE(answer["code"].get<std::string>().empty());
  // The drawing reads as the first address with the code.
  if (fs::exists("/usr/bin/zbarimg")) {
    EXPECT_EQ(decode_qr(answer["qr"].get<std::string>(), dir_),
              address + "#pair=" + answer["code"].get<std::string>());
  } else {
    EXPECT_FALSE(answer["qr"].get<std::string>().empty());
  }
  EXPECT_EQ(service.stop(), 0);
}
