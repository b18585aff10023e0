#pragma once
// A whole file's bytes, for the build and check tools of the catalogues.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace i18n_tools {

inline bool read_file(const std::filesystem::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

}  // namespace i18n_tools
