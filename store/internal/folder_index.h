#pragma once
// The names in the folders that many downloads of the list share, each folder read once: whether a
// download can have a file of its own in place is then known without a look at the disk for each.

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>

namespace store::detail {

class FolderIndex {
 public:
  // Reads each folder that at least `min_uses` of `files` are in; the others are left unread.
  FolderIndex(std::span<const std::filesystem::path* const> files, std::size_t min_uses);

  // Whether the folder of `file` may hold an entry named the file's name followed by one of
  // `suffixes` ("" for the name itself): false only for a folder that was read (or is not there)
  // and holds none of them.
  [[nodiscard]] bool may_hold(const std::filesystem::path& file, std::span<const std::string_view> suffixes) const;

 private:
  // The names of each folder read; none for a folder that could not be read.
  std::map<std::string, std::optional<std::unordered_set<std::string>>, std::less<>> folders_;
  mutable std::string name_;
};

}  // namespace store::detail
