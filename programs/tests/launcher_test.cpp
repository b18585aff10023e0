// The launcher and the program run as processes: arguments, streams and exit statuses.

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>
#include "testing/nginx.h"
#include "testing/pattern.h"
#include "testing/private_home.h"
#include "testing/temp_folder.h"
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Ran {
  int status = -1;
  pid_t pid = 0;
  std::string out;
  std::string err;
};

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// True once the newest progress line counts downloaded bytes ("  0.1% 0.00 MB / ..." already does).
bool progress_counts_bytes(const std::string& out) {
  const auto conns = out.rfind("conns");
  if (conns == std::string::npos) return false;
  const auto line = out.rfind('\r', conns);
  const auto of = out.find(" / ", line == std::string::npos ? 0 : line);
  if (of == std::string::npos || of > conns) return false;
  const auto done = out.substr(line == std::string::npos ? 0 : line, of - (line == std::string::npos ? 0 : line));
  return done.find_first_of("123456789") != std::string::npos;
}

class Launcher : public ::testing::Test {
 protected:

  // Runs `program` with `args`; `env` entries are added to this process's environment, over the
  // test's own home and data folder (home_). Its standard output goes to `out_to` when one is named,
  // which is not read back (`out` stays empty).
  Ran run(const fs::path& program, const std::vector<std::string>& args, const std::vector<std::string>& env = {},
          const std::function<void(pid_t, const fs::path&)>& while_running = {}, const fs::path& out_to = {}) {
    const auto out = out_to.empty() ? dir_ / "stdout" : out_to, err = dir_ / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_words(env);  // the first of a name is the one a program reads
    for (std::string& variable : home_.env()) env_words.push_back(std::move(variable));
    for (char** e = environ; *e; ++e) env_words.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& w : env_words) envp.push_back(w.data());
    envp.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setpgroup(&attr, 0);  // a group of its own, as a terminal's job
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    Ran ran;
    const int rc = posix_spawn(&ran.pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    EXPECT_EQ(rc, 0) << program;
    if (rc == 0 && while_running) while_running(ran.pid, out);
    int status = 0;
    EXPECT_EQ(::waitpid(ran.pid, &status, 0), ran.pid);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (out_to.empty()) ran.out = read_file(out);
    ran.err = read_file(err);
    return ran;
  }

  // The shared libraries `program` names (readelf's NEEDED entries).
  std::vector<std::string> needed_libraries(const fs::path& program) {
    const auto needed = run("/usr/bin/readelf", {"-d", program.string()});
    EXPECT_EQ(needed.status, 0) << needed.err;
    std::vector<std::string> libraries;
    std::istringstream lines(needed.out);
    for (std::string line; std::getline(lines, line);) {
      const auto open = line.find("Shared library: [");
      if (open != std::string::npos) libraries.push_back(line.substr(open + 17, line.find(']', open) - open - 17));
    }
    return libraries;
  }

  // A folder holding a copy of the launcher and, when given, `app` under the program's name.
  fs::path setup_folder(const fs::path& folder, const std::optional<fs::path>& app) {
    fs::create_directories(folder);
    fs::copy_file(ZD_LAUNCHER_PATH, folder / "zarodownload-cli");
    if (app) fs::copy_file(*app, folder / "zarodownload");
    return folder / "zarodownload-cli";
  }

  const fixture::TempFolder folder_{"zd-launcher"};
  const fs::path dir_ = folder_.path();
  // What the programs started find as their home and data folder: no program of the user's, nor
  // of another test, is reached from here.
  const fixture::PrivateHome home_{dir_ / "home", dir_ / "data"};
};

constexpr const char* kNotFound = "the app's program (zarodownload) isn't next to zarodownload-cli";

TEST_F(Launcher, PassesArgumentsAndStatus) {
  const auto launcher = setup_folder(dir_ / "bin", fs::path(ZD_FAKE_APP_PATH));
  const std::vector<std::string> args{"get", "a b", "q\"x\\y", "caf\xc3\xa9", "", "--json"};
  for (const int code : {0, 1, 7, 200}) {
    SCOPED_TRACE(code);
    const auto ran = run(launcher, args, {fmt::format("ZD_FAKE_EXIT={}", code)});
    EXPECT_EQ(ran.status, code);
    EXPECT_EQ(ran.err, "");
    std::vector<std::string> want{fmt::format("--cli={}", ran.pid)};
    want.insert(want.end(), args.begin(), args.end());
    EXPECT_EQ(nlohmann::json::parse(ran.out).get<std::vector<std::string>>(), want) << ran.out;
  }
}

// With the front beside it the launcher starts that one directly, sparing the program's exec of it.
TEST_F(Launcher, StartsTheFrontWhereThereIsOne) {
  const auto launcher = setup_folder(dir_ / "bin", fs::path(ZD_FAKE_APP_PATH));
  std::ofstream(dir_ / "bin" / "zarodownload-front") << "#!/bin/sh\nprintf 'front:'; printf '[%s]' \"$@\"; exit 4\n";
  fs::permissions(dir_ / "bin" / "zarodownload-front", fs::perms::owner_all);
  const auto ran = run(launcher, {"status"});
  EXPECT_EQ(ran.status, 4);
  EXPECT_EQ(ran.out, fmt::format("front:[--cli={}][status]", ran.pid));
}

// For `get` and `resume` the launcher becomes the program in place (the same process: one start and
// one end fewer on every download); for every other command it starts the program and waits, so
// that tools a command runs end with a launcher that is killed.
TEST_F(Launcher, BecomesTheProgramForTheDownloadCommands) {
  const auto launcher = setup_folder(dir_ / "bin", fs::path(ZD_FAKE_APP_PATH));
  std::ofstream(dir_ / "bin" / "zarodownload-front") << "#!/bin/sh\necho \"$$\"; printf '[%s]' \"$@\"; exit 3\n";
  fs::permissions(dir_ / "bin" / "zarodownload-front", fs::perms::owner_all);
  const std::pair<std::vector<std::string>, bool> kCases[] = {
      {{"get", "http://127.0.0.1:9/f"}, true},
      {{"--json", "resume", "f.vorq.json"}, true},
      {{"--data", "d", "get", "u"}, true},
      {{"--data=d", "--json", "get", "u"}, true},
      {{"status"}, false},
      {{"video-get", "u"}, false},
      {{"--data", "get"}, false},  // `get` is the folder's name here: no command
      {{}, false},
  };
  for (const auto& [args, in_place] : kCases) {
    SCOPED_TRACE(fmt::format("{}", fmt::join(args, " ")));
    const auto ran = run(launcher, args);
    EXPECT_EQ(ran.status, 3) << ran.err;
    std::string printed = fmt::format("[--cli={}]", ran.pid);
    for (const auto& arg : args) printed += "[" + arg + "]";
    const auto line_end = ran.out.find('\n');
    ASSERT_NE(line_end, std::string::npos) << ran.out;
    EXPECT_EQ(ran.out.substr(line_end + 1), printed);
    EXPECT_EQ(ran.out.substr(0, line_end) == std::to_string(ran.pid), in_place) << ran.out;
  }
}

// The program starts without GnuTLS's start when loaded (a library the front and the torrent program
// never call), unless the user chose otherwise, and is told when the launcher turned it off.
TEST_F(Launcher, StartsTheProgramWithoutGnutlsStart) {
  const auto launcher = setup_folder(dir_ / "bin", fs::path(ZD_FAKE_APP_PATH));
  std::ofstream(dir_ / "bin" / "zarodownload-front")
      << "#!/bin/sh\nprintf '{%s}{%s}' \"${GNUTLS_NO_IMPLICIT_INIT-unset}\" \"${VORQ_LAUNCHER_GNUTLS_NO_START-unset}\"\n";
  fs::permissions(dir_ / "bin" / "zarodownload-front", fs::perms::owner_all);
  const std::pair<std::vector<std::string>, std::string> kCases[] = {
      {{}, "{1}{1}"},
      {{"GNUTLS_NO_IMPLICIT_INIT=0"}, "{0}{unset}"},
      {{"GNUTLS_NO_IMPLICIT_INIT=1"}, "{1}{unset}"},
      // A marker already in the environment was not set for this start.
      {{"GNUTLS_NO_IMPLICIT_INIT=1", "VORQ_LAUNCHER_GNUTLS_NO_START=1"}, "{1}{unset}"},
  };
  // The entry, `zarodownload`, does the same for the front it becomes (it has no marker to find).
  fs::copy_file(ZD_APP_PATH, dir_ / "bin" / "zarodownload", fs::copy_options::overwrite_existing);
  for (const auto& [env, printed] : kCases) {
    SCOPED_TRACE(printed);
    const auto ran = run(launcher, {"status"}, env);
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.out, printed);
    if (env.size() < 2) {
      EXPECT_EQ(run(dir_ / "bin" / "zarodownload", {"--cli", "status"}, env).out, printed);
    }
  }
}

TEST_F(Launcher, ProgramMissing) {
  const auto launcher = setup_folder(dir_ / "bin", std::nullopt);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string out;
    std::string err;
  };
  const Case kCases[] = {
      {"text", {"get", "x"}, "", fmt::format("Error: {}\n", kNotFound)},
      {"json anywhere", {"get", "--json", "x"}, fmt::format("{{\"error\":\"{}\"}}\n", kNotFound), ""},
      {"json with a value is not the flag", {"--json=1"}, "", fmt::format("Error: {}\n", kNotFound)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto ran = run(launcher, c.args);
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.out, c.out);
    EXPECT_EQ(ran.err, c.err);
  }
  // A folder of the program's name does not count.
  fs::create_directories(dir_ / "bin" / "zarodownload");
  EXPECT_EQ(run(launcher, {}).err, fmt::format("Error: {}\n", kNotFound));
}

TEST_F(Launcher, ThroughALink) {
  // Beside the link first, then beside the launcher's real file.
  const auto real = setup_folder(dir_ / "real", fs::path(ZD_FAKE_APP_PATH));
  fs::create_directories(dir_ / "links");
  fs::create_symlink(real, dir_ / "links" / "zarodownload-cli");
  EXPECT_EQ(run(dir_ / "links" / "zarodownload-cli", {}, {"ZD_FAKE_EXIT=5"}).status, 5);

  fs::create_directories(dir_ / "beside");
  fs::create_symlink(real, dir_ / "beside" / "zarodownload-cli");
  std::ofstream(dir_ / "beside" / "zarodownload") << "#!/bin/sh\nexit 9\n";
  fs::permissions(dir_ / "beside" / "zarodownload", fs::perms::owner_all);
  EXPECT_EQ(run(dir_ / "beside" / "zarodownload-cli", {}, {"ZD_FAKE_EXIT=5"}).status, 9);
}

TEST_F(Launcher, CannotStartEscapesJson) {
  const auto folder = dir_ / "odd \"q\" \\ \n dir";
  const auto launcher = setup_folder(folder, std::nullopt);
  std::ofstream(folder / "zarodownload") << "not a program";
  fs::permissions(folder / "zarodownload", fs::perms::owner_read | fs::perms::owner_write);
  const auto text = run(launcher, {});
  EXPECT_EQ(text.status, 1);
  EXPECT_EQ(text.err, fmt::format("Error: can't start {} (Permission denied)\n", (folder / "zarodownload").string()));
  const auto json = run(launcher, {"--json"});
  EXPECT_EQ(json.status, 1);
  EXPECT_NE(json.out.find("odd \\\"q\\\" \\\\ \\n dir/zarodownload (Permission denied)\"}\n"), std::string::npos)
      << json.out;
  // A download command, which the launcher becomes, fails the same way.
  const auto get = run(launcher, {"get", "http://127.0.0.1:9/f"});
  EXPECT_EQ(get.status, 1);
  EXPECT_EQ(get.err, text.err);
  const auto get_json = run(launcher, {"--json", "get", "http://127.0.0.1:9/f"});
  EXPECT_EQ(get_json.status, 1);
  EXPECT_EQ(get_json.out, json.out);
}

// The launcher and the program's entry only become another program or hand a link over, and each
// is started on every command or every link a browser or a script hands over: both load nothing at
// all (no interpreter, no shared object: the dynamic loader's start was half of the launcher's
// processor time and a quarter of the entry's start), least of all the TLS, transfer or
// international-names libraries whose loading was most of a small command's or a hand-off's time.
TEST_F(Launcher, LauncherAndEntryLoadNothing) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizers' runtimes are loaded in this build";
#endif
  for (const char* program : {ZD_LAUNCHER_PATH, ZD_APP_PATH}) {
    SCOPED_TRACE(program);
    EXPECT_EQ(needed_libraries(program), std::vector<std::string>{});
    const auto headers = run("/usr/bin/readelf", {"-l", program});
    EXPECT_EQ(headers.out.find("program interpreter"), std::string::npos) << headers.out;
  }
}

// The built torrent program behind the launcher: a torrent made of a file and listed again.
TEST_F(Launcher, RealTorrentCommands) {
  fixture::write_pattern_file(dir_ / "share.bin", 300'000);
  const std::vector<std::string> env = {"VORQ_DATA_DIR=" + (dir_ / "data").string()};
  const auto made = run(ZD_LAUNCHER_PATH, {"torrent-create", (dir_ / "share.bin").string(), "-o", (dir_ / "share.torrent").string()}, env);
  ASSERT_EQ(made.status, 0) << made.err;
  const auto listed = run(ZD_LAUNCHER_PATH, {"torrent-info", (dir_ / "share.torrent").string()}, env);
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("share.bin"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("300000 bytes"), std::string::npos) << listed.out;
}

TEST_F(Launcher, RealProgram) {
  // The built launcher starts the built program beside it.
  const auto version = run(ZD_LAUNCHER_PATH, {"-V"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "zarodownload-cli 0.5.2\n");

  const auto bad = run(ZD_LAUNCHER_PATH, {"--json", "get", "http://127.0.0.1/", "-c", "0"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out, "");
  EXPECT_TRUE(bad.err.starts_with(
      "error: invalid value '0' for '--connections <CONNECTIONS>': 0 is not in 1..=128\n"))
      << bad.err;

  const auto failed = run(ZD_LAUNCHER_PATH, {"--json", "torrent-info", "/nonexistent/x.torrent"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, "{\"error\":\"error reading \\\"/nonexistent/x.torrent\\\": No such file or directory\"}\n");

  const auto direct = run(ZD_APP_PATH, {"--cli", "help", "resume"});
  EXPECT_EQ(direct.status, 0);
  EXPECT_TRUE(direct.out.starts_with("Continue a paused or interrupted download from its `.vorq.json` state file\n"))
      << direct.out;

  // Without a display the window can't open (an empty variable names none).
  const auto windowed = run(ZD_APP_PATH, {}, {"DISPLAY=", "WAYLAND_DISPLAY=", "VORQ_DATA_DIR=" + (dir_ / "data").string()});
  EXPECT_EQ(windowed.status, 1);
  EXPECT_NE(windowed.err.find("The window could not open: "), std::string::npos) << windowed.err;
}

// The built program writes straight to its standard output and error: a write that fails there (a
// full disk) fails the command and says so, and a reader that takes the output gets all of it.
TEST_F(Launcher, RealProgramOutputReachesItsStandardOutputOrFailsTheCommand) {
  const auto help = run(ZD_LAUNCHER_PATH, {"--help"});
  EXPECT_EQ(help.status, 0) << help.err;
  EXPECT_NE(help.out.find("\nUsage: zarodownload-cli [OPTIONS] <COMMAND>\n"), std::string::npos) << help.out;
  EXPECT_TRUE(help.out.ends_with("\n")) << help.out;
  EXPECT_GT(help.out.size(), 1000u);
  EXPECT_EQ(help.err, "");
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"-V"}, {"--json", "-V"}}) {
    SCOPED_TRACE(fmt::format("{}", fmt::join(args, " ")));
    const auto full = run(ZD_LAUNCHER_PATH, args, {}, {}, "/dev/full");
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "Error: cannot write to standard output: No space left on device\n");
  }
}

TEST_F(Launcher, RealGetAndCtrlC) {
  fixture::NginxServer::Options slow;
  slow.server_extra = "location /slow/ { limit_rate 64k; }";
  fixture::NginxServer server(slow);
  constexpr std::uint64_t kSize = 2 * 1024 * 1024 + 5;
  fixture::write_pattern_file(server.root() / "f.bin", kSize);
  fs::create_directories(server.root() / "slow");
  fixture::write_pattern_file(server.root() / "slow" / "s.bin", kSize);

  const auto got = run(ZD_LAUNCHER_PATH, {"get", server.url("/f.bin"), "-o", dir_.string()});
  EXPECT_EQ(got.status, 0) << got.out << got.err;
  EXPECT_TRUE(fixture::file_matches_pattern(dir_ / "f.bin", kSize));

  // Ctrl+C at the terminal reaches the whole job: the launcher waits, the program pauses.
  const auto target = dir_ / "s.bin";
  const auto paused = run(ZD_LAUNCHER_PATH, {"get", server.url("/slow/s.bin"), "-o", target.string()}, {},
                          [](pid_t group, const fs::path& out) {
                            auto exited = [group] {
                              siginfo_t info{};
                              return ::waitid(P_PID, static_cast<id_t>(group), &info,
                                              WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
                            };
                            while (!progress_counts_bytes(read_file(out)) && !exited()) {
                              std::this_thread::sleep_for(std::chrono::milliseconds(20));
                            }
                            ::kill(-group, SIGINT);
                          });
  EXPECT_EQ(paused.status, 0) << paused.out << paused.err;
  const auto state_file = target.string() + ".vorq.json";
  EXPECT_TRUE(paused.out.ends_with("zarodownload-cli resume \"" + state_file + "\"\n")) << paused.out;
  const auto resumed = run(ZD_LAUNCHER_PATH, {"resume", state_file});
  EXPECT_EQ(resumed.status, 0) << resumed.out << resumed.err;
  EXPECT_TRUE(fixture::file_matches_pattern(target, kSize));

  // Being told to end, or a Ctrl+C sent to the launcher alone, pauses as well: the state file is
  // saved with what is on disk and the hint is printed.
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal);
    const auto told = dir_ / fmt::format("told-{}.bin", signal);
    const auto ended = run(ZD_LAUNCHER_PATH, {"get", server.url("/slow/s.bin"), "-o", told.string()}, {},
                           [signal](pid_t launcher, const fs::path& out) {
                             while (!progress_counts_bytes(read_file(out))) {
                               std::this_thread::sleep_for(std::chrono::milliseconds(20));
                             }
                             ::kill(launcher, signal);
                           });
    EXPECT_EQ(ended.status, 0) << ended.out << ended.err;
    const auto told_state = told.string() + ".vorq.json";
    EXPECT_TRUE(ended.out.ends_with("zarodownload-cli resume \"" + told_state + "\"\n")) << ended.out;
    const auto saved = nlohmann::json::parse(read_file(told_state), nullptr, false);
    ASSERT_FALSE(saved.is_discarded());
    std::uint64_t on_disk = 0;
    for (const auto& segment : saved.at("segments")) {
      on_disk += segment.at("cursor").get<std::uint64_t>() - segment.at("start").get<std::uint64_t>();
    }
    EXPECT_GT(on_disk, 0u) << saved.dump();
  }
}

// A video download's tools go with the program however it ends: the launcher killed, the terminal
// closed, Ctrl+C. A stand-in yt-dlp answers the look-up, then starts a child of its own and waits.
TEST_F(Launcher, VideoToolsEndWithTheProgram) {
  struct Case {
    const char* name;
    int signal;
    bool to_group;  // as a terminal sends it; else to the launcher alone
  };
  const Case kCases[] = {
      {"launcher killed", SIGKILL, false},
      {"terminal closed", SIGHUP, true},
      {"Ctrl+C", SIGINT, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto root = dir_ / c.name;
    const auto tool_pid = root / "tool.pid", child_pid = root / "child.pid";
    const auto ytdlp = root / "bin" / "yt-dlp";
    fs::create_directories(ytdlp.parent_path());
    std::ofstream(ytdlp) << "#!/bin/sh\n"
                            "case \"$*\" in\n"
                            "  *--version*) echo 2023.03.04; exit 0 ;;\n"
                            "  -J*) echo '{\"title\":\"t\",\"id\":\"t\",\"formats\":[{\"format_id\":\"0\",\"ext\":\"mp4\"}]}'; exit 0 ;;\n"
                            "  *--load-info-json*) sleep 300 & echo $! > '" + child_pid.string() + "'\n"
                            "    echo $$ > '" + tool_pid.string() + "'; sleep 300 ;;\n"
                            "esac\n";
    fs::permissions(ytdlp, fs::perms::owner_all);
    fs::create_directories(root / "data" / "tools");
    std::ofstream(root / "data" / "tools" / "programs.json")
        << nlohmann::json({{"yt-dlp", {{"version", "2023.03.04"}, {"exe", ytdlp.string()}}}}).dump();
    run(ZD_LAUNCHER_PATH, {"video-get", "http://127.0.0.1:9/v", "-o", (root / "out").string()},
        {"VORQ_DATA_DIR=" + (root / "data").string()}, [&](pid_t launcher, const fs::path&) {
          const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
          while (read_file(tool_pid).empty() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
          }
          ::kill(c.to_group ? -launcher : launcher, c.signal);
        });
    ASSERT_FALSE(read_file(tool_pid).empty()) << "the stand-in never ran its download";
    for (const auto& file : {tool_pid, child_pid}) {
      const auto pid = static_cast<pid_t>(std::stol(read_file(file)));
      // Gone, or a zombie that whoever adopted it has not reaped yet.
      const auto alive = [pid] {
        const auto stat = read_file("/proc/" + std::to_string(pid) + "/stat");
        const auto paren = stat.rfind(')');
        return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
      };
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (alive() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      EXPECT_FALSE(alive()) << file;
      if (alive()) ::kill(pid, SIGKILL);
    }
  }
}

}  // namespace

namespace {

TEST_F(Launcher, FrontProgramLoadsADownloadsLibrariesAndHandsTheRestOn) {
  // The front needs none of the window's, the service's, the keychain's or the torrents' libraries;
  // the DNS and desktop-proxy libraries are opened only by the downloads that use them.
  const auto front_libraries = run("/usr/bin/readelf", {"-d", ZD_FRONT_PATH});
  ASSERT_EQ(front_libraries.status, 0) << front_libraries.err;
  EXPECT_NE(front_libraries.out.find("libcurl"), std::string::npos);
  for (const char* heavy : {"libsecret", "libglib", "libtorrent", "libarchive", "libsystemd", "libdw", "libxml2",
                            "libproxy", "libldns"}) {
    EXPECT_EQ(front_libraries.out.find(heavy), std::string::npos) << heavy;
  }
  const auto full_libraries = run("/usr/bin/readelf", {"-d", fs::path(ZD_APP_PATH).replace_filename("zarodownload-app")});
  EXPECT_NE(full_libraries.out.find("libsecret"), std::string::npos);
  // The service loads none of the window's libraries, nor SDL for its sounds until one plays, nor
  // the crash monitor's symbol reader.
  const auto service_libraries = run("/usr/bin/ldd", {fs::path(ZD_APP_PATH).replace_filename("zarodownload-service")});
  ASSERT_EQ(service_libraries.status, 0) << service_libraries.err;
  EXPECT_NE(service_libraries.out.find("libcurl"), std::string::npos);
  for (const char* window : {"libSDL2", "libX11", "libxcb", "libwayland", "libfreetype", "libharfbuzz", "libfontconfig",
                             "libimgui", "libatk", "libvorbisfile", "libasound", "libpulse", "libdw"}) {
    EXPECT_EQ(service_libraries.out.find(window), std::string::npos) << window;
  }
  const auto torrent_libraries = run("/usr/bin/readelf", {"-d", ZD_TORRENT_PATH});
  EXPECT_NE(torrent_libraries.out.find("libtorrent"), std::string::npos);
  for (const char* heavy : {"libsecret", "libglib", "libSDL2", "libfreetype", "libarchive", "libsystemd", "libxml2"}) {
    EXPECT_EQ(torrent_libraries.out.find(heavy), std::string::npos) << heavy;
  }

  // The front, then the full program, take over the same process with the same arguments.
  fs::create_directories(dir_ / "bin");
  fs::copy_file(ZD_APP_PATH, dir_ / "bin" / "zarodownload");
  fs::copy_file(ZD_FRONT_PATH, dir_ / "bin" / "zarodownload-front");
  // Each prints whether GnuTLS's start when loaded was turned off for it.
  constexpr const char* kPrintStart = "#!/bin/sh\necho \"$$\"; printf '[%s]' \"$@\"; printf '{%s}' \"${GNUTLS_NO_IMPLICIT_INIT-}\"; ";
  std::ofstream(dir_ / "bin" / "zarodownload-app") << kPrintStart << "exit 7\n";
  fs::permissions(dir_ / "bin" / "zarodownload-app", fs::perms::owner_all);
  // The torrent commands go to the torrent program instead, which has none of the window's libraries.
  // It starts without GnuTLS's own start (a library it never calls); the full program keeps it.
  std::ofstream(dir_ / "bin" / "zarodownload-torrent") << kPrintStart << "exit 8\n";
  fs::permissions(dir_ / "bin" / "zarodownload-torrent", fs::perms::owner_all);
  // The service goes to its own program, also without GnuTLS's start; it gives the variable back to
  // what it starts.
  std::ofstream(dir_ / "bin" / "zarodownload-service") << kPrintStart << "exit 9\n";
  fs::permissions(dir_ / "bin" / "zarodownload-service", fs::perms::owner_all);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string printed;
    int status;  // 7: the full program, 8: the torrent program, 9: the service
  };
  // What the launcher adds to the environment where the user has not set GnuTLS's variable.
  const std::vector<std::string> kByLauncher{"GNUTLS_NO_IMPLICIT_INIT=1", "VORQ_LAUNCHER_GNUTLS_NO_START=1"};
  const Case kCases[] = {
      {"service", {"--headless", "a b"}, {}, "[--headless][a b]{1}", 9},
      {"service from the launcher", {"--data", "d", "--headless"}, kByLauncher, "[--data][d][--headless]{1}", 9},
      {"forgetting sign-ins", {"--forget-sign-ins", "--headless"}, {}, "[--forget-sign-ins][--headless]{}", 7},
      {"window", {}, {}, "[]{}", 7},
      {"video command", {"--cli", "video-info", "http://127.0.0.1:9/v"}, {}, "[--cli][video-info][http://127.0.0.1:9/v]{}", 7},
      {"torrent info", {"--cli", "torrent-info", "x.torrent"}, {}, "[--cli][torrent-info][x.torrent]{1}", 8},
      {"torrent get", {"--cli=1", "--json", "torrent-get", "x.torrent"}, {}, "[--cli=1][--json][torrent-get][x.torrent]{1}", 8},
      // The full program gets back GnuTLS's start that the launcher turned off; a user's own choice stays.
      {"video command from the launcher", {"--cli=1", "video-info", "v"}, kByLauncher, "[--cli=1][video-info][v]{}", 7},
      {"torrent command from the launcher", {"--cli=1", "torrent-info", "x"}, kByLauncher, "[--cli=1][torrent-info][x]{1}", 8},
      {"the user's own choice", {"--cli=1", "video-info", "v"}, {"GNUTLS_NO_IMPLICIT_INIT=1"}, "[--cli=1][video-info][v]{1}", 7},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto ran = run(dir_ / "bin" / "zarodownload", c.args, c.env);
    EXPECT_EQ(ran.status, c.status);
    EXPECT_EQ(ran.out, fmt::format("{}\n{}", ran.pid, c.printed));
  }
  // What the front runs itself never reaches it.
  const auto help = run(dir_ / "bin" / "zarodownload", {"--cli", "help", "resume"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Continue a paused")) << help.out;

  fs::remove(dir_ / "bin" / "zarodownload-app");
  const auto missing = run(dir_ / "bin" / "zarodownload", {"--forget-sign-ins"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err,
            fmt::format("Error: cannot start {}: No such file or directory\n", (dir_ / "bin" / "zarodownload-app").string()));
  fs::remove(dir_ / "bin" / "zarodownload-front");
  const auto no_front = run(dir_ / "bin" / "zarodownload", {"--cli", "status"});
  EXPECT_EQ(no_front.status, 1);
  EXPECT_EQ(no_front.err,
            fmt::format("Error: cannot start {}: No such file or directory\n", (dir_ / "bin" / "zarodownload-front").string()));
}

}  // namespace
