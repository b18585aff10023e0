#pragma once
// A small file system of its own (tmpfs, `size=`) mounted on a fresh folder for as long as it lives,
// for tests of a disk that fills up. Mounting needs the right to (root, as the tests run in their
// container); where it is refused, mounted() is false and the test skips.

#include <sys/mount.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "testing/temp_folder.h"

namespace fixture {

class SmallDisk {
 public:
  explicit SmallDisk(std::uint64_t bytes) : mounted_(mount_size(bytes, 0)) {}
  ~SmallDisk() {
    if (mounted_) ::umount2(folder_.path().c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  [[nodiscard]] bool mounted() const { return mounted_; }
  [[nodiscard]] const std::filesystem::path& path() const { return folder_.path(); }
  // More room, the files kept.
  bool grow(std::uint64_t bytes) { return mounted_ && mount_size(bytes, MS_REMOUNT); }

 private:
  bool mount_size(std::uint64_t bytes, unsigned long flags) {
    const std::string size = "size=" + std::to_string(bytes);
    return ::mount("tmpfs", folder_.path().c_str(), "tmpfs", flags | MS_NOSUID | MS_NODEV, size.c_str()) == 0;
  }

  TempFolder folder_{"zd-small-disk"};
  bool mounted_ = false;
};

}  // namespace fixture
