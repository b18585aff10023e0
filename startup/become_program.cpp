/*
 * Finds the running executable through /proc/self/exe and replaces the process with a sibling from
 * the same folder, so code after the exec runs only on failure.
 */
#include "startup/become_program.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace startup {

int become_program_beside(const char* name, char** argv) {
  std::error_code ec;
  auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    std::fprintf(stderr, "Error: cannot find this program's folder: %s\n", ec.message().c_str());
    return 1;
  }
  program.replace_filename(name);
  ::execv(program.c_str(), argv);
  // Saved first, since later calls may change errno.
  const int error = errno;
  std::fprintf(stderr, "Error: cannot start %s: %s\n", program.c_str(), std::strerror(error));
  return 1;
}

}  // namespace startup
