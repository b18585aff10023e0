#pragma once
// Joining the terminal that started the program (command-line and headless modes). On Linux the
// standard streams are inherited as they are (redirections included); what remains is ending this
// process when the launcher that started it ends.

#include <sys/types.h>

#include <optional>

namespace platform {

// With a launcher: a detached thread waits on its pidfd and ends this process with exit code 1
// when it ends. False when it can't be watched (already gone, no access); nothing is started then.
bool attach_console(std::optional<pid_t> launcher);

}  // namespace platform
