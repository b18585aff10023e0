#pragma once
// A playlist page in the video window: its entries as yt-dlp lists them (50 at a time when the
// page does not say how many it has, else to the end), their check marks, how far the listing got,
// its error or note, and the one quality preset for all of them. UI thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/playlist/listing.h"
#include "tools/process/tool_commands.h"

namespace videodlg {

inline constexpr std::uint64_t kPageEntries = 50;
inline constexpr std::size_t kAskFromChosen = 501;  // more chosen entries than this ask first

struct PlaylistPart {
  std::optional<std::uint64_t> total;
  std::filesystem::path program;
  std::string address;
  proc::PageRequest details{};
  std::string title;
  std::vector<playlist::PlaylistEntry> entries;
  std::vector<bool> checked;
  std::optional<std::string> message;
  std::optional<std::string> confirm_text;
  bool confirm_now = true;
  std::string extension = "mp4";
  std::optional<playlist::ListingHandle> listing;
  std::size_t taken = 0;
  std::size_t chosen = 0;
  std::size_t preset = 3;  // "Up to 1080p"
  bool one_page = true;
  bool more = false;
  bool capped = false;
  std::optional<std::size_t> selected;  // the entries table's selected row
};

[[nodiscard]] PlaylistPart new_playlist_part(std::optional<std::uint64_t> total, std::filesystem::path program,
                                             std::string address, proc::PageRequest details, std::string title);
// Starts listing items first to first + 49 (one page at a time) or first to the end.
void load_entries_page(PlaylistPart& part, std::uint64_t first);
// Takes what the running listing found since the last call; true while it still runs.
bool poll_listing(PlaylistPart& part);
// Stops the running listing; what it found stays.
void stop_listing(PlaylistPart& part);
// Flips the check mark of an available entry.
void toggle_entry(PlaylistPart& part, std::size_t index);
// Checks every available entry, or none.
void check_all(PlaylistPart& part, bool on);

}  // namespace videodlg
