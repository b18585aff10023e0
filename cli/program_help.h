#pragma once
// `zarodownload --help` and `zarodownload --version` in every mode but the command line (whose
// parser has pages of its own): answered before anything starts, so they never reach the window,
// the service or a running instance. Pure.

#include <optional>
#include <string>
#include <vector>

namespace cli {

// The text to print on standard output (and exit 0) when an argument after the program's path is
// `--help` or `--version` (`-V`), the first one found deciding; none otherwise.
std::optional<std::string> program_help_or_version(const std::vector<std::string>& args);

}  // namespace cli
