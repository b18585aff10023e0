#pragma once
// The entries of a playlist as yt-dlp lists them flat, one JSON line per entry: a reader thread
// adds each entry as it arrives, so callers can show entries while the listing runs. A listing
// keeps at most 20,000 entries, read from lines of at most 256 KiB (a longer one is skipped) and
// 64 MiB together, and stops there (`limit_reached`); releasing the last handle stops it.

#include "tools/process/tool_commands.h"
#include "tools/process/tool_error.h"
#include "tools/video/job_status.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace playlist {

inline constexpr std::size_t kMaxEntries = 20000;

struct PlaylistEntry {
  std::optional<double> duration;  // finite and not negative
  std::string address;             // http:// or https://
  std::string title;
  std::uint64_t index = 0;
  bool unavailable = false;  // private, deleted, needs a login...
  bool operator==(const PlaylistEntry&) const = default;
};

struct ListingStatus {
  std::optional<std::uint64_t> count;
  std::optional<std::string> title;
  std::optional<std::string> error;
  std::size_t seen = 0;
  bool done = false;
  bool limit_reached = false;
};

struct ListingState;

class ListingHandle {
 public:
  ListingHandle(std::shared_ptr<ListingState> state, std::shared_ptr<video::ProcessSlot> slot);
  ~ListingHandle();
  ListingHandle(ListingHandle&&) noexcept = default;
  ListingHandle& operator=(ListingHandle&&) noexcept = default;
  ListingHandle(const ListingHandle&) = delete;
  ListingHandle& operator=(const ListingHandle&) = delete;

  [[nodiscard]] std::vector<PlaylistEntry> entries_since(std::size_t position) const;
  [[nodiscard]] ListingStatus status() const;
  // Kills yt-dlp if it still runs and marks the listing done.
  void stop();

 private:
  std::shared_ptr<ListingState> state_;
  std::shared_ptr<video::ProcessSlot> slot_;
};

// The range yt-dlp is asked for: "first:last" (last at least first), or "first:" to the end; a
// first item of 0 is 1.
[[nodiscard]] std::string range_text(std::uint64_t first, std::optional<std::uint64_t> last);
// One output line: the entry, and the list's size and title when the line carries them.
struct ListedLine {
  PlaylistEntry entry;
  std::optional<std::uint64_t> count;
  std::optional<std::string> playlist_title;
};
// Nothing for a line that is no readable entry with a web address. `running` is the item number
// the entry takes unless it carries its own; the caller adds 1 once the entry is kept. `page` is
// the listed address: an entry whose page is that one (the videos embedded in a plain web page)
// is downloaded from its own media address, or every entry would fetch the page's first video.
[[nodiscard]] std::optional<ListedLine> entry_from_line(std::string_view line, std::uint64_t& running,
                                                        std::string_view page = {});

[[nodiscard]] std::expected<ListingHandle, proc::ToolError> list_entries(const std::filesystem::path& ytdlp,
                                                                         const std::string& address,
                                                                         const proc::PageRequest& request,
                                                                         std::uint64_t first,
                                                                         std::optional<std::uint64_t> last);

}  // namespace playlist
