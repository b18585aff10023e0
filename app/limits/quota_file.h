#pragma once
// What the download quota holds, kept in a small file beside the download list ("quota.json"), so
// that a restart neither loses the downloads it holds back nor forgets what was downloaded inside
// its window: {"reached": bool, "held": [ids in the order held], "used": [[UTC seconds, bytes]…]}.
// Written whole through the safe-save routine, on a blocking-task thread while the program runs
// (the newest state wins) and on the calling thread at shutdown.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace app {

struct App;

struct StoredQuota {
  bool reached = false;
  std::vector<std::uint64_t> held;
  // Oldest first; each entry's bytes were downloaded at or before its time.
  std::vector<std::pair<std::int64_t, std::uint64_t>> used;
  bool operator==(const StoredQuota&) const = default;
};

// The file's text, and its reading: none for a text that is not such a record.
[[nodiscard]] std::string quota_file_text(const StoredQuota& stored);
[[nodiscard]] std::optional<StoredQuota> read_quota_text(std::string_view text);
// The file beside the list at `list_path`.
[[nodiscard]] std::filesystem::path quota_file_beside(const std::filesystem::path& list_path);

// Reads the file named by the App's quota tracker into the App: its held-back downloads (those
// still in the list), whether the quota was reached, and what was downloaded inside the window,
// placed at its age on the App's clocks. A missing file holds nothing; a damaged one is logged
// and held as nothing. UI thread, once, before the first step.
void restore_quota(App& app);
// Keeps the quota's state in its file when it changed since the last time (held downloads, the
// reached mark) or when bytes were counted since a while. UI thread; writes in the background.
void keep_quota(App& app);
// Writes the state now, on the calling thread (the shutdown's last save).
void keep_quota_now(App& app);

}  // namespace app
