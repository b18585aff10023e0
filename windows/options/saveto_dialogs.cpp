/*
 * Runs the category editor and the restore question while the form asks for them, then brings the
 * selected category and its folder text back in line with the changed lists. The requests are
 * form.category_edit and form.restore_asked; each stays up until its dialog gives an answer, so
 * the function has to be called again and again while one is open. Both accepted answers end in
 * show_category, which reads the category list afresh.
 */
#include "windows/options/saveto_dialogs.h"

#include <algorithm>
#include <vector>

#include "app/categories/category_edits.h"
#include "app/options/options_open.h"
#include "store/category_model.h"
#include "windows/categories/category_editor.h"
#include "windows/dialogs/confirm_window.h"

namespace options {
namespace {

// General, then the categories matched by file type, as the page lists them.
std::vector<settings::Category> page_categories() {
  // General makes the list non-empty, which the size() - 1 in show_category relies on.
  std::vector<settings::Category> list{settings::BuiltinCategory::general};
  for (const settings::Category& c : model::category_list()) list.push_back(c);
  return list;
}

void show_category(app::OptionsForm& form, const std::filesystem::path& base, std::size_t index) {
  const std::vector<settings::Category> list = page_categories();
  // The list may have become shorter: index 9 in a list of 7 selects entry 6, the last.
  form.selected_category = std::min(index, list.size() - 1);
  form.folder_text = app::folder_with_separator(
      model::category_folder_with_edits(list[form.selected_category], base, form.working.category_dirs));
}

}  // namespace

void run_category_dialogs(app::App& app, app::OptionsForm& form) {
  if (form.category_edit) {
    if (const auto outcome = categories::show_edit_dialog(form.category_edit, categories::tree_entries())) {
      form.category_edit.reset();
      if (outcome->accepted) {
        const settings::Category edited = categories::apply_edits(form.working, outcome->form, app.default_folder);
        // Read after apply_edits, so that a category just created can be found; if it is not
        // listed, the selection keeps its index.
        const std::vector<settings::Category> list = page_categories();
        const auto at = std::ranges::find(list, edited);
        show_category(form, app.default_folder,
                      at == list.end() ? form.selected_category : static_cast<std::size_t>(at - list.begin()));
      }
    }
  }
  if (form.restore_asked) {
    const app::ConfirmRequest question{.title = "Restore the built-in categories",
                                       .message = categories::restore_question(),
                                       .step = app::ConfirmRequest::Step::restore_categories};
    if (const auto answer = dialogs::confirm_window(question)) {
      // Cleared for either answer, or a "no" would bring the question up again.
      form.restore_asked = false;
      if (*answer == dialogs::Answer::yes) {
        categories::restore_builtins(form.working);
        show_category(form, app.default_folder, form.selected_category);
      }
    }
  }
}

}  // namespace options
