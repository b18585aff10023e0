// The changes of categories on a settings record: the stored form of file types, the editor's
// form applied (new ids, names and types back to their defaults, folders), deleting, restoring,
// the App's side of the editor and the deletion question, and downloads moved to a category.
#include <gtest/gtest.h>

#include "app/categories/category_edits.h"
#include "app/categories/category_moves.h"
#include "app/slots/window_slots.h"
#include "app/categories/category_windows.h"
#include "texts/tests/texts_env.h"
#include "store/category_model.h"

namespace categories_test {

using categories::CategoryForm;
using settings::BuiltinCategory;
using settings::BuiltinEdit;
using settings::Category;
using settings::CategoryFolder;
using settings::CustomCategory;
using settings::CustomCategoryId;

// Stands in for the default download folder. A category without a folder of its own uses this path
// plus its name, so Music falls to /srv/dl/Music, and the folder tests below rely on that.
const std::filesystem::path kBase = "/srv/dl";

// Each test edits the settings record s_ and then checks both that record and what the model
// functions report. The model's tables outlive the fixture object, so state left there would reach
// the next test.
class Categories : public ::testing::Test {
 protected:
  void SetUp() override {
    zdtest::use_language("en");
    publish();
  }
  // Emptying the record is not enough: the empty lists must be published too, or custom categories
  // and built-in edits from this test would still be answered by the model.
  void TearDown() override {
    s_ = {};
    publish();
  }
  // Needed after a test writes to s_ directly. apply_edits, delete_category and restore_builtins
  // publish their own changes, which the tests check by reading the model straight after them.
  void publish() {
    model::set_custom_categories(s_.custom_categories);
    model::set_builtin_edits(s_.builtin_categories);
  }
  // The code picks what the form edits: a built-in category's number, -1 for a new category, or
  // kCustomCode together with the id of an existing custom one. The id matters only in that last
  // case, hence its default of 0.
  static CategoryForm form(int code, std::string name, std::string types, std::string folder = {}, std::uint32_t id = 0) {
    return {.name = std::move(name), .types = std::move(types), .folder = std::move(folder), .code = code,
            .custom_id = id, .focused = false};
  }
  static app::ListEntry entry(std::uint64_t id, Category category) {
    app::ListEntry e;
    e.item.id = id;
    e.item.category = category;
    return e;
  }
  settings::Settings s_{};
};

TEST_F(Categories, FileTypesTakeTheirStoredForm) {
  struct Case {
    const char* typed;
    const char* stored;
  };
  // Case is kept, so .MP4 stays MP4. Leading stars and dots go, however many (*.*.avi gives avi),
  // but a trailing star is part of the type, as in r0*. Input made only of separators gives an
  // empty text, and the wide space U+3000 separates types like a plain one.
  for (const Case& c : {Case{"*.mkv .MP4  avi", "mkv MP4 avi"}, Case{"*.*.avi", "avi"}, Case{"r0*;r1*,zip", "r0* r1* zip"},
                        Case{" .,; ..\t", ""}, Case{"epub\u3000pdf", "epub pdf"}}) {
    EXPECT_EQ(categories::extensions_text(c.typed), c.stored) << c.typed;
  }
}

TEST_F(Categories, NewCategoriesTakeTheNextLargestId) {
  EXPECT_EQ(categories::apply_edits(s_, form(-1, "Books", "epub pdf"), kBase), Category(CustomCategoryId{1}));
  // The next id is one above the largest present, not the first gap: with 3 and 7 in the list the
  // new category gets 8, although 1 and 2 are free.
  s_.custom_categories = {{.id = 3, .name = "A"}, {.id = 7, .name = "B"}};
  EXPECT_EQ(categories::apply_edits(s_, form(-1, "C", ""), kBase), Category(CustomCategoryId{8}));
  std::vector<app::ListEntry> none;
  // Deleting 8 leaves 7 as the largest, so 8 is handed out again. Deleting 3 afterwards leaves 7
  // and 8, and the next id is 9.
  categories::delete_category(s_, CustomCategoryId{8}, none);
  EXPECT_EQ(categories::apply_edits(s_, form(-1, "D", ""), kBase), Category(CustomCategoryId{8}));
  categories::delete_category(s_, CustomCategoryId{3}, none);
  EXPECT_EQ(categories::apply_edits(s_, form(-1, "E", ""), kBase), Category(CustomCategoryId{9}))
      << "a freed id is not reused while a larger one exists";
  EXPECT_EQ(model::custom_category(9)->name, "E") << "published";
}

TEST_F(Categories, BuiltinEditsFallBackToTheDefaults) {
  const int video = static_cast<int>(BuiltinCategory::video);
  struct Case {
    const char* what;
    const char* language;
    CategoryForm form;
    std::optional<BuiltinEdit> edit;
  };
  const std::string shipped = model::default_types_text(BuiltinCategory::video);
  std::string lower = shipped;
  // The cast to unsigned char is required because std::tolower is undefined for negative values,
  // which a plain char may hold.
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  // An edit stores only what differs from the defaults, and types are compared without regard to
  // case. An empty name means the default name and is stored as nullopt, while empty types are a
  // real choice and are stored as an empty text.
  const std::vector<Case> cases{
      {"a new name and types", "en", form(video, "Films", "mkv"),
       BuiltinEdit{.category = BuiltinCategory::video, .name = "Films", .types = "mkv"}},
      {"the default name and the default types in another case", "en", form(video, "Video", lower), std::nullopt},
      {"the translated default name", "de", form(video, "", shipped), std::nullopt},
      {"an empty name and empty types", "en", form(video, "", ""),
       BuiltinEdit{.category = BuiltinCategory::video, .name = std::nullopt, .types = ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zdtest::use_language(c.language);
    CategoryForm typed = c.form;
    // The translation has to be looked up here, after the language was switched, because the table
    // of cases is built while English is still in use.
    if (std::string_view(c.language) != "en") typed.name = std::string(i18n::tr("Video"));
    s_ = {};
    // Starting from an old edit makes the nullopt cases meaningful: the edit must be removed, not
    // merely never added. It also shows that a new edit replaces the old one instead of joining
    // it.
    s_.builtin_categories = {{.category = BuiltinCategory::video, .name = "Old", .types = "x"}};
    EXPECT_EQ(categories::apply_edits(s_, typed, kBase), Category(BuiltinCategory::video));
    if (c.edit) {
      ASSERT_EQ(s_.builtin_categories.size(), 1u);
      EXPECT_EQ(s_.builtin_categories[0], *c.edit);
    } else {
      EXPECT_TRUE(s_.builtin_categories.empty());
    }
    EXPECT_EQ(model::builtin_edit(BuiltinCategory::video), c.edit);
  }
  // General and Torrents keep their names and types; only their folders change.
  zdtest::use_language("en");
  s_ = {};
  categories::apply_edits(s_, form(0, "Other", "zip", "/data/all/"), kBase);
  EXPECT_TRUE(s_.builtin_categories.empty());
  EXPECT_EQ(s_.category_dirs, (std::vector<CategoryFolder>{{"General", "/data/all"}}));
}

TEST_F(Categories, FoldersLoseTrailingSeparatorsAndTheDefaultClearsThem) {
  const int music = static_cast<int>(BuiltinCategory::music);
  s_.category_dirs = {{"Music", "/old"}, {"Video", "/v"}};
  categories::apply_edits(s_, form(music, "Music", "mp3", "/data/tunes//"), kBase);
  // A changed folder is taken out and added at the end, so Video now comes before Music. Both
  // trailing separators are gone from /data/tunes//.
  EXPECT_EQ(s_.category_dirs, (std::vector<CategoryFolder>{{"Video", "/v"}, {"Music", "/data/tunes"}}));
  // Without its trailing separator this equals kBase / "Music", so the entry is dropped instead of
  // being stored as a folder of the user's.
  categories::apply_edits(s_, form(music, "Music", "mp3", "/srv/dl/Music/"), kBase);
  EXPECT_EQ(s_.category_dirs, (std::vector<CategoryFolder>{{"Video", "/v"}})) << "the default folder clears it";

  const auto books = categories::apply_edits(s_, form(-1, "Books", "epub"), kBase);
  // The 1 is the id that the category made just above received in an empty list, which the last
  // check of this test confirms. A custom category keeps its folder in its own record, not in
  // category_dirs.
  const CategoryForm edit = form(categories::kCustomCode, "Books", "epub", "/data/books/", 1);
  categories::apply_edits(s_, edit, kBase);
  EXPECT_EQ(model::custom_category(1)->folder, "/data/books");
  categories::apply_edits(s_, form(categories::kCustomCode, "Books", "epub", "/srv/dl/Books", 1), kBase);
  EXPECT_EQ(model::custom_category(1)->folder, std::nullopt);
  EXPECT_EQ(books, Category(CustomCategoryId{1}));
}

TEST_F(Categories, DeletingMovesDownloadsAndRestoringKeepsThemInGeneral) {
  std::vector<app::ListEntry> items;
  items.push_back(entry(1, BuiltinCategory::music));
  items.push_back(entry(2, BuiltinCategory::video));
  items.push_back(entry(3, BuiltinCategory::torrents));
  s_.category_dirs = {{"Music", "/m"}, {"Torrents", "/t"}};
  s_.builtin_categories = {{.category = BuiltinCategory::music, .name = "Songs"}};
  // General and Torrents cannot be deleted: the call leaves the torrent download in its category
  // instead of moving it to General.
  for (const Category fixed : {Category(BuiltinCategory::general), Category(BuiltinCategory::torrents)}) {
    categories::delete_category(s_, fixed, items);
    EXPECT_EQ(items[2].item.category, Category(BuiltinCategory::torrents));
  }
  categories::delete_category(s_, BuiltinCategory::music, items);
  // Deleting a built-in category marks its edit as deleted and keeps the user's name in it, so the
  // record is not erased until the built-ins are restored.
  EXPECT_EQ(s_.builtin_categories,
            (std::vector<BuiltinEdit>{{.category = BuiltinCategory::music, .name = "Songs", .deleted = true}}));
  EXPECT_TRUE(model::is_deleted(BuiltinCategory::music));
  EXPECT_EQ(items[0].item.category, Category(BuiltinCategory::general));
  EXPECT_EQ(items[1].item.category, Category(BuiltinCategory::video));

  s_.custom_categories = {{.id = 4, .name = "Mine"}};
  // restore_builtins is given no list of downloads, so it cannot send moved ones back. It clears
  // every built-in edit, while the Torrents folder and the custom category must survive.
  categories::restore_builtins(s_);
  EXPECT_TRUE(s_.builtin_categories.empty());
  EXPECT_EQ(s_.category_dirs, (std::vector<CategoryFolder>{{"Torrents", "/t"}}));
  EXPECT_EQ(s_.custom_categories.size(), 1u);
  EXPECT_FALSE(model::is_deleted(BuiltinCategory::music));
  EXPECT_EQ(items[0].item.category, Category(BuiltinCategory::general)) << "moved downloads stay in General";
  EXPECT_EQ(categories::restore_question(),
            "Bring back Compressed, Documents, Music, Programs, Video as they were shipped: their names, file types "
            "and folders? Your own categories, General and Torrents stay as they are. Downloads already moved to "
            "General stay there.");
}

TEST_F(Categories, TheAppOpensTheWindowsAndAppliesTheirAnswers) {
  app::App a;
  a.default_folder = kBase;
  app::open_category_properties(a, BuiltinCategory::music);
  ASSERT_TRUE(a.slots->category_edit);
  EXPECT_EQ(*a.slots->category_edit, form(3, "Music", model::default_types_text(BuiltinCategory::music), "/srv/dl/Music"));
  app::open_add_category(a);
  EXPECT_EQ(a.slots->category_edit->code, 3) << "Add category leaves an open editor alone";
  // The editor slot must be empty before Add category can fill it, as the check above shows.
  a.slots->category_edit.reset();
  app::open_add_category(a);
  EXPECT_EQ(*a.slots->category_edit, CategoryForm{});

  // An editor opened from the file-information window chooses the new category there.
  a.slots->file_info.emplace();
  // The flag works once: accepting the form hands the new category to the file-information window
  // and clears the flag, so a later editor does not change that window's choice.
  a.slots->category_from_file_info = true;
  const auto made = app::accept_category_form(a, form(-1, "Books", "epub"));
  EXPECT_EQ(a.slots->file_info->category, made);
  EXPECT_FALSE(a.slots->category_from_file_info);
  EXPECT_TRUE(a.dirty);

  app::ask_delete_category(a, BuiltinCategory::general);
  EXPECT_FALSE(a.slots->category_delete);
  app::ask_delete_category(a, made);
  ASSERT_TRUE(a.slots->category_delete);
  a.items.push_back(entry(1, made));
  a.items.push_back(entry(2, made));
  a.items.push_back(entry(3, BuiltinCategory::music));
  a.next_id = 4;
  // The view shows the category about to be deleted. It must fall back to the default view, as it
  // would otherwise filter by a category that no longer exists.
  a.view = settings::View{.kind = settings::View::Kind::finished, .category = made};
  // With true, the category's downloads leave the list: ids 1 and 2 go and only the Music
  // download, id 3, remains.
  app::delete_category_confirmed(a, made, true);
  ASSERT_EQ(a.items.size(), 1u) << "the category's downloads left the list";
  EXPECT_EQ(a.items[0].item.id, 3u);
  EXPECT_EQ(a.view, settings::View{});
  EXPECT_TRUE(a.settings.custom_categories.empty());

  app::ask_restore_categories(a);
  ASSERT_TRUE(a.slots->confirm);
  EXPECT_EQ(a.slots->confirm->step, app::ConfirmRequest::Step::restore_categories);
  a.settings = {};
  publish();
}

TEST_F(Categories, DownloadsMoveOnlyToACategoryTheTreeLists) {
  s_.custom_categories = {{.id = 4, .name = "Mine"}};
  s_.builtin_categories = {{.category = BuiltinCategory::video, .deleted = true}};
  // The App's own settings are left untouched here, so move_to_category can learn of category 4
  // and of the deleted Video only through the published model.
  publish();
  app::App a;
  a.items.push_back(entry(1, BuiltinCategory::music));
  a.items.push_back(entry(2, BuiltinCategory::general));
  a.items.push_back(entry(3, BuiltinCategory::music));
  const auto categories = [&] {
    std::vector<Category> out;
    for (const app::ListEntry& e : a.items) out.push_back(e.item.category);
    return out;
  };
  struct Case {
    const char* name;
    std::vector<std::uint64_t> ids;
    Category to;
    std::vector<Category> want;
    bool saved;
  };
  const Category music = BuiltinCategory::music, general = BuiltinCategory::general, mine = CustomCategoryId{4};
  // The cases run in order on one list, so each expected row starts from the result of the one
  // before. Id 9 matches no download and is passed over without spoiling the move of 1 and 2.
  const Case cases[] = {
      {"a category of the user's", {1, 2, 9}, mine, {mine, mine, music}, true},
      {"General", {3}, general, {mine, mine, general}, true},
      {"where they are already", {1, 2}, mine, {mine, mine, general}, false},
      {"a deleted built-in one", {1}, BuiltinCategory::video, {mine, mine, general}, false},
      {"one never made", {1}, CustomCategoryId{7}, {mine, mine, general}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, or the first move would leave it set and hide a later case that
    // wrongly marks the App as changed.
    a.dirty = false;
    app::move_to_category(a, c.ids, c.to);
    EXPECT_EQ(categories(), c.want);
    EXPECT_EQ(a.dirty, c.saved);
  }
}

}  // namespace categories_test
