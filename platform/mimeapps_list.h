#pragma once
// The user's MIME associations (freedesktop mimeapps.list): forgetting one program's associations
// while every other line stays.

#include <filesystem>
#include <string_view>
#include <vector>

namespace platform {

// The files the desktop reads the user's associations from: $XDG_CONFIG_HOME/mimeapps.list (where
// xdg-mime writes) and the older $XDG_DATA_HOME/applications/mimeapps.list.
[[nodiscard]] std::vector<std::filesystem::path> user_mimeapps_lists();

// Takes `desktop_id` out of every association list of the file: a key whose list named only it
// goes, as does a group left empty, and a file left without any key is deleted. Other programs'
// entries, and the file's comments, stay. A missing or unreadable file is left alone.
void forget_desktop_id(const std::filesystem::path& mimeapps, std::string_view desktop_id);

}  // namespace platform
