#pragma once
// The languages the program ships: the tags of the catalogues in a source tree's i18n/catalogues
// ("de", "pt-br"), sorted. For tests that go through every shipped language.
#include <filesystem>
#include <string>
#include <vector>

namespace fixture {

[[nodiscard]] std::vector<std::string> shipped_catalogue_tags(const std::filesystem::path& source_dir);

}  // namespace fixture
