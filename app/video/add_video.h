#pragma once
// Adding what the video window asked for: one video under its file name in the chosen folder, or
// the ticked entries of a playlist, each named from its title with the preset's extension under a
// name free in the folder and among the list's downloads. Started at once or kept for later. UI
// thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "ipc/launch_request.h"
#include "tools/playlist/listing.h"

namespace app {

struct App;

struct VideoAddRequest {
  std::string page{};
  std::filesystem::path folder{};
  std::string file_name{};
  std::string selector{};
  settings::Subs subs{};
  std::optional<std::uint64_t> size{};  // the chosen format's size, exact or estimated, when known
  ipc::LaunchRequest hand_off{};
  bool start_now = true;
};
// The new download's id, or none when the page address does not parse.
std::optional<std::uint64_t> add_video(App& app, const VideoAddRequest& request);

struct PlaylistAddRequest {
  std::filesystem::path folder{};
  std::vector<playlist::PlaylistEntry> entries{};  // the ticked ones, in list order
  std::string extension{};
  std::string selector{};
  settings::Subs subs{};
  ipc::LaunchRequest hand_off{};
  bool start_now = true;
};
// The new ids in list order; the first becomes the only selected download.
std::vector<std::uint64_t> add_playlist(App& app, const PlaylistAddRequest& request);

}  // namespace app
