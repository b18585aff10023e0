// zarodownload-cli: starts the program from its own folder in command-line mode (`zarodownload-front`,
// what `zarodownload` becomes for it, else `zarodownload`; `--cli=<this process id>` and every
// argument unchanged) on the same standard streams, and ends
// with its exit status. For `get` and `resume` it becomes the program in place instead (the same
// process, so the same id after `--cli=`): nothing is left for it to do once they run. Its own failures: "Error: …" on standard error, or with `--json` among
// the arguments one {"error": …} line on standard output; status 1. The program starts with
// GnuTLS's start turned off where the user has not chosen otherwise (cli/gnutls_start.h).

#include "cli/gnutls_start.h"

#include <rapidjson/memorystream.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

// Paths are plain text here and the messages are put together by hand: the formatting library and
// the C++ runtime's path library bring the runtime's locale machinery along, half of the launcher's
// code, and every command maps and faults in the launcher's pages before it becomes or starts the
// program.

namespace {

constexpr const char* kAppName = "zarodownload";
// What `zarodownload` becomes for the command line: started directly, it saves that one exec.
constexpr const char* kFrontName = "zarodownload-front";

// `text` with each byte sequence that is not UTF-8 (a folder's name may hold any) as U+FFFD.
std::string valid_utf8(const std::string& text) {
  std::string out;
  rapidjson::MemoryStream in(text.data(), text.size());
  while (in.Tell() < text.size()) {
    const std::size_t start = in.Tell();
    unsigned code_point = 0;
    if (rapidjson::UTF8<>::Decode(in, &code_point)) {
      out.append(text, start, in.Tell() - start);
    } else {
      out += "\xEF\xBF\xBD";
      if (in.Tell() == start) in.Take();
    }
  }
  return out;
}

// {"error":"…"}: the launcher writes its own failures without the program's JSON library.
std::string error_line(const std::string& text) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  const std::string valid = valid_utf8(text);
  writer.StartObject();
  writer.Key("error");
  writer.String(valid.data(), static_cast<rapidjson::SizeType>(valid.size()));
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

[[noreturn]] void report_error(bool json, const std::string& text) {
  if (json) {
    std::fputs(error_line(text).c_str(), stdout);
    std::fflush(stdout);
  } else {
    std::fputs(("Error: " + text + "\n").c_str(), stderr);
  }
  std::exit(1);
}

bool is_file(const std::string& path) {
  struct stat about {};
  return ::stat(path.c_str(), &about) == 0 && S_ISREG(about.st_mode);
}

// The front where there is one beside `launcher` (a path from the root), else the program.
std::optional<std::string> beside(const std::string& launcher) {
  const auto slash = launcher.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  for (const char* name : {kFrontName, kAppName}) {
    std::string candidate = launcher.substr(0, slash + 1) + name;
    if (is_file(candidate)) return candidate;
  }
  return std::nullopt;
}

// `path` from the root: as given when it starts there, else under the working folder.
std::optional<std::string> from_root(const char* path) {
  if (path[0] == '/') return std::string(path);
  std::string folder(PATH_MAX, '\0');
  if (::getcwd(folder.data(), folder.size()) == nullptr) return std::nullopt;
  folder.resize(std::strlen(folder.c_str()));
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder + path;
}

// Beside the launcher as it was started (a link is not followed), then beside its real file, which
// is looked up only when the first has neither.
std::optional<std::string> find_app(const char* argv0) {
  if (argv0 != nullptr && std::strchr(argv0, '/') != nullptr) {
    if (const auto started = from_root(argv0)) {
      if (auto found = beside(*started)) return found;
    }
  }
  char real[PATH_MAX];
  if (::realpath("/proc/self/exe", real) == nullptr) return std::nullopt;
  return beside(real);
}

std::string system_text(int error) { return std::strerror(error); }

// This process's environment with GnuTLS's start turned off, unless the user set the variable.
std::vector<char*> program_environment() {
  static std::string no_start = std::string(cli::kGnutlsNoStart) + "=1";
  static std::string by_launcher = std::string(cli::kGnutlsNoStartByLauncher) + "=1";
  std::vector<char*> out;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    // A marker already there was not set for this start.
    if (std::strncmp(*entry, by_launcher.c_str(), by_launcher.size() - 1) != 0) out.push_back(*entry);
  }
  if (std::getenv(cli::kGnutlsNoStart) == nullptr) {
    out.push_back(no_start.data());
    out.push_back(by_launcher.data());
  }
  out.push_back(nullptr);
  return out;
}

// Whether the command is `get` or `resume`, after the global options that may come first. Their
// program runs the download in its own process and starts no other, and handles every signal the
// launcher would pass on to it: a launcher waiting beside it would only cost a second process's
// start and end on every download, so it becomes the program. The other commands keep it: those
// that run tools end them when the launcher ends, and a killed launcher is what tells them to.
bool becomes_the_program(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--json" || word.starts_with("--data=")) continue;
    if (word == "--data") {
      ++i;  // its folder
      continue;
    }
    return word == "get" || word == "resume";
  }
  return false;
}

volatile sig_atomic_t g_child = 0;

// Signals sent to this process alone are the program's: it pauses on them. Ctrl+C at the terminal
// reaches the program by itself (the kernel signals the whole job), so that one is not sent twice.
void pass_on(int signal, siginfo_t* info, void*) {
  if (signal == SIGINT && info != nullptr && info->si_code == SI_KERNEL) return;
  const pid_t child = g_child;
  if (child > 0) (void)::kill(child, signal);
}

}  // namespace

int main(int argc, char** argv) {
  bool json = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--json") == 0) json = true;
  }
  const auto app = find_app(argc > 0 ? argv[0] : nullptr);
  if (!app) report_error(json, "the app's program (zarodownload) isn't next to zarodownload-cli");
  const std::string& app_text = *app;
  const std::string cli_switch = "--cli=" + std::to_string(::getpid());
  std::vector<char*> child_argv;
  child_argv.push_back(const_cast<char*>(app_text.c_str()));
  child_argv.push_back(const_cast<char*>(cli_switch.c_str()));
  for (int i = 1; i < argc; ++i) child_argv.push_back(argv[i]);
  child_argv.push_back(nullptr);
  std::vector<char*> child_environment = program_environment();

  if (becomes_the_program(argc, argv)) {
    // The signals the program handles start as a started program's do (an ignored SIGINT of a
    // job started in the background stays ignored through an exec otherwise).
    for (const int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) (void)::signal(signal, SIG_DFL);
    ::execve(app_text.c_str(), child_argv.data(), child_environment.data());
    report_error(json, "can't start " + app_text + " (" + system_text(errno) + ")");
  }

  // Ctrl+C and Ctrl+\ reach the program too; it decides what they do, and this process waits.
  // SIGINT, SIGTERM and SIGHUP sent to this process are passed on to the program; until it runs
  // they are held back.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  (void)sigaction(SIGQUIT, &ignore, nullptr);
  sigset_t passed, before;
  sigemptyset(&passed);
  sigaddset(&passed, SIGINT);
  sigaddset(&passed, SIGTERM);
  sigaddset(&passed, SIGHUP);
  (void)sigprocmask(SIG_BLOCK, &passed, &before);
  struct sigaction forward {};
  forward.sa_sigaction = pass_on;
  forward.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&forward.sa_mask);
  (void)sigaction(SIGINT, &forward, nullptr);
  (void)sigaction(SIGTERM, &forward, nullptr);
  (void)sigaction(SIGHUP, &forward, nullptr);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGHUP);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &before);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  pid_t child = 0;
  const int spawn_error =
      posix_spawn(&child, app_text.c_str(), nullptr, &attr, child_argv.data(), child_environment.data());
  posix_spawnattr_destroy(&attr);
  if (spawn_error != 0) report_error(json, "can't start " + app_text + " (" + system_text(spawn_error) + ")");
  g_child = child;
  (void)sigprocmask(SIG_SETMASK, &before, nullptr);

  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) report_error(json, "can't start " + app_text + " (" + system_text(errno) + ")");
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);  // the shells' convention
  return 1;
}
