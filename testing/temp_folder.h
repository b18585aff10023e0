#pragma once
// Fresh temporary folders for tests: made one way, and removed with everything in them by the
// `TempFolder` that owns one.

#include <filesystem>
#include <string>

namespace fixture {

// Readable by all, so servers that drop their rights can read what a test puts there.
inline constexpr std::filesystem::perms kSharedFolder = std::filesystem::perms(0755);
// For folders that stand in for a private home or hold a key.
inline constexpr std::filesystem::perms kPrivateFolder = std::filesystem::perms::owner_all;

// A fresh folder "<temp>/<name>-XXXXXX" with `mode`; the caller removes it. Throws
// std::system_error when it can't be made.
[[nodiscard]] std::filesystem::path make_temp_folder(const std::string& name,
                                                     std::filesystem::perms mode = kSharedFolder);

// A folder made by make_temp_folder, removed with all it holds when this ends. Declare it before
// anything that writes into the folder (a server, a child process) so it is removed after that stops.
class TempFolder {
 public:
  explicit TempFolder(const std::string& name, std::filesystem::perms mode = kSharedFolder);
  TempFolder(TempFolder&& other) noexcept;
  // Removes the folder held so far and takes `other`'s.
  TempFolder& operator=(TempFolder&& other) noexcept;
  ~TempFolder();

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  void remove() noexcept;

  std::filesystem::path path_;
};

}  // namespace fixture
