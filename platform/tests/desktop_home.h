#pragma once
// A private home for the desktop registration tests: HOME, XDG_CONFIG_HOME and XDG_DATA_HOME point
// into a fresh folder (with the usual .config and .local/share), no desktop session is named (so
// xdg-utils take their plain freedesktop paths), no session bus, and the off-screen test switch is
// off. Helpers list what the home holds and run the desktop tools.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "testing/child_process.h"
#include "testing/scoped_env.h"
#include "testing/temp_folder.h"

namespace platform_test {

class DesktopHome : public ::testing::Test {
 protected:
  DesktopHome() {
    std::filesystem::create_directories(home() / ".config");
    std::filesystem::create_directories(home() / ".local" / "share");
  }

  [[nodiscard]] const std::filesystem::path& home() const { return home_.path(); }
  [[nodiscard]] std::filesystem::path config() const { return home() / ".config"; }
  [[nodiscard]] std::filesystem::path data() const { return home() / ".local" / "share"; }
  // A folder outside the home, for what the tests' helper programs write.
  [[nodiscard]] const std::filesystem::path& scratch() const { return scratch_.path(); }

  // Every file and folder below the home, "dir/" for folders, with each file's content.
  [[nodiscard]] std::set<std::string> listing() const {
    std::set<std::string> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home())) {
      const std::string name = entry.path().lexically_relative(home()).string();
      out.insert(entry.is_directory() ? name + "/" : name + " = " + fixture::read_text_file(entry.path()));
    }
    return out;
  }

  // Runs a tool; its exit status and what it printed.
  struct Ran {
    int status = -1;
    std::string output;
  };
  [[nodiscard]] Ran run(std::vector<std::string> args) const {
    const auto output = scratch() / "tool-output";
    if (auto found = fixture::find_program({}, args.front())) args.front() = found->string();
    Ran ran;
    ran.status = fixture::run_child(std::move(args), output, "");
    ran.output = fixture::read_text_file(output);
    return ran;
  }
  // The desktop id xdg-mime names as the default of `type`, without the line feed.
  [[nodiscard]] std::string default_for(const std::string& type) const {
    auto ran = run({"xdg-mime", "query", "default", type});
    while (!ran.output.empty() && (ran.output.back() == '\n' || ran.output.back() == ' ')) ran.output.pop_back();
    return ran.output;
  }

  // A program that writes its arguments, one a line, into `record` when it is started.
  [[nodiscard]] std::filesystem::path recorder(const std::filesystem::path& program,
                                               const std::filesystem::path& record) const {
    std::filesystem::create_directories(program.parent_path());
    fixture::write_text_file(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.string() + ".tmp'\nmv '" +
                                          record.string() + ".tmp' '" + record.string() + "'\n");
    std::filesystem::permissions(program, std::filesystem::perms(0755));
    return program;
  }
  // The recorded lines once the file appears (at most 10 s); none when it never does.
  [[nodiscard]] static std::optional<std::vector<std::string>> wait_for_record(const std::filesystem::path& record) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(record)) {
      if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::vector<std::string> lines;
    std::string text = fixture::read_text_file(record);
    for (std::size_t at = 0; at < text.size();) {
      const auto end = text.find('\n', at);
      lines.push_back(text.substr(at, end - at));
      at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
  }

 private:
  fixture::TempFolder home_{"desktop-home", fixture::kPrivateFolder};
  fixture::TempFolder scratch_{"desktop-scratch"};
  fixture::ScopedEnv home_env_{"HOME", home_.path().string()};
  fixture::ScopedEnv config_env_{"XDG_CONFIG_HOME", (home_.path() / ".config").string()};
  fixture::ScopedEnv data_env_{"XDG_DATA_HOME", (home_.path() / ".local" / "share").string()};
  fixture::ScopedEnv desktop_{"XDG_CURRENT_DESKTOP", std::nullopt};
  fixture::ScopedEnv session_{"DESKTOP_SESSION", std::nullopt};
  fixture::ScopedEnv kde_{"KDE_FULL_SESSION", std::nullopt};
  fixture::ScopedEnv gnome_{"GNOME_DESKTOP_SESSION_ID", std::nullopt};
  fixture::ScopedEnv browser_{"BROWSER", std::nullopt};
  // No session bus to find, and none started on demand (it would outlive the test).
  fixture::ScopedEnv bus_{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (scratch_.path() / "no-bus").string()};
  fixture::ScopedEnv offscreen_{"VORQ_OFFSCREEN", std::nullopt};
  fixture::ScopedEnv run_value_{"VORQ_TEST_RUN_VALUE", std::nullopt};
};

}  // namespace platform_test
