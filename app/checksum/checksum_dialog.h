#pragma once
// The checksum windows' state, one per download, kept in the App's list of checksum windows: the
// checksum as typed, the finished file to check, and the check that runs or ran on a worker
// thread. Plain data; UI thread, but for the slot, which the worker writes once under its lock.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/files/hash.h"

namespace app {
struct App;
}

namespace checksum {

// Running, then done with the file's digest or failed with the error's text.
struct CheckState {
  enum class Kind : std::uint8_t { running, done, failed };
  Kind kind = Kind::running;
  std::vector<std::uint8_t> digest;
  std::string error;
};

// Shared by a window and its worker; the last holder frees it.
struct CheckSlot {
  std::mutex lock;
  CheckState state{};
};

struct ChecksumDialog {
  std::string text;                       // the checksum box
  std::optional<std::filesystem::path> file;  // the finished file; none while the download is unfinished
  std::uint64_t item_id = 0;
  std::shared_ptr<CheckSlot> check;  // the running or last finished check
  bool focus_given = false;            // the box had the keyboard focus once
};

// A check whose window closed while it ran: its result becomes a notice once it ends.
struct CheckReport {
  std::string file_name;
  verify::Hash expected{};
  std::shared_ptr<CheckSlot> check;
};

// The box holds the stored checksum as lower-case hexadecimal, or nothing.
[[nodiscard]] ChecksumDialog new_checksum_dialog(std::uint64_t item_id, const std::optional<verify::Hash>& stored,
                                                 std::optional<std::filesystem::path> file);

// The digest bytes as lower-case hexadecimal, without the algorithm's prefix.
[[nodiscard]] std::string digest_hex(const std::vector<std::uint8_t>& digest);

// The state of the check as the window reads it in this frame (a copy taken under the lock).
[[nodiscard]] std::optional<CheckState> read_check(const ChecksumDialog& dialog);

// The checksum command: a window for the download unless one is open for it already; the file is
// given when the download is complete.
void open_checksum_window(app::App& app, std::uint64_t item_id);

}  // namespace checksum
