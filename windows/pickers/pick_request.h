#pragma once
// What a file or folder picker is asked for, and what it answers. Titles and filter names come
// translated from the window that asks.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace winui {

enum class PickKind : std::uint8_t {
  Folder,        // a folder; the start folder is used only when it exists as a folder
  MoveToFolder,  // a folder for "Move to"; VORQ_TEST_MOVE_TO, when set, answers without a dialog
  OpenFile,      // an existing file (torrent, theme, list to import, sound, any file)
  SaveFile,      // a file name to write, with a proposed name
};

struct FileFilter {
  std::string name;                     // "Torrent files"
  std::vector<std::string> extensions;  // without the dot; empty: all files
  bool operator==(const FileFilter&) const = default;
};

struct PickRequest {
  PickKind kind = PickKind::OpenFile;
  std::string title{};
  std::optional<std::filesystem::path> start_folder{};
  std::string proposed_name{};  // SaveFile only
  std::vector<FileFilter> filters{};
};

// The chosen path, or nothing when the picker was closed without a choice (or none could be shown).
using PickAnswer = std::optional<std::filesystem::path>;

}  // namespace winui
