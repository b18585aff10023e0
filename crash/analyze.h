#pragma once
// Reads a dump (an ELF core file written by the monitor) with elfutils: the fault, every thread's
// walked stack with function names, source lines and inlined calls, and the modules. Symbols come
// from the modules' own files and from split ".debug" files found by build-id in the given folders
// (laid out as "<folder>/.build-id/ab/cdef….debug").

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace crash {

struct Frame {
  std::optional<std::string> function;
  std::optional<std::string> file;
  std::optional<std::string> module;
  std::optional<std::uint32_t> line;
  std::uint64_t offset = 0;  // from the module's base; the bare address outside every module
};

struct Thread {
  std::vector<Frame> frames;  // innermost first
  std::optional<std::string> name;
  std::uint32_t id = 0;
};

struct Module {
  std::string name;
  std::optional<std::string> version;
  std::optional<std::string> debug_file;
  std::optional<std::string> debug_id;  // the build-id in lower-case hex
  std::uint64_t base = 0;
  std::uint32_t size = 0;
};

struct Analysis {
  std::optional<std::uint64_t> crash_address;
  std::optional<std::string> crash_reason;
  bool simulated = false;
  std::vector<Thread> threads;
  std::vector<Module> modules;  // the program itself first
  std::optional<std::uint32_t> crashing_thread;
  std::string os;
  std::optional<std::string> os_version;
  std::string cpu;
  std::optional<std::string> cpu_info;
  std::uint64_t cpu_count = 0;
  std::vector<std::string> missing_symbols;  // sorted, each once
};

namespace analyze {

// `executable` helps find the program's own file when the dump's file list lacks it.
[[nodiscard]] std::expected<Analysis, std::string> analyze(
    const std::filesystem::path& dump, const std::vector<std::filesystem::path>& symbol_folders,
    const std::filesystem::path& executable = {});

}  // namespace analyze
}  // namespace crash
