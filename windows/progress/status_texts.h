#pragma once
// The texts of the "Download status" page and the window title: the status line, sizes, rate,
// time left and resume capability of one download, from its record, the latest progress copy of
// its job and the job's rate. UI thread (translation and number formats).
#include <cstdint>
#include <optional>
#include <string>

namespace store {
struct Item;
}
namespace download {
struct DownloadProgress;
}

namespace progress {

// What the page reads of a download besides its record.
struct LiveState {
  const download::DownloadProgress* progress = nullptr;  // the engine's copy; none when not running
  bool job_runs = false;
  double rate = 0;  // bytes per second, the job's current rate
  std::optional<std::uint32_t> peers{};  // the peers a running torrent is connected to
};

// downloaded / size, at most 1; 0 for an unknown or empty size.
[[nodiscard]] double fraction_done(const store::Item& item);

// "42% name": the whole percent, the name in first-strong isolates.
[[nodiscard]] std::string window_title(const store::Item& item);

struct StatusTexts {
  std::string status, file_size, downloaded, rate, time_left, resume;
};
[[nodiscard]] StatusTexts status_texts(const store::Item& item, const LiveState& live);

// The "Status" value alone.
[[nodiscard]] std::string status_text(const store::Item& item, const LiveState& live);

}  // namespace progress
