// Test main of zd_app_tests: puts the process into a private home and, when possible, onto a
// private session bus (re-executing itself under dbus-run-session), so no test touches the real
// user's keyring, key file or data folder.
#include <gio/gio.h>
#include <libsecret/secret.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "settings/internal/keyring_backend.h"
#include "settings/keychain.h"
#include "settings/secrets.h"
#include "settings/settings_json.h"
#include "app/tests/test_env.h"
#include "testing/exit_watch.h"
#include "testing/temp_folder.h"

extern char** environ;

namespace zdtest {
namespace {

std::string self_path() {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

std::optional<std::string> find_program(const char* name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::filesystem::path candidate = std::filesystem::path(dirs.substr(start, end - start)) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  return std::nullopt;
}

// Runs `argv` with `input` on its standard input; gives its standard output and exit status.
std::pair<std::string, int> run(const std::vector<std::string>& argv, const std::string& input, char** envp) {
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return {"", -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(in[1]);
    ::close(out[0]);
    return {"", -1};
  }
  if (!input.empty()) [[maybe_unused]] auto n = ::write(in[1], input.data(), input.size());
  ::close(in[1]);
  std::string output;
  char buffer[4096];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

void make_private_home() {
  if (std::getenv("ZD_TEST_ROOT") != nullptr) return;
  // Made here and removed at the end by the process that runs the tests: this one may hand over
  // to itself under dbus-run-session first, and the new image finds the folder by its name.
  const std::filesystem::path root = fixture::make_temp_folder("zd-app-test", fixture::kPrivateFolder);
  for (const char* sub : {"home", "config", "data", "cache", "state", "runtime", "zd-data"})
    std::filesystem::create_directories(root / sub);
  std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all);
  ::setenv("ZD_TEST_ROOT", root.c_str(), 1);
  ::setenv("ZD_TEST_ROOT_CLEANUP", "1", 1);
  ::setenv("HOME", (root / "home").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
  ::setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
  ::setenv("VORQ_DATA_DIR", (root / "zd-data").c_str(), 1);
  // No session bus of the user's: dbus-run-session below names its own, else there is none.
  ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (root / "runtime" / "bus").string()).c_str(), 1);
  ::setenv("VORQ_KEYCHAIN_SERVICE", "Zaro-test-", 1);
}

}  // namespace

std::filesystem::path root() { return std::getenv("ZD_TEST_ROOT"); }

namespace {

// Waits up to 10 s until the session bus has an owner for the Secret Service's name.
bool secrets_service_on_bus() {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    g_clear_error(&error);
    return false;
  }
  bool owned = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!owned && std::chrono::steady_clock::now() < deadline) {
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner",
                                                  g_variant_new("(s)", "org.freedesktop.secrets"),
                                                  G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (reply == nullptr) {
      g_clear_error(&error);
      break;
    }
    gboolean has_owner = FALSE;
    g_variant_get(reply, "(b)", &has_owner);
    g_variant_unref(reply);
    owned = has_owner != FALSE;
    if (!owned) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  g_object_unref(bus);
  return owned;
}

// Unlocks the daemon's login keyring with its password through gnome-keyring's own interface: the
// Secret Service's Unlock would ask through a prompt, which has no display here.
bool unlock_login_keyring() {
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  if (service == nullptr) {
    g_clear_error(&error);
    return false;
  }
  SecretValue* password = secret_value_new("zd-test", -1, "text/plain");
  GVariant* master = secret_service_encode_dbus_secret(service, password);
  secret_value_unref(password);
  GVariant* reply = g_dbus_proxy_call_sync(
      G_DBUS_PROXY(service), "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface.UnlockWithMasterPassword",
      g_variant_new("(o@(oayays))", "/org/freedesktop/secrets/collection/login", master), G_DBUS_CALL_FLAGS_NONE, -1,
      nullptr, &error);
  g_object_unref(service);
  if (reply == nullptr) {
    g_clear_error(&error);
    return false;
  }
  g_variant_unref(reply);
  return true;
}

}  // namespace

bool start_session_keyring() {
  static const std::optional<std::string> daemon = [] () -> std::optional<std::string> {
    if (std::getenv("ZD_TEST_PRIVATE_BUS") == nullptr) return std::nullopt;
    auto found = find_program("gnome-keyring-daemon");
    if (!found) return std::nullopt;
    auto [out, status] = run({*found, "--unlock", "--components=secrets", "--daemonize"}, "zd-test", environ);
    // The daemon takes its bus name after it returned. A test that asked before would have the bus
    // start a second daemon from its service file, one that keeps this process's output open after
    // the session ends, so the test runner waits for it until its time-out.
    if (status != 0 || !secrets_service_on_bus()) return std::nullopt;
    return *found;
  }();
  if (!daemon) return false;
  // Every later call unlocks the login keyring again, so a test that locked it leaves nothing behind.
  static bool first = true;
  return std::exchange(first, false) || unlock_login_keyring();
}

std::optional<std::string> run_self(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  std::vector<std::string> argv{self_path()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> entries;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    const bool replaced = std::any_of(env.begin(), env.end(), [&](const std::string& x) {
      return entry.substr(0, entry.find('=') + 1) == x.substr(0, x.find('=') + 1);
    });
    if (!replaced) entries.push_back(entry);
  }
  entries.insert(entries.end(), env.begin(), env.end());
  std::vector<char*> envp;
  for (auto& e : entries) envp.push_back(e.data());
  envp.push_back(nullptr);
  auto [out, status] = run(argv, "", envp.data());
  if (status != 0) return std::nullopt;
  return out;
}

}  // namespace zdtest

int main(int argc, char** argv) {
  zdtest::make_private_home();
  // A helper run by a test: how the Secret Service answers in this environment.
  if (argc == 2 && std::strcmp(argv[1], "--zd-probe-keyring") == 0) {
    auto backend = secrets::make_secret_service_backend();
    std::printf("%d\n", static_cast<int>(backend->probe()));
    return 0;
  }
  // Reads a settings text in a fresh process (its own key file and keychain) and prints the
  // opened secrets, one per line: proxy, then each account, then each site login.
  if (argc == 3 && std::strcmp(argv[1], "--zd-read-settings") == 0) {
    std::ifstream in(argv[2], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto s = settings::read_from_text(text);
    if (!s) return 2;
    std::printf("%s\n", s->proxy_pass.c_str());
    for (const auto& a : s->debrid_accounts) std::printf("%s\n", a.secret.c_str());
    for (const auto& l : s->site_logins) std::printf("%s\n", l.password.c_str());
    return 0;
  }
  // Seals a record whose proxy password is argv[2] and prints the settings text as saved.
  if (argc == 3 && std::strcmp(argv[1], "--zd-seal-proxy") == 0) {
    settings::Settings s = settings::default_settings();
    s.proxy_pass = argv[2];
    const settings::Settings sealed = settings::seal_secrets_for_save(s);
    secrets::KeepStoredForm keep;
    std::printf("%s\n", settings::write_object(sealed, 0).c_str());
    return 0;
  }
  const bool listing = argc > 1 && std::string_view(argv[1]).starts_with("--gtest_list_tests");
  if (!listing && std::getenv("ZD_TEST_PRIVATE_BUS") == nullptr && argc >= 1) {
    if (auto bus = zdtest::find_program("dbus-run-session")) {
      ::setenv("ZD_TEST_PRIVATE_BUS", "1", 1);
      std::vector<char*> args{bus->data(), const_cast<char*>("--")};
      const std::string self = zdtest::self_path();
      args.push_back(const_cast<char*>(self.c_str()));
      for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
      args.push_back(nullptr);
      ::execv(bus->c_str(), args.data());
      ::unsetenv("ZD_TEST_PRIVATE_BUS");  // exec failed: run without a private bus
    }
  }
  testing::InitGoogleTest(&argc, argv);
  // Only the keyring tests talk to a Secret Service, each through a keychain of its own. The
  // process-wide one is switched off: a test that used it first would fix its state for every later
  // test, and its first question would have the bus start a keyring daemon of its own (locked, and
  // able to outlive the test and hold its output open) before the keyring tests start theirs.
  secrets::set_shared_keychain(std::make_shared<secrets::Keychain>(
      nullptr, secrets::KeychainConfig{.service = "Zaro-test-", .tag = "00000000", .enabled = false}));
  const int result = RUN_ALL_TESTS();
  if (std::getenv("ZD_TEST_ROOT_CLEANUP") != nullptr) {
    std::error_code ec;
    std::filesystem::remove_all(zdtest::root(), ec);
  }
  fixture::watch_exit(result);
  return result;
}
