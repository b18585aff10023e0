#pragma once
// The command tree of command-line mode: the root `zarodownload-cli` with its global `--json`, and
// twenty commands in a fixed order with their arguments, value kinds, defaults and help texts.
// Plain data, built once at the first call and kept for the process; any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

enum class ValueKind {
  Text,         // valid UTF-8
  Path,         // any non-empty argument
  Url,          // an absolute address
  Connections,  // 1..=128
  U64,
  FileNumbers,  // comma-separated u64
  OnOff,
  Checksum,
  Dns,
  Flag,
  Commands,  // the `help` command's list of command names
};

struct ArgSpec {
  std::string id{};
  bool positional = false;
  char short_name = 0;
  std::string long_name{};
  std::string value_name{};
  ValueKind kind = ValueKind::Text;
  std::optional<std::string> default_text{};
  bool required = false;
  bool repeatable = false;  // each occurrence appends; a positional list takes all that follow
  std::string help{};
  bool global = false;
};

struct CommandSpec {
  std::string name{};
  std::string about{};
  std::string long_about{};  // root only
  std::string version{};     // root only
  std::vector<ArgSpec> args{};
  std::vector<CommandSpec> commands{};  // root only, `help` last
};

inline constexpr std::string_view kProgramName = "zarodownload-cli";
inline constexpr std::string_view kVersion = "0.5.2";
// The default connection count of command-line downloads, as the engine's defaults give it.
[[nodiscard]] const std::string& default_connections_text();

// The root with `--json`, the twenty commands and `help`.
[[nodiscard]] const CommandSpec& root_command();
// Appends the twenty commands (without `help`) to `root`.
void add_subcommands(CommandSpec& root);

// "--output <OUTPUT>", "-c, --connections" forms as errors and usage show them: "--json",
// "--output <OUTPUT>", "<URL>", "[IDS]...".
[[nodiscard]] std::string arg_form(const ArgSpec& arg);

}  // namespace cli
