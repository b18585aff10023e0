#pragma once
// A prepared tool run: the program by absolute path, its arguments, and the changes to the
// environment it inherits. Programs always run by argv, never through a shell.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace proc {

struct Command {
  std::filesystem::path program;
  std::vector<std::string> args;
  std::map<std::string, std::optional<std::string>> env;  // value: set; nullopt: removed

  void set_env(std::string name, std::string value) { env[std::move(name)] = std::move(value); }
  void remove_env(std::string name) { env[std::move(name)] = std::nullopt; }
};

// False when the text holds a NUL, a line feed or a carriage return.
[[nodiscard]] bool argument_is_safe(std::string_view text);

// The child's environment: this process's own, with the command's changes applied.
[[nodiscard]] std::vector<std::string> child_environment(const Command& command);

}  // namespace proc
