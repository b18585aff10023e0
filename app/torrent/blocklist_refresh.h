#pragma once
// Keeping the converted IP block list in the torrents folder up to date: a cheap check every frame
// and, when the copy is missing, a week old, dated in the future or made from another address, one
// download through the program's own engine. A failed address is tried again after an hour,
// doubling up to a day, not on every frame; another address is tried at once. The session loads the list when it next starts.

#include "app/app.h"
#include "engine/download.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace torrents {

struct BlocklistState {
  std::atomic<bool> busy = false;
  std::mutex mutex;  // what follows
  // The back-off belongs to the address that failed: a corrected address is fetched at once.
  std::string failed_source{};
  std::uint32_t failures = 0;
  std::optional<std::chrono::steady_clock::time_point> retry_at{};
  std::optional<download::DownloadHandle> fetch{};  // the download while one runs
  bool closing = false;                             // the program is closing: start none
};

// Whether `folder` needs a new list from `source` at `now` (blocklist.source differs, blocklist.p2p
// is missing, dated in the future or 7 days old or more).
[[nodiscard]] bool blocklist_needs_refresh(const std::filesystem::path& folder, std::string_view source,
                                           std::filesystem::file_time_type now);

// The wait before the next attempt after `failures` failed ones: 1 h, doubling, at most 24 h.
[[nodiscard]] std::chrono::seconds blocklist_backoff(std::uint32_t failures);

// Called every frame while the setting `torrent_blocklist` is not blank. UI thread.
void refresh_blocklist_if_needed(app::App& app, std::string_view setting);

// The program is closing: stops a running download of the list (its state file stays, so the next
// start reads on from there) and starts no other. Any thread.
void stop_blocklist_fetch(BlocklistState& state);

// Converts the downloaded list at `download` into blocklist.p2p (and blocklist.source) in `folder`;
// false when it is no list this program reads. Logs the counts.
bool store_block_list(const std::filesystem::path& folder, const std::filesystem::path& download, std::string_view source);

}  // namespace torrents
