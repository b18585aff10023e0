#pragma once
// The commands that fetch media through yt-dlp and gallery-dl instead of the download engine:
// `video-info`, `video-get`, `gallery-get`, `playlist-info` and `playlist-get`. They never touch
// the running app or the download list.

#include "cli/command.h"
#include "cli/command_result.h"
#include "cli/download_commands.h"
#include "tools/video/video_job.h"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace cli {

asio::awaitable<CommandResult> video_info(const VideoInfo& command, bool json, CommandContext& context);
asio::awaitable<CommandResult> video_get(const VideoGet& command, bool json, CommandContext& context);
asio::awaitable<CommandResult> gallery_get(const GalleryGet& command, bool json, CommandContext& context);
asio::awaitable<CommandResult> playlist_info(const PlaylistInfo& command, bool json, CommandContext& context);
asio::awaitable<CommandResult> playlist_get(const PlaylistGet& command, bool json, CommandContext& context);

// "--subs en, fr" with the two flags: codes in order, "none" dropped, "all" in any case as "all".
[[nodiscard]] video::Subs parse_subs(std::string_view text, bool automatic, bool embed);
// The folder joined with a free name: no entry of the folder has the stem, with any extension or
// none, in any letter case.
[[nodiscard]] std::filesystem::path free_video_path(const std::filesystem::path& folder, std::string_view name);
// The item range of a playlist command: from item max(from, 1), `count` items (0 counts as 1),
// the last item number saturating instead of wrapping.
struct ItemRange {
  std::uint64_t first = 1;
  std::optional<std::uint64_t> last{};
  bool operator==(const ItemRange&) const = default;
};
[[nodiscard]] ItemRange playlist_range(std::uint64_t from, std::optional<std::uint64_t> count);

}  // namespace cli
