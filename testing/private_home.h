#pragma once
// A home of the test's own for what a test runs: HOME, the XDG folders (config, data, cache,
// state, runtime) and the program's data folder (VORQ_DATA_DIR) in one folder, so that nothing a
// test starts reads or changes the user's files, sealing key, keyring, browsers' settings or
// running program. A test gives a program it starts the variables of env() (a home per test);
// every test program's main puts its whole process into one with enter() first (testing/test_main.cpp),
// so that what a test calls in the process, or starts with the process's environment, stays out of
// the user's home too. Under the build's test runner the cache is the build's own (ZD_TEST_CACHE,
// set by the test registration) that every test shares: the font atlases and the renderer's
// shaders are built once for the build, not at each start.
//   fixture::PrivateHome home(dir_ / "home", dir_ / "data");
//   spawn_child(home.command({program, "--headless"}), ...);
//
// Header only: the tests of the lowest modules link nothing for it.

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace fixture {

class PrivateHome {
 public:
  // The home in `home` with its folders made (an existing one is kept); the data folder `data`,
  // by default the program's own folder in the home's data folder.
  explicit PrivateHome(std::filesystem::path home, std::optional<std::filesystem::path> data = std::nullopt)
      : home_(std::move(home)), data_(data ? std::move(*data) : home_ / ".local" / "share" / "zarodownload") {
    std::error_code ec;
    for (const auto& folder : {config(), data_home(), cache(), state(), home_ / "Downloads"})
      std::filesystem::create_directories(folder, ec);
    std::filesystem::create_directories(runtime(), ec);
    std::filesystem::permissions(runtime(), std::filesystem::perms::owner_all, ec);
  }

  [[nodiscard]] const std::filesystem::path& home() const { return home_; }
  [[nodiscard]] std::filesystem::path config() const { return home_ / ".config"; }
  [[nodiscard]] std::filesystem::path data_home() const { return home_ / ".local" / "share"; }
  // XDG_CACHE_HOME: the build's cache for its tests, else the home's .cache.
  [[nodiscard]] std::filesystem::path cache() const {
    const char* shared = std::getenv("ZD_TEST_CACHE");
    return shared != nullptr && *shared == '/' ? std::filesystem::path(shared) : home_ / ".cache";
  }
  [[nodiscard]] std::filesystem::path state() const { return home_ / ".local" / "state"; }
  // XDG_RUNTIME_DIR (0700): the session bus of this home would be its "bus", which no one runs
  // unless the test starts one.
  [[nodiscard]] std::filesystem::path runtime() const { return home_ / ".runtime"; }
  // VORQ_DATA_DIR.
  [[nodiscard]] const std::filesystem::path& data() const { return data_; }

  // The variables, "NAME=value", for a child's environment (after the process's own, as
  // /usr/bin/env and posix_spawn take them): HOME, the XDG folders and VORQ_DATA_DIR.
  [[nodiscard]] std::vector<std::string> env() const {
    std::vector<std::string> out;
    for (const auto& [name, value] : variables()) out.push_back(name + "=" + value.string());
    return out;
  }
  // `/usr/bin/env`, the variables, `more` ("NAME=value", which win over them) and then `args`
  // (the program and its arguments).
  [[nodiscard]] std::vector<std::string> command(const std::vector<std::string>& args,
                                                 const std::vector<std::string>& more = {}) const {
    std::vector<std::string> out{"/usr/bin/env"};
    for (std::string& variable : env()) out.push_back(std::move(variable));
    out.insert(out.end(), more.begin(), more.end());
    out.insert(out.end(), args.begin(), args.end());
    return out;
  }
  // Sets the variables in this process for the rest of its life, with the session bus of this
  // home (unless a test starts one, nothing answers there: the user's bus, and the keyring and
  // services it would start, are not reached). VORQ_DATA_DIR is left unset when `data_folder` is
  // false: the process's tests then find the program's default folder, which lies in this home.
  void enter(bool data_folder = true) const {
    for (const auto& [name, value] : variables()) ::setenv(name.c_str(), value.c_str(), 1);
    if (!data_folder) ::unsetenv("VORQ_DATA_DIR");
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (runtime() / "bus").string()).c_str(), 1);
  }

 private:
  [[nodiscard]] std::vector<std::pair<std::string, std::filesystem::path>> variables() const {
    return {{"HOME", home_},          {"XDG_CONFIG_HOME", config()}, {"XDG_DATA_HOME", data_home()},
            {"XDG_CACHE_HOME", cache()}, {"XDG_STATE_HOME", state()},   {"XDG_RUNTIME_DIR", runtime()},
            {"VORQ_DATA_DIR", data_}};
  }

  std::filesystem::path home_;
  std::filesystem::path data_;
};

}  // namespace fixture
