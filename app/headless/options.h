#pragma once
// The start options of the windowless mode: `--name value` or `--name=value` on the command line,
// else an environment variable. Pure apart from reading the environment.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace headless {

// The first argument equal to "--<name>" takes the next one as its value (a flag in last place has
// none and the walk goes on); "--<name>=rest" takes the rest. Without one, `env` is read. A value
// that is empty or blank counts as none, and a blank value on the command line also keeps the
// environment from being read. The value is returned untrimmed.
[[nodiscard]] std::optional<std::string> option_value(const std::vector<std::string>& args, std::string_view name,
                                                      const char* env);

// The options the windowless mode reads, each with a value: "data", "downloads", "port", "listen"
// and "hosts".
inline constexpr std::string_view kOptionNames[] = {"data", "downloads", "port", "listen", "hosts"};

// The first argument after the program's path that looks like an option ("-x", "--xyz", "--xyz=1")
// and is none of those above nor "--headless": a misspelt option would otherwise be passed over
// and the service run with its default in its place. The value after a known option is skipped
// whatever it looks like, as option_value takes it; plain words (the windowed start's "/updated")
// pass.
[[nodiscard]] std::optional<std::string> unknown_option(const std::vector<std::string>& args);

// "--help" or "-h" among the arguments.
[[nodiscard]] bool asks_for_help(const std::vector<std::string>& args);

// A TCP port: trimmed, an optional "+", then decimal digits from 1 to 65535.
[[nodiscard]] std::optional<std::uint16_t> parse_port(std::string_view text);

// `text` without surrounding ASCII white space.
[[nodiscard]] std::string_view trim(std::string_view text);

}  // namespace headless
