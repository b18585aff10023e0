#pragma once
// One program of the installation becoming another: the entry the front, the front the torrent or
// the full program, in the same process with the same arguments (the launcher's process id, the
// terminal and the exit status stay those of the program the user started).

namespace startup {

// Replaces this process with `name` from this program's own folder, with `argv`; returns only when
// that fails, with status 1 after "Error: cannot start <path>: <why>" on standard error.
int become_program_beside(const char* name, char** argv);

}  // namespace startup
