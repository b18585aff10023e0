#pragma once
// Reading a state file back into its record.

#include "engine/files/state.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace state {

// A state file holds a few hundred bytes per segment: anything larger is some other file.
inline constexpr std::uint64_t kMaxStateFileBytes = 64ull << 20;

// Why a state file could not be loaded.
struct LoadError {
  enum class Kind : std::uint8_t {
    Unreadable,          // the system refused to read it (`system_error`)
    NotJson,             // `detail`: the JSON reader's words
    BadRecord,           // `detail`: which field is wrong and where
    UnsupportedVersion,  // `version`
    NotStateFile,        // `detail`: a device, pipe or folder, or far larger than any state file
  };
  Kind kind = Kind::Unreadable;
  std::filesystem::path path{};
  std::string detail{};
  int system_error = 0;
  std::uint32_t version = 0;
};
// "{path}: {why}": the system's message with " (os error N)", the reader's words, why it is no
// state file, or "unsupported version {n}".
[[nodiscard]] std::string load_error_text(const LoadError& error);

// Reads and checks a state file. Blocking; any thread.
[[nodiscard]] std::expected<ResumeState, LoadError> load(const std::filesystem::path& state_path);

}  // namespace state
