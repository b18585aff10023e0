/*
 * Sorts dropped texts and paths into two lists each and removes repeated links, keeping input
 * order throughout.
 */
#include "store/drop_sorting.h"
#include "core/ascii.h"

#include <array>
#include <unordered_set>

#include "core/url.h"
#include "engine/sites/response_inspect.h"
#include "store/internal/unicode.h"

namespace drop {
namespace {

constexpr std::array<std::string_view, 5> kListExtensions = {"html", "htm", "txt", "vu2", "csv"};

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n\f\v");
  // Blank text has to leave here, since `substr` would throw on npos.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n\f\v") - first + 1);
}

}  // namespace

SortedTexts sort_dropped_texts(const std::vector<std::string>& texts) {
  SortedTexts out;
  for (const std::string& text : texts) {
    auto address = url::Url::parse(trimmed(text));
    if (address && download::is_supported_address(*address)) {
      // Only the test uses the trimmed text; the original is stored.
      out.addresses.push_back(text);
    } else {
      out.others.push_back(text);
    }
  }
  return out;
}

SortedPaths sort_dropped_paths(const std::vector<std::filesystem::path>& paths) {
  SortedPaths out;
  for (const auto& path : paths) {
    // With an error code, a path that cannot be examined counts as no file and goes to `others`
    // instead of throwing.
    std::error_code ec;
    const bool file = std::filesystem::is_regular_file(path, ec);
    std::string extension = path.extension().string();
    // Drops the leading dot, so "Links.HTML" is compared as "html".
    if (!extension.empty()) extension.erase(0, 1);
    extension = ascii::lower(extension);
    bool listed = false;
    for (std::string_view e : kListExtensions) listed = listed || e == extension;
    (file && listed ? out.link_lists : out.others).push_back(path);
  }
  return out;
}

}  // namespace drop

namespace transfer {

std::vector<std::string> unique_links(const std::vector<std::string>& links) {
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
  for (const std::string& link : links) {
    // `second` is false for a text already seen, so the first occurrence keeps its place.
    if (seen.insert(link).second) out.push_back(link);
  }
  return out;
}

}  // namespace transfer
