#include "nmhost/nmhost_main.h"

#include "core/debug_quoted.h"
#include "nmhost/callers.h"
#include "nmhost/hand_off.h"
#include "nmhost/message_loop.h"
#include "nmhost/registration.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace nmhost {
namespace {

constexpr const char* kUsage =
    "zarodownload-nmhost: Zaro Download's native-messaging host; the browsers start it for the Zaro Download "
    "extension.\n"
    "  --register [<profile folder>]    register it with this user's browsers (with --all-users, for every user of "
    "the computer)\n"
    "  --unregister [<profile folder>]  take that registration away again\n"
    "A Chromium browser started with --user-data-dir=<folder> looks for the host only in that folder: give it as the "
    "profile folder (the manifest goes into <folder>/NativeMessagingHosts).\n";

int fail(const std::string& text) {
  std::fprintf(stderr, "zarodownload-nmhost: %s\n", text.c_str());
  return 1;
}

// ["a", "b\n"]: each argument quoted with ", \ and control characters escaped.
std::string debug_list(const std::vector<std::string>& arguments) {
  std::string out = "[";
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i) out += ", ";
    out += debug_text::quoted(arguments[i]);
  }
  return out + "]";
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
  const bool all_users = std::find(arguments.begin(), arguments.end(), "--all-users") != arguments.end();
  const std::string first = arguments.empty() ? std::string() : arguments[0];

  if (first == "--help" || first == "-h") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (first == "--register" || first == "--unregister") {
    // The profile folder of a browser started with its own user data folder, when one is given.
    std::vector<std::string> folders;
    std::copy_if(arguments.begin() + 1, arguments.end(), std::back_inserter(folders),
                 [](const std::string& a) { return a != "--all-users"; });
    if (!folders.empty() && folders[0].starts_with('-')) {
      return fail(first + ": unknown option " + debug_text::quoted(folders[0]));
    }
    if (folders.size() > 1) return fail(first + ": one profile folder at a time");
    if (!folders.empty() && all_users) {
      return fail(first + " " + folders[0] + ": a profile folder is one user's; --all-users takes none");
    }
    const auto places = folders.empty() ? registration_places(all_users) : profile_registration_places(folders[0]);
    if (!places) return fail(places.error());
    const auto done = first == "--register" ? register_host(*places) : unregister_host(*places);
    if (!done) return fail(done.error());
    std::printf("%s\n", done->c_str());
    return 0;
  }
  if (first == "--package-manifests") return fail("--package-manifests: the .deb and .rpm are Linux's");
  if (first == "--safari") return fail("--safari: Safari runs only on macOS; on Linux use --register for Chrome, Chromium, Edge, Brave and Firefox");
  if (!accepted_caller(arguments)) return fail("refusing caller " + debug_list(arguments) + ": not the Zaro Download extension");

  // A browser that closes our standard output must end the loop with an error, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  const auto served = message_loop(STDIN_FILENO, STDOUT_FILENO, [](const ipc::LaunchRequest& request) {
    return hand_off(request);
  });
  if (!served) return fail(served.error());
  return 0;
}

}  // namespace nmhost
