// zarodownload: the program's entry. A windowed start that the instance already running takes
// (`zarodownload -d <url> -n` from a browser, a script or a file manager, a magnet link, a second
// start) is handed over from here, on the channel client alone: this program loads the C library
// and nothing else, so a hand-off costs a millisecond or two of processor time instead of the
// loading of libcurl and OpenSSL. `--help` and `--version` are answered here too. Every other
// start becomes `zarodownload-front` beside this one, in this same process with the same
// arguments (and that one the full program where it must), with GnuTLS's start when loaded turned
// off as the launcher does (cli/gnutls_start.h).

#include "startup/become_program.h"
#include "startup/front_hand_off.h"
#include "cli/gnutls_start.h"
#include "cli/program_help.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kFront = "zarodownload-front";

// `--cli` or `--cli=<launcher's process id>` first: the command line, the front's.
bool is_command_line(const std::vector<std::string>& args) {
  return args.size() >= 2 && (args[1] == "--cli" || std::string_view(args[1]).starts_with("--cli="));
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  if (!is_command_line(args)) {
    if (const auto text = cli::program_help_or_version(args)) {
      std::fputs(text->c_str(), stdout);
      return 0;
    }
    try {
      if (startup::handed_over_in_front(args)) return 0;
    } catch (const std::exception&) {
      // The front and the full program try again, and word what went wrong.
    }
  }
  if (std::getenv(cli::kGnutlsNoStart) == nullptr) {
    setenv(cli::kGnutlsNoStart, "1", 1);
    setenv(cli::kGnutlsNoStartByLauncher, "1", 1);
  }
  return startup::become_program_beside(kFront, argv);
}
