#pragma once
// The category editor ("Add category", "Category properties"): the name, the file types and the
// folder of a category, with a folder picker, the check that a new name is not another
// category's, and OK and Cancel. The body draws one frame and answers; the window shows the App's
// form in a window of its own and applies the accepted form. UI thread, inside a frame.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "app/categories/category_form.h"
#include "ui/dialog/dialog_runner.h"

namespace categories {

enum class EditorAnswer : std::uint8_t { open = 0, ok = 1, cancel = 2 };

// What the body edits and checks against: the form, whether the category is General or Torrents
// (only its folder changes), the names of the other categories and the category's own title.
struct EditorCaptures {
  CategoryForm& form;
  bool fixed = false;
  const std::vector<std::string>& existing;
  std::string own_title{};
};

// Whether `typed` (trimmed) is the name, or the translated name, of another category than the one
// whose title is `own_title`.
[[nodiscard]] bool name_taken(std::string_view typed, const std::vector<std::string>& existing,
                              std::string_view own_title);

// The form as accepted: name and folder trimmed, the types in their stored form.
[[nodiscard]] CategoryForm cleaned_form(const CategoryForm& form);

// The body at the pane's content corner, `width` points wide.
EditorAnswer category_editor(dialog::BodyContext& b, float width, EditorCaptures captures);

// The dialog for one frame over the App's form: none while it stays open, else whether it was
// accepted, with the cleaned form.
struct EditorOutcome {
  bool accepted = false;
  CategoryForm form{};
};
[[nodiscard]] std::optional<EditorOutcome> show_edit_dialog(app::App& app, const std::vector<std::string>& existing);
// The same over another slot (the Options window's), which must outlive the dialog's frames.
[[nodiscard]] std::optional<EditorOutcome> show_edit_dialog(std::optional<CategoryForm>& slot,
                                                            const std::vector<std::string>& existing);

// The main window's dialog pass: shows App::category_edit and applies an accepted form.
void run_category_editor(app::App& app);

}  // namespace categories
