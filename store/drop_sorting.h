#pragma once
// Sorting what the user drops on the window, and keeping each address of a link list once.

#include <filesystem>
#include <string>
#include <vector>

namespace drop {

struct SortedTexts {
  std::vector<std::string> addresses;  // as dropped, untrimmed
  std::vector<std::string> others;
};
// An address is a text that, trimmed, parses as an absolute address of a scheme the engine
// downloads. Input order is kept in both lists.
[[nodiscard]] SortedTexts sort_dropped_texts(const std::vector<std::string>& texts);

struct SortedPaths {
  std::vector<std::filesystem::path> link_lists;  // existing files: html, htm, txt, vu2, csv
  std::vector<std::filesystem::path> others;
};
// Looks at the file system (blocking).
[[nodiscard]] SortedPaths sort_dropped_paths(const std::vector<std::filesystem::path>& paths);

}  // namespace drop

namespace transfer {

// The links with every later repeat of an exact text removed.
[[nodiscard]] std::vector<std::string> unique_links(const std::vector<std::string>& links);

}  // namespace transfer
