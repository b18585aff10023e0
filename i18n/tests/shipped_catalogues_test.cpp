// The extractor on a small tree of sources; the committed list against the extractor's output on
// the source tree, and every shipped catalogue against the committed list (which the test before
// holds to what the sources look up now).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "i18n/catalogue.h"
#include "i18n/catalogue_check.h"
#include "i18n/number_format.h"
#include "testing/shipped_languages.h"
#include "testing/temp_folder.h"

namespace intl {
void PrintTo(const ListedText& t, std::ostream* out) { *out << '"' << t.context << "|" << t.source << '"'; }
}  // namespace intl

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The list the extractor writes from the sources below `root`; empty when it fails.
std::string extract(const fs::path& root) {
  const fs::path out = fs::temp_directory_path() / ("zd_texts_" + std::to_string(::getpid()) + ".tsv");
  const std::string command = std::string(ZD_PYTHON) + " " + ZD_SOURCE_DIR "/i18n/tools/extract_texts.py --root " +
                              root.string() + " --out " + out.string() + " 2>/dev/null";
  const int status = std::system(command.c_str());
  std::string text = status == 0 ? read_file(out) : std::string();
  fs::remove(out);
  return text;
}

// The list as the extractor writes it from the sources of this tree.
const std::string& extracted_list() {
  static const std::string list = extract(ZD_SOURCE_DIR);
  return list;
}

void write_source(const fs::path& file, std::string_view text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// The extractor follows a text from where it is written to the lookup: through helpers that hand
// it on (in another folder when a header there declares them), tables, struct fields (also carried
// from the files that fill them), conditions, the error table's fill and plural pairs; a text that
// is never looked up stays out, and so does a test's.
TEST(ExtractTexts, FollowsEachRoadToALookup) {
  const fs::path root = fixture::make_temp_folder("extract-texts");
  write_source(root / "ui/caption.h", "std::string caption_of(std::string_view english);\n");
  write_source(root / "ui/caption.cpp",
               "std::string caption_of(std::string_view english) { return std::string(text::translate(english)); }\n");
  write_source(root / "win/page.cpp", R"(
namespace {
struct Row { int id; std::string_view label; };
constexpr Row kRows[] = {{1, "From a table"}, {2, "Its second row"}};
constexpr std::string_view kTabs[] = {"General", "Sounds"};
void local_label(int x, std::string_view english) { paint(i18n::tr(english)); }
std::string_view reason(int k) { return k == 0 ? "First reason" : "Second reason"; }
}
void page(bool busy, int n) {
  paint(caption_of("Through a helper"));
  local_label(1, "Through a local helper");
  for (const Row& r : kRows) paint(i18n::tr(r.label));
  for (const auto tab : kTabs) paint(i18n::tr(tab));
  paint(i18n::tr(busy ? "Busy" : "Idle"));
  paint(i18n::tr(reason(n)));
  paint(i18n::catalogue().translate_in_context(lang, "menu", "&Open"));
  paint(i18n::catalogue().translate_plural(lang, n, "{n} file", "{n} files"));
  log("Never looked up");
  fill("Not the error table's");
}
)");
  // The error table's sentences go through its fill, read in its folder only.
  write_source(root / "errors/internal/fill.h", "std::string fill(std::string_view english, const Values& values = {});\n");
  write_source(root / "errors/internal/fill.cpp",
               "std::string fill(std::string_view english, const Values& values) { return in_use()->fill(english, values); }\n");
  write_source(root / "errors/net_texts.cpp", R"(
std::string_view net_problem(int k) { return k == 0 ? "cannot connect" : "too slow"; }
std::string with_cause(std::string_view problem) { return fill(problem); }
std::string net_text(int k) { return with_cause(net_problem(k)); }
std::string disk_text(std::string_view e) { return fill("disk error: {error}", {{"error", e}}); }
)");
  // A text chosen where a download is added and carried in a struct to its log line.
  write_source(root / "app/add.h", R"(
struct AddRequest { int id = 0; std::string_view source = "by hand"; };
void add_item(AddRequest request);
void intake(int x, std::string_view source = "from the command line");
)");
  write_source(root / "app/add.cpp", R"(
void add_item(AddRequest request) { log(i18n::tr(request.source)); }
void intake(int x, std::string_view source) { add_item(AddRequest{.id = x, .source = x ? "from the browser" : source}); }
)");
  write_source(root / "app/clipboard/watch.cpp", "void watch() { intake(1, \"from the clipboard\"); }\n");
  // A file picker's filter named where the picker is asked for, translated where it opens.
  write_source(root / "app/actions/pickers.cpp", "void pick() { ask(picker_filter(\"Lists of files\", {\"txt\"})); }\n");
  write_source(root / "win/tests/page_test.cpp", "void t() { i18n::tr(\"A test's own text\"); }\n");
  const std::string list = extract(root);
  fs::remove_all(root);
  ASSERT_FALSE(list.empty()) << "the extractor did not run";
  const intl::TextList read = intl::read_text_list(list);
  std::vector<intl::ListedText> want{{"", "Busy"},         {"", "First reason"},     {"", "From a table"},
                                     {"", "General"},      {"", "Idle"},             {"", "Its second row"}, {"", "Lists of files"},
                                     {"", "Second reason"}, {"", "Sounds"},          {"", "Through a helper"},
                                     {"", "Through a local helper"}, {"", "by hand"}, {"", "cannot connect"}, {"", "disk error: {error}"},
                                     {"", "from the browser"}, {"", "from the clipboard"},
                                     {"", "from the command line"}, {"", "too slow"},
                                     {"@plural", "{n} file|{n} files"}, {"menu", "&Open"}};
  EXPECT_EQ(read.texts, want);
  EXPECT_TRUE(read.messages.empty());
}

TEST(ShippedCatalogues, TheCommittedListIsTheExtractorsOutput) {
  ASSERT_FALSE(extracted_list().empty()) << "the extractor did not run";
  EXPECT_TRUE(read_file(ZD_SOURCE_DIR "/i18n/texts.tsv") == extracted_list())
      << "i18n/texts.tsv is out of date: run python3 i18n/tools/extract_texts.py --out i18n/texts.tsv";
}

TEST(ShippedCatalogues, EachHasEveryLookedUpTextAndNoOther) {
  const intl::TextList list = intl::read_text_list(read_file(ZD_SOURCE_DIR "/i18n/texts.tsv"));
  ASSERT_GT(list.texts.size(), 500U);
  EXPECT_TRUE(list.messages.empty());
  for (const std::string& tag : fixture::shipped_catalogue_tags(ZD_SOURCE_DIR)) {
    SCOPED_TRACE(tag);
    const std::string text = read_file(fs::path(ZD_SOURCE_DIR) / "i18n" / "catalogues" / (tag + ".tsv"));
    auto built = intl::Catalogue::build({{tag, {}, text}}, {tag});
    EXPECT_TRUE(built.warnings.empty()) << built.warnings.front();
    const auto faults = intl::check_catalogue(text, built.catalogue->plural_forms(2), list.texts);
    std::string shown;
    for (std::size_t i = 0; i < faults.size() && i < 25; ++i) shown += "  " + faults[i] + "\n";
    EXPECT_TRUE(faults.empty()) << tag << ".tsv: " << faults.size() << " faults (i18n/tools/check_catalogues.sh "
                                << tag << " lists them all):\n"
                                << shown;
    // A key is named alike alone and in a combination: the menus show "Delete" beside
    // "Shift+Delete", and a translated verb there read as no key at all.
    for (const intl::ListedText& t : list.texts) {
      const std::size_t plus = t.source.rfind('+');
      if (t.context != "key" || t.source.find(' ') != std::string::npos || plus == std::string::npos) continue;
      const std::string last = t.source.substr(plus + 1);
      if (std::ranges::none_of(list.texts, [&](const intl::ListedText& o) { return o.context == "key" && o.source == last; }))
        continue;
      const std::string_view combined = built.catalogue->translate_in_context(2, "key", t.source);
      const std::string_view alone = built.catalogue->translate_in_context(2, "key", last);
      EXPECT_TRUE(combined.ends_with(alone)) << t.source << " reads " << combined << ", " << last << " alone " << alone;
    }
    // A language that writes its own digits writes the numbers of its sentences in them too.
    const intl::NumberFormat format = intl::number_format_for_locale({.tag = tag});
    if (intl::format_fixed(format, intl::DecimalValue{.digits = "1"}) != "1") {
      EXPECT_EQ(intl::latin_quantities(text), std::vector<std::string>{}) << tag << ".tsv";
    }
    if (built.catalogue->is_rtl(2)) EXPECT_EQ(intl::unisolated_file_endings(text), std::vector<std::string>{}) << tag << ".tsv";
  }
}

}  // namespace
