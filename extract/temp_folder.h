#pragma once
// The folder inside the destination that receives an archive's entries until the whole archive
// is out: ".vorq-extract-<pid>-<counter>". Removed with everything in it when dropped, unless it
// was moved into place.

#include <filesystem>

#include "core/unique_fd.h"
#include "extract/extract_error.h"

namespace extract {

class TempFolder {
 public:
  // Creates the destination (and its parents) and a fresh temporary folder in it; anything left
  // at that name by an earlier process is removed first. Io on failure. Blocking.
  [[nodiscard]] static Result<TempFolder> create(const std::filesystem::path& destination);

  TempFolder(TempFolder&&) noexcept = default;
  TempFolder& operator=(TempFolder&&) noexcept = default;
  ~TempFolder();

  [[nodiscard]] const std::filesystem::path& destination() const { return destination_; }
  [[nodiscard]] const std::filesystem::path& folder() const { return folder_; }
  // The folder, open for lookups below it (O_PATH).
  [[nodiscard]] int fd() const { return fd_.get(); }
  // The folder itself was renamed away: nothing is removed when this is dropped.
  void release() { folder_.clear(); }

 private:
  TempFolder(std::filesystem::path destination, std::filesystem::path folder, posix::UniqueFd fd);
  std::filesystem::path destination_;
  std::filesystem::path folder_;
  posix::UniqueFd fd_;
};

}  // namespace extract
