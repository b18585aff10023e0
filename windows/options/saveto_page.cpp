// The page of categories, file types and folders: the folder each category saves to (typed or
// picked), the types that put a download into it, New and Edit... opening the category editor,
// the two folder options, why no temporary directory is used, and bringing the built-in
// categories back.
#include <algorithm>
#include <array>
#include <span>
#include <cmath>
#include <string>
#include <vector>

#include "app/categories/category_form.h"
#include "app/options/options_open.h"
#include "texts/ui_language.h"
#include "i18n/placeholders.h"
#include "store/category_model.h"
#include "ui/controls/check_box.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/readonly_field.h"
#include "windows/dialogs/body_parts.h"
#include "windows/pickers/file_picker.h"
#include "windows/options/option_page_bodies.h"
#include "windows/optparts/page_parts.h"

namespace options {
namespace {

// The request and the fetching of its answer must use this same key.
constexpr std::string_view kFolderPicker = "options-category-folder";

// Translates first and fills in the title afterwards, so the lookup sees the fixed English text
// with its placeholder. The title goes in as it is, already fit for display.
std::string filled(std::string_view english, std::string_view title) {
  return intl::fill_placeholders(i18n::tr(english), {{"category", title}});
}

// A button's width for its caption: 73 points while the caption takes at most 69, else the
// caption and 16 points, rounded up, at most `widest`.
float fitted_width(dialog::BodyContext& b, std::span<const std::string_view> captions, float widest) {
  float caption = 0;
  // The widest caption decides, so buttons that share a column get one width; dividing by the
  // scale turns the measured width into points.
  for (const std::string_view c : captions) caption = std::max(caption, b.text.width(i18n::tr(c)) / b.scale);
  // A caption of 69 gives 73, one of 80.4 gives 97 (96.4 rounded up), and one of 130 gives 142
  // when that is the widest allowed.
  return caption <= 69 ? 73 : std::min(widest, std::ceil(caption + 16));
}

}  // namespace

// form.folder_text holds the folder of the selected category while it is edited. It is applied to
// the working copy before anything that changes the selection or opens a dialog, and once more
// after the folder controls. The dialogs themselves are not run here: the page leaves requests in
// the form for run_category_dialogs.
void saveto_page(PageContext& page) {
  dialog::BodyContext& b = page.body;
  app::OptionsForm& form = page.form;
  settings::Settings& s = form.working;
  const std::filesystem::path& base = page.app.default_folder;
  page_header(b, 14, "Categories, file types, folders", 201, 58, 398);
  group_frame(b, 21, 94, 380, 201, "Save To...");
  page_text(b, 30, 127, "Category");

  // Must keep the same order as page_categories in saveto_dialogs.cpp, because
  // form.selected_category is an index into both lists.
  std::vector<settings::Category> list{settings::BuiltinCategory::general};
  for (const settings::Category& c : model::category_list()) list.push_back(c);
  std::vector<std::string> titles;
  for (const settings::Category& c : list) titles.push_back(model::category_title(c));
  // The kept index can lie past the end once categories have gone; General makes sure there is an
  // entry to fall back on.
  form.selected_category = std::min(form.selected_category, list.size() - 1);
  const winui::ComboResult picked = winui::combo_box(b.text, {b.at_x(30), b.at_y(136), b.at_x(242), b.at_y(157)}, titles,
                                                     form.selected_category, true, "opt-category", b.scale);
  if (picked.changed && picked.selected < list.size()) {
    // Has to come before the selection moves: the typed folder belongs to the category still
    // selected, and the next lines replace both the index and the text.
    app::apply_category_folder(form, base);
    form.selected_category = picked.selected;
    form.folder_text =
        app::folder_with_separator(model::category_folder_with_edits(list[picked.selected], base, s.category_dirs));
  }
  // Looked up after the combo box, so the captions below already name a category picked in this
  // pass. The reference stays valid because the list is not changed any more.
  const settings::Category& category = list[form.selected_category];
  const std::string title = model::category_title(category);

  constexpr std::array<std::string_view, 2> kEditButtons{"New", "Edit..."};
  const float edit_width = fitted_width(b, kEditButtons, 142);
  const bool add = dialogs::dialog_button(b, 392 - edit_width, 105, edit_width, "New", winui::ButtonKind::normal).clicked;
  const bool edit = dialogs::dialog_button(b, 392 - edit_width, 137, edit_width, "Edit...", winui::ButtonKind::normal).clicked;
  if (add || edit) {
    // Applied first, so that the editor opens with the folder as typed. If both buttons should
    // report a click, New wins.
    app::apply_category_folder(form, base);
    form.category_edit =
        add ? categories::CategoryForm{}
            : categories::edit_form_for(category,
                                        model::category_folder_with_edits(category, base, s.category_dirs).string());
  }

  dialogs::paint_line(b, 31, 178, filled("Automatically put in \"{category}\" category the following file types:", title));
  (void)winui::readonly_field(b.text, {b.at_x(31), b.at_y(185), b.at_x(393), b.at_y(208)},
                              model::category_description(category), false, "opt-types-31-185", b.scale);
  const std::string folder_label = filled("Default download directory for \"{category}\" category", title);
  dialogs::paint_line(b, 30, 230, folder_label);
  constexpr std::array<std::string_view, 1> kBrowse{"Browse"};
  const float browse_width = fitted_width(b, kBrowse, 160);
  // The right edge stays at 392 and the edit box gives way: a width of 73 puts the button at 319
  // and ends the box at 312, a wider caption moves both to the left.
  const float browse_x = 392 - browse_width;
  const bool browse = dialogs::dialog_button(b, browse_x, 240, browse_width, "Browse", winui::ButtonKind::normal).clicked;
  (void)winui::edit_box({b.at_x(31), b.at_y(239), b.at_x(browse_x - 7), b.at_y(262)}, form.folder_text, true, false, false);
  // Must directly follow the edit box, since it names the control made last; that is why the
  // button is drawn before the box.
  dialogs::name_last_control(folder_label);
  if (browse) {
    winui::pick_file_async(kFolderPicker, winui::PickRequest{.kind = winui::PickKind::Folder,
                                                              .title = folder_label,
                                                              .start_folder = std::filesystem::path(form.folder_text)});
  }
  // Two tests: the outer one asks whether an answer has arrived, the inner one whether it holds a
  // folder. Otherwise the typed text stays.
  if (const auto picked_folder = winui::take_picked_file(kFolderPicker); picked_folder && *picked_folder)
    form.folder_text = app::folder_with_separator(**picked_folder);
  // Runs on every pass, after both the edit box and the picker, so the working copy follows the
  // text without waiting for the focus to leave the box.
  app::apply_category_folder(form, base);

  (void)winui::check_box_shown(b.text, b.at_x(33), b.at_y(271), s.change_folder_on_last,
                               filled("Change folder for \"{category}\" category on last selected", title), true);
  page_check(b, 33, 306, s.set_creation_date, "Set file creation date as provided by the server");

  group_frame(b, 21, 334, 380, 118, "Temporary directory");
  const float temp_x = 390 - browse_width;
  (void)dialogs::dialog_button(b, temp_x, 350, browse_width, "Browse", winui::ButtonKind::disabled);
  (void)winui::readonly_field(b.text, {b.at_x(30), b.at_y(349), b.at_x(temp_x - 6), b.at_y(372)},
                              i18n::tr("Not used: file parts are written next to the file"), false, "opt-temp-30-349",
                              b.scale);
  (void)dialogs::paint_wrapped_lines(b, 30, 387,
                                     i18n::tr("Zaro Download writes every connection straight into the final\n"
                                              "file (a sparse part file next to it), so no temporary directory and no\n"
                                              "assembling step are needed."),
                                     396);
  if (dialogs::dialog_button(b, 21, 477, 232, "Restore the built-in categories", winui::ButtonKind::normal).clicked) {
    // Keeps the typed folder before the question is asked; restoring itself waits for the "yes" in
    // run_category_dialogs.
    app::apply_category_folder(form, base);
    form.restore_asked = true;
  }
}

}  // namespace options
