// Checks translation catalogues against the list of texts the program looks up.
//   zd_i18n_check <texts.tsv> <tag>.tsv ...
// Prints each fault as "<tag>: <fault>" and, per catalogue, its plural forms in the order its
// @plural rows write them; exits 1 when a catalogue has a fault, 2 when a file cannot be read.
#include <cstdio>
#include <filesystem>
#include <string>

#include "i18n/catalogue.h"
#include "i18n/catalogue_check.h"
#include "i18n/tools/read_file.h"

using i18n_tools::read_file;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <texts.tsv> <tag>.tsv ...\n", argv[0]);
    return 2;
  }
  std::string list_text;
  if (!read_file(argv[1], list_text)) {
    std::fprintf(stderr, "zd_i18n_check: cannot read %s\n", argv[1]);
    return 2;
  }
  const intl::TextList list = intl::read_text_list(list_text);
  for (const std::string& m : list.messages) std::fprintf(stderr, "%s: %s\n", argv[1], m.c_str());
  int status = 0;
  for (int i = 2; i < argc; ++i) {
    std::string text;
    if (!read_file(argv[i], text)) {
      std::fprintf(stderr, "zd_i18n_check: cannot read %s\n", argv[i]);
      return 2;
    }
    const std::string tag = std::filesystem::path(argv[i]).stem().string();
    auto built = intl::Catalogue::build({{tag, {}, text}}, {});
    for (const std::string& w : built.warnings) std::printf("%s: %s\n", tag.c_str(), w.c_str());
    const intl::Catalogue& catalogue = *built.catalogue;
    std::string forms;
    for (const intl::PluralCategory c : catalogue.plural_categories(2)) {
      forms += (forms.empty() ? "" : "|") + std::string(intl::to_string(c));
    }
    const auto faults = intl::check_catalogue(text, catalogue.plural_forms(2), list.texts);
    for (const std::string& f : faults) std::printf("%s: %s\n", tag.c_str(), f.c_str());
    std::printf("%s: %zu texts listed, %zu faults; plural forms %s\n", tag.c_str(), list.texts.size(), faults.size(),
                forms.c_str());
    if (!faults.empty()) status = 1;
  }
  return status;
}
