#pragma once
// Scratch space for tool runs and checks that no other local user may read: a folder of ours in
// $XDG_RUNTIME_DIR (else the system's temporary folder), 0700, and inside it fresh folders and
// files made with O_EXCL|O_NOFOLLOW, files 0600.

#include "core/io_error.h"

#include <expected>
#include <filesystem>
#include <string_view>
#include <utility>

namespace tools_temp {

// A new empty 0700 folder "<prefix>-XXXXXX"; removed with all its content when the value goes.
class ScratchFolder {
 public:
  static std::expected<ScratchFolder, IoError> create(std::string_view prefix);
  ScratchFolder(ScratchFolder&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  ScratchFolder& operator=(ScratchFolder&&) = delete;
  ~ScratchFolder();
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  // Keeps the folder: its content's owner removes it.
  std::filesystem::path release() { return std::exchange(path_, {}); }

 private:
  explicit ScratchFolder(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

// Writes a new file (it must not exist), mode 0600, never through a link.
std::expected<void, IoError> write_new_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace tools_temp
