/*
 * Checks argument text and builds a child's environment from this process's variables and the
 * command's changes.
 */
#include "tools/process/command.h"

#include <unistd.h>

extern char** environ;

namespace proc {

// The length of 3 is needed because the set starts with a NUL.
bool argument_is_safe(std::string_view text) { return text.find_first_of(std::string_view("\0\n\r", 3)) == std::string_view::npos; }

std::vector<std::string> child_environment(const Command& command) {
  std::vector<std::string> out;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view text(*entry);
    const auto eq = text.find('=');
    const std::string name(text.substr(0, eq));
    // Inherited values of changed names are dropped, so no name appears twice.
    if (command.env.contains(name)) continue;
    out.emplace_back(text);
  }
  for (const auto& [name, value] : command.env) {
    if (value) out.push_back(name + "=" + *value);
  }
  return out;
}

}  // namespace proc
