#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it: the shared
// test folder with the engine tests' shorthands.

#include "testing/temp_folder.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace engine_test {

class TempDir {
 public:
  [[nodiscard]] const std::filesystem::path& path() const { return folder_.path(); }
  [[nodiscard]] std::filesystem::path operator/(std::string_view name) const { return path() / name; }

  // Writes `bytes` to folder/name and returns the path.
  std::filesystem::path write(std::string_view name, std::string_view bytes) const {
    const auto p = path() / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }

 private:
  fixture::TempFolder folder_{"zd-engine"};
};

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace engine_test
