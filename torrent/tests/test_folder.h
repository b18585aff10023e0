#pragma once
// A fresh temporary folder for one test, removed with its content at the end.

#include "testing/child_process.h"

#include <filesystem>

namespace torrent_test {

struct Folder {
  std::filesystem::path folder = fixture::make_temp_folder("torrent");
  ~Folder() { std::filesystem::remove_all(folder); }
  [[nodiscard]] const std::filesystem::path& path() const { return folder; }
};

}  // namespace torrent_test
