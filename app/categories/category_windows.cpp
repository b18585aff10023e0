/*
 * The window commands fill slots in the App that hold the open editor or question, and the
 * accepted answers come back through accept_category_form and delete_category_confirmed. Those two
 * change settings, list and view together and mark the App dirty.
 */
#include "app/categories/category_windows.h"
#include "app/slots/window_slots.h"

#include "app/categories/category_edits.h"
#include "app/files/removal.h"
#include "store/category_model.h"

namespace app {
namespace {

bool fixed(const settings::Category& category) {
  return category == settings::Category(settings::BuiltinCategory::general) ||
         category == settings::Category(settings::BuiltinCategory::torrents);
}

// Other kinds of view do not count, whatever their category field holds.
bool view_shows(const settings::View& view, const settings::Category& category) {
  using K = settings::View::Kind;
  return (view.kind == K::cat || view.kind == K::unfinished || view.kind == K::finished) && view.category == category;
}

}  // namespace

void open_add_category(App& app) {
  // An editor already open is kept, with whatever was typed in it.
  if (app.slots->category_edit) return;
  app.slots->category_edit = categories::CategoryForm{};
}

void open_category_properties(App& app, const settings::Category& category) {
  const std::filesystem::path folder =
      model::category_folder_with_edits(category, app.default_folder, app.settings.category_dirs);
  app.slots->category_edit = categories::edit_form_for(category, folder.string());
}

void ask_delete_category(App& app, const settings::Category& category) {
  if (fixed(category)) return;
  app.slots->category_delete = CategoryDeletion{.category = category, .remove = false};
}

void ask_restore_categories(App& app) {
  app.slots->confirm = ConfirmRequest{.title = "Restore the built-in categories",
                               .message = categories::restore_question(),
                               .step = ConfirmRequest::Step::restore_categories,
                               .target = 0};
}

settings::Category accept_category_form(App& app, const categories::CategoryForm& form) {
  const settings::Category category = categories::apply_edits(app.settings, form, app.default_folder);
  if (app.slots->category_from_file_info) {
    // The mark is used up by this one acceptance, so a later edit from elsewhere does not alter
    // the file-information window. That window may have closed meanwhile, hence the check.
    app.slots->category_from_file_info = false;
    if (app.slots->file_info) app.slots->file_info->category = category;
  }
  app.dirty = true;
  return category;
}

// Removal has to come before the category is deleted, because deletion rewrites the category of
// its downloads to General and they could no longer be picked out. With three downloads, one of
// them running, two leave the list and the running one moves to General.
void delete_category_confirmed(App& app, const settings::Category& category, bool remove) {
  if (fixed(category)) return;
  if (remove) {
    std::vector<std::uint64_t> ids;
    // Ids are gathered first so that the list is not changed while it is being walked.
    for (const ListEntry& entry : app.items)
      if (entry.item.category == category && !entry.job) ids.push_back(entry.item.id);
    delete_downloads(app, ids, false);
  }
  categories::delete_category(app.settings, category, app.items);
  if (view_shows(app.view, category)) app.view = settings::View{};
  app.dirty = true;
}

}  // namespace app
