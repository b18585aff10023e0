/*
 * Collects the stem of each .tsv file, so pt-br.tsv gives "pt-br"; a missing catalogues folder
 * throws from directory_iterator.
 */
#include "testing/shipped_languages.h"

#include <algorithm>

namespace fixture {

std::vector<std::string> shipped_catalogue_tags(const std::filesystem::path& source_dir) {
  std::vector<std::string> tags;
  for (const auto& entry : std::filesystem::directory_iterator(source_dir / "i18n" / "catalogues")) {
    if (entry.path().extension() == ".tsv") tags.push_back(entry.path().stem().string());
  }
  // Directory iteration has no defined order, so sorting keeps results repeatable.
  std::sort(tags.begin(), tags.end());
  return tags;
}

}  // namespace fixture
