#pragma once
// Makes a small ELF core file of a live process that the monitor may trace: every thread's
// registers (NT_PRSTATUS, NT_FPREGSET), the process's signal (NT_SIGINFO), its auxiliary vector,
// its file mappings (NT_FILE), a "VORQ" note naming the requesting thread and the code, and the
// memory that an unwinder needs: each thread's stack (at most 256 KiB from its stack pointer),
// the first page of each mapped ELF file and the vDSO. gdb and eu-stack open it.

#include "crash/internal/wire.h"

#include <sys/types.h>

#include <expected>
#include <string>

namespace crash::dump {

inline constexpr std::uint32_t kVorqNoteType = 1;

// The "VORQ" note's content.
struct VorqNote {
  std::uint32_t requester = 0;
  std::uint32_t code = 0;
  std::int32_t signal = 0;
  std::uint32_t reserved = 0;
};

// Stops every thread of `pid` for as long as it reads them (each stop bounded), then lets them
// go. The thread `request.requester` gets the registers of its signal context when it has one.
// Gives the file's bytes.
[[nodiscard]] std::expected<std::string, std::string> make_core(pid_t pid, const wire::DumpRequest& request);

}  // namespace crash::dump
