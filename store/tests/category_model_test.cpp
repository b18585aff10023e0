// The category model: types text, file-name matching, names, folders, lookups and the log cap.
#include <gtest/gtest.h>

#include "store/category_model.h"

#include "texts/ui_language.h"
#include "store/view.h"
#include "store/tests/store_test_env.h"

namespace {

using settings::BuiltinCategory;
using settings::Category;
using settings::CustomCategoryId;
using B = BuiltinCategory;

// Every test starts and ends with empty process-wide lists.
class CategoryModel : public ::testing::Test {
 protected:
  void SetUp() override { clear(); }
  void TearDown() override { clear(); }
  // Both setters replace the whole list, so an empty one drops every custom category and undoes
  // every rename, types edit and deletion of a built-in one.
  static void clear() {
    model::set_custom_categories({});
    model::set_builtin_edits({});
  }
};

}  // namespace

TEST_F(CategoryModel, ParseTypes) {
  // Comma, semicolon and blank all separate entries. A leading "*." or "." is dropped and letters
  // are lowered, so "*.MP3" gives "mp3", while a lone "*" stays as the pattern for everything.
  EXPECT_EQ(model::parse_types("*.MP3, .flac;ogg *"), (std::vector<std::string>{"mp3", "flac", "ogg", "*"}));
  // Only the leading "*." goes, which leaves the second star as the whole entry.
  EXPECT_EQ(model::parse_types("*.*"), (std::vector<std::string>{"*"}));
  // The no-break space and the ideographic space separate entries just as tab and newline do, so a
  // list pasted from formatted text still splits.
  EXPECT_EQ(model::parse_types("a\u00A0b\u3000c\td\ne"), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  // Lowering touches ASCII letters only: "ÄBC" becomes "Äbc". Both dots of "..x" go, and the
  // separators standing alone add no empty entries.
  EXPECT_EQ(model::parse_types("ÄBC ..x , ;"), (std::vector<std::string>{"Äbc", "x"}));
  // An entry with nothing left after its prefix is dropped; an empty one kept here could match
  // names without an extension.
  EXPECT_TRUE(model::parse_types(" *. , . ").empty());
}

TEST_F(CategoryModel, CategoryForFile) {
  struct Case {
    const char* file;
    Category want;
  };
  // The text after the last dot decides, in any letter case: "archive.part1.RAR" is looked up as
  // "rar". "r07" and "r12" match the shipped patterns R0* and R1*, but "r2" matches neither and
  // falls to General, as do names with no dot or with nothing after it.
  const Case builtin[] = {
      {"archive.part1.RAR", B::compressed}, {"setup.EXE", B::programs}, {"movie.ts", B::video},
      {"README", B::general},               {"ends.with.", B::general}, {"file.r07", B::compressed},
      {"file.r12", B::compressed},          {"file.r2", B::general},    {"x.torrent", B::general},
      {"song.m4a", B::music},               {"paper.PDF", B::documents}};
  for (const Case& c : builtin) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(model::category_for_file(c.file), c.want);
  }

  // Each edit holds the category, its new name, its new types and whether it is deleted; nullopt
  // keeps the shipped value. Torrents gains a type here and so starts to match, while Video is
  // deleted, so its files fall back to General.
  model::set_builtin_edits({{B::torrents, std::nullopt, "torrent", false}, {B::video, std::nullopt, std::nullopt, true}});
  EXPECT_EQ(model::category_for_file("x.torrent"), Category{B::torrents});
  EXPECT_EQ(model::category_for_file("a.mkv"), Category{B::general});
  const auto list = model::category_list();
  EXPECT_EQ(std::find(list.begin(), list.end(), Category{B::video}), list.end());

  // Custom categories are asked before the built-in ones, so "a.mp3" goes to this one and not to
  // Music.
  model::set_custom_categories({{4, "Mine", "*.mp3", std::nullopt}});
  EXPECT_EQ(model::category_for_file("a.mp3"), Category{CustomCategoryId{4}});
  // The "*" pattern takes even the empty extension of "trailing.", but a name with no dot has no
  // extension to match and stays in General.
  model::set_custom_categories({{5, "All", "*", std::nullopt}});
  EXPECT_EQ(model::category_for_file("a.zip"), Category{CustomCategoryId{5}});
  EXPECT_EQ(model::category_for_file("trailing."), Category{CustomCategoryId{5}});
  EXPECT_EQ(model::category_for_file("nodot"), Category{B::general});
}

TEST_F(CategoryModel, TypeMatches) {
  // Parsed, this list is "r0*", "zip", "Äx" and "tar*". A trailing star matches any rest, also an
  // empty one, so "r0" and "tar" match; an entry without a star must match whole, so "zipx" does
  // not. Case folding stops at ASCII, which is why "ä" does not find "Ä".
  model::set_custom_categories({{6, "Mixed", "R0* zip \u00C4X *.Tar*", std::nullopt}});
  const Category mixed = CustomCategoryId{6};
  struct Case {
    const char* extension;
    bool want;
  };
  const Case cases[] = {
      {"r00", true},  {"r01", true}, {"r0", true},      {"rar", false}, {"zip", true},
      {"zipx", false}, {"", false},   {"\u00C4x", true}, {"\u00E4x", false}, {"tar.gz", true},
      {"tar", true},  {"targz", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension);
    EXPECT_EQ(model::category_type_matches(c.extension, mixed), c.want);
  }
  // The built-in lists as shipped; a category without types matches nothing.
  EXPECT_TRUE(model::category_type_matches("r07", B::compressed));
  EXPECT_FALSE(model::category_type_matches("zip", B::general));
}

// In another language the built-in names and the fixed descriptions of General and Torrents are
// translated; a name the user gave, a custom category and a types list are shown as written.
TEST_F(CategoryModel, BuiltinTitlesAndFixedDescriptionsAreTranslated) {
  // The language is process-wide and the fixture does not reset it, so the destructor puts English
  // back however the test ends. Other tests here compare against English titles.
  struct Pseudo {
    Pseudo() { i18n::set_language(intl::kPseudo); }
    ~Pseudo() { i18n::set_language(intl::kEnglish); }
  } const pseudo;
  const auto tr = [](std::string_view english) { return intl::Catalogue::pseudo_text(english); };
  const std::string general = "The file types that are not listed in any other category";
  const std::string torrents = "Torrent downloads (magnet links and .torrent files)";
  for (const B b : {B::general, B::compressed, B::documents, B::music, B::programs, B::video, B::torrents}) {
    // The unedited round must clear the edits itself, because the round before it left the
    // previous category renamed.
    for (const bool edited : {false, true}) {
      SCOPED_TRACE(std::string(model::english_name(b)) + (edited ? ", renamed" : ""));
      if (edited) model::set_builtin_edits({{b, "Mine", "aa bb", false}});
      else model::set_builtin_edits({});
      // The built-in title ignores a rename; only the category title takes the user's name, and
      // that name is not translated.
      EXPECT_EQ(model::builtin_title(b), tr(model::english_name(b)));
      EXPECT_EQ(model::category_title(b), edited ? std::string("Mine") : tr(model::english_name(b)));
      const std::string types = model::join_types(model::category_types(b));
      // General and Torrents keep their fixed sentence even in the round that gives them the types
      // "aa bb". The others show their current types, which are not translated.
      EXPECT_EQ(model::category_description(b), b == B::general ? tr(general) : b == B::torrents ? tr(torrents) : types);
    }
  }
  // Named like a built-in category on purpose: the title must stay "Compressed" because
  // translation goes by the kind of category, not by the text of its name.
  model::set_custom_categories({{7, "Compressed", "zip", "/elsewhere"}});
  EXPECT_EQ(model::builtin_title(CustomCategoryId{7}), "");
  EXPECT_EQ(model::category_title(CustomCategoryId{7}), "Compressed");
  EXPECT_EQ(model::category_description(CustomCategoryId{7}), "ZIP");
}

TEST_F(CategoryModel, NamesTitlesAndDescriptions) {
  model::set_custom_categories({{7, "My Stuff", "a b", "/elsewhere"}});
  model::set_builtin_edits({{B::music, "Songs", "mp3 ogg", false}});
  EXPECT_EQ(model::category_name(CustomCategoryId{7}), "My Stuff");
  // An id that no custom category has gives a placeholder name, so an item whose category was
  // removed can still be shown.
  EXPECT_EQ(model::category_name(CustomCategoryId{8}), "?");
  EXPECT_EQ(model::category_name(B::music), "Songs");
  EXPECT_EQ(model::category_title(B::music), "Songs");
  EXPECT_EQ(model::category_title(B::video), "Video");
  EXPECT_EQ(model::builtin_title(CustomCategoryId{7}), "");
  EXPECT_EQ(model::category_description(B::music), "MP3 OGG");
  EXPECT_EQ(model::category_description(B::general), "The file types that are not listed in any other category");
  EXPECT_EQ(model::category_description(B::torrents), "Torrent downloads (magnet links and .torrent files)");
  EXPECT_EQ(model::default_types_text(B::compressed), "ZIP RAR R0* R1* ARJ GZ SIT SITX SEA ACE BZ2 7Z");
  EXPECT_EQ(model::default_types(B::video).size(), 18u);
  EXPECT_EQ(model::default_types(B::music).size(), 10u);
  EXPECT_FALSE(model::is_deleted(CustomCategoryId{7}));
  // General comes first and custom categories come after the built-in ones: seven built-in plus
  // one custom make eight.
  EXPECT_EQ(model::all_categories().front(), Category{B::general});
  EXPECT_EQ(model::all_categories().back(), Category{CustomCategoryId{7}});
  EXPECT_EQ(model::all_categories().size(), 8u);
}

TEST_F(CategoryModel, Folders) {
  const std::filesystem::path base = "/home/u/Downloads";
  model::set_custom_categories({{1, "My Stuff", "", std::nullopt}, {2, "Bad/Name:", "", std::nullopt},
                                {3, "Away", "", "/mnt/away"}});
  EXPECT_EQ(model::category_folder(B::general, base), base);
  EXPECT_EQ(model::category_folder(B::music, base), base / "Music");
  EXPECT_EQ(model::category_folder(CustomCategoryId{1}, base), base / "My Stuff");
  EXPECT_EQ(model::category_folder(CustomCategoryId{9}, base), base);
  // A slash left in the name would put the folder one level deeper, in base/"Bad", and the parent
  // would no longer be the base folder.
  EXPECT_EQ(model::category_folder(CustomCategoryId{2}, base).parent_path(), base);
  EXPECT_EQ(model::category_folder(CustomCategoryId{2}, base).filename().string().find('/'), std::string::npos);
  // The target folder honours the category's own folder, which here lies outside the base.
  EXPECT_EQ(model::category_target_folder(CustomCategoryId{3}, base), "/mnt/away");
  // The folder text is trimmed, and a relative one such as "films" starts at the home folder, not
  // at the base. The later "music" entry does not override "Music", and Documents, with no entry,
  // keeps its default place.
  const std::vector<settings::CategoryFolder> dirs = {{"Music", "  /data/music "}, {"Video", "films"}, {"music", "/no"}};
  EXPECT_EQ(model::category_folder_with_edits(B::music, base, dirs), "/data/music");
  EXPECT_EQ(model::category_folder_with_edits(B::video, base, dirs), std::filesystem::path(std::getenv("HOME")) / "films");
  EXPECT_EQ(model::category_folder_with_edits(B::documents, base, dirs), base / "Documents");
  model::set_builtin_edits({{B::music, "Songs", std::nullopt, false}});
  EXPECT_EQ(model::category_folder(B::music, base), base / "Music");  // renamed keeps its folder
}

TEST_F(CategoryModel, Lookups) {
  model::set_custom_categories({{3, "Books", "epub", std::nullopt}});
  model::set_builtin_edits({{B::music, "Lieder", std::nullopt, false}, {B::programs, std::nullopt, std::nullopt, true}});
  // This lookup wants the exact case and the built-in English name: the rename "Lieder" is not
  // found though "Music" still is, and the deleted Programs gives nothing.
  EXPECT_EQ(model::category_from_name("General"), Category{B::general});
  EXPECT_EQ(model::category_from_name("general"), std::nullopt);
  EXPECT_EQ(model::category_from_name("Music"), Category{B::music});
  EXPECT_EQ(model::category_from_name("Lieder"), std::nullopt);
  EXPECT_EQ(model::category_from_name("Programs"), std::nullopt);
  EXPECT_EQ(model::category_from_name("Books"), Category{CustomCategoryId{3}});
  const auto all = model::all_categories();
  // This lookup works the other way: it ignores case, searches only the list passed in, and finds
  // a renamed category by its new name.
  EXPECT_EQ(model::find_category(all, "general"), Category{B::general});
  EXPECT_EQ(model::find_category(all, "lieder"), Category{B::music});
  EXPECT_EQ(model::find_category(all, "BOOKS"), Category{CustomCategoryId{3}});
  EXPECT_EQ(model::find_category(all, "nothing"), std::nullopt);
  // Each pair holds the fixed name first and the shown name second. For a renamed built-in
  // category they differ; for a custom one they are the same.
  const auto entries = model::category_entries({B::music, CustomCategoryId{3}});
  EXPECT_EQ(entries, (std::vector<std::pair<std::string, std::string>>{{"Music", "Lieder"}, {"Books", "Books"}}));
}

TEST_F(CategoryModel, LogListKeepsTheNewestFifty) {
  std::vector<store::LogEntry> log;
  // These fill the log exactly to its cap with "entry 0" to "entry 49", so the next push must drop
  // one, and it has to be the oldest, at the front.
  for (int i = 0; i < 50; ++i) model::push_history(log, i, "entry " + std::to_string(i));
  ASSERT_EQ(log.size(), 50u);
  model::push_history(log, 50, "newest");
  ASSERT_EQ(log.size(), 50u);
  EXPECT_EQ(log.front().text, "entry 1");
  EXPECT_EQ(log.back().text, "newest");
}

TEST_F(CategoryModel, ViewSelectionAndRestore) {
  using Kind = settings::View::Kind;
  store::Item done = zdtest::sample_item(1);
  done.status = store::DownloadStatus::complete;
  store::Item open = zdtest::sample_item(2);
  // No custom category with this id is set; the view compares the item's category value alone, so
  // the item is still selected by it.
  open.category = CustomCategoryId{9};
  const std::vector<store::Queue> queues = {store::Queue{.name = "q", .files_at_once = 1, .items = {2}, .sync = false, .schedule = {}}};
  struct Case {
    settings::View view;
    bool done, open;
  };
  // A category narrows a finished or unfinished view: the complete item fails the finished view of
  // category 9 because its own category is another. The last field of a view is a queue index;
  // queue 0 holds item 2 only, and index 5, past the end, selects nothing.
  const Case cases[] = {
      {{Kind::all, std::nullopt, 0}, true, true},
      {{Kind::cat, Category{B::compressed}, 0}, true, false},
      {{Kind::unfinished, std::nullopt, 0}, false, true},
      {{Kind::finished, std::nullopt, 0}, true, false},
      {{Kind::finished, Category{CustomCategoryId{9}}, 0}, false, false},
      {{Kind::unfinished, Category{CustomCategoryId{9}}, 0}, false, true},
      {{Kind::queue, std::nullopt, 0}, false, true},
      {{Kind::queue, std::nullopt, 5}, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(store::view_selects(c.view, done, queues), c.done);
    EXPECT_EQ(store::view_selects(c.view, open, queues), c.open);
  }
  model::set_builtin_edits({{B::video, std::nullopt, std::nullopt, true}});
  model::set_custom_categories({{4, "Kept", "", std::nullopt}});
  const settings::View all{};
  struct Restore {
    std::optional<settings::View> stored;
    settings::View want;
  };
  // A stored view is kept only if what it points to still exists. With two queues index 1 is kept
  // and index 5 falls back to the default view, as do the unknown custom category 9 and the
  // deleted Video, while custom category 4 and General are kept.
  const Restore restores[] = {
      {std::nullopt, all},
      {settings::View{Kind::queue, std::nullopt, 5}, all},
      {settings::View{Kind::queue, std::nullopt, 1}, settings::View{Kind::queue, std::nullopt, 1}},
      {settings::View{Kind::finished, Category{CustomCategoryId{9}}, 0}, all},
      {settings::View{Kind::finished, Category{CustomCategoryId{4}}, 0}, settings::View{Kind::finished, Category{CustomCategoryId{4}}, 0}},
      {settings::View{Kind::cat, Category{B::video}, 0}, all},
      {settings::View{Kind::cat, Category{B::general}, 0}, settings::View{Kind::cat, Category{B::general}, 0}},
      {settings::View{Kind::unfinished, std::nullopt, 0}, settings::View{Kind::unfinished, std::nullopt, 0}},
  };
  for (const Restore& r : restores) EXPECT_EQ(store::restored_view(r.stored, 2), r.want);
}
