// Every shipped catalogue against the texts the sources look up now (the extractor runs on the
// source tree), and the committed list against the extractor's output.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "i18n/catalogue.h"
#include "i18n/catalogue_check.h"
#include "testing/shipped_languages.h"

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The list as the extractor writes it from the sources of this tree.
const std::string& extracted_list() {
  static const std::string list = [] {
    const fs::path out = fs::temp_directory_path() / ("zd_texts_" + std::to_string(::getpid()) + ".tsv");
    const std::string command = std::string(ZD_PYTHON) + " " + ZD_SOURCE_DIR "/i18n/tools/extract_texts.py --root " +
                                ZD_SOURCE_DIR + " --out " + out.string() + " 2>/dev/null";
    const int status = std::system(command.c_str());
    std::string text = status == 0 ? read_file(out) : std::string();
    fs::remove(out);
    return text;
  }();
  return list;
}

TEST(ShippedCatalogues, TheCommittedListIsTheExtractorsOutput) {
  ASSERT_FALSE(extracted_list().empty()) << "the extractor did not run";
  EXPECT_TRUE(read_file(ZD_SOURCE_DIR "/i18n/texts.tsv") == extracted_list())
      << "i18n/texts.tsv is out of date: run python3 i18n/tools/extract_texts.py --out i18n/texts.tsv";
}

TEST(ShippedCatalogues, EachHasEveryLookedUpTextAndNoOther) {
  const intl::TextList list = intl::read_text_list(extracted_list());
  ASSERT_GT(list.texts.size(), 500U);
  EXPECT_TRUE(list.messages.empty());
  for (const std::string& tag : fixture::shipped_catalogue_tags(ZD_SOURCE_DIR)) {
    SCOPED_TRACE(tag);
    const std::string text = read_file(fs::path(ZD_SOURCE_DIR) / "i18n" / "catalogues" / (tag + ".tsv"));
    auto built = intl::Catalogue::build({{tag, {}, text}}, {tag});
    EXPECT_TRUE(built.warnings.empty()) << built.warnings.front();
    const auto faults = intl::check_catalogue(text, built.catalogue->plural_form_count(2), list.texts);
    std::string shown;
    for (std::size_t i = 0; i < faults.size() && i < 25; ++i) shown += "  " + faults[i] + "\n";
    EXPECT_TRUE(faults.empty()) << tag << ".tsv: " << faults.size() << " faults (i18n/tools/check_catalogues.sh "
                                << tag << " lists them all):\n"
                                << shown;
  }
}

}  // namespace
