// The page of categories, file types and folders: the folder each category saves to, the types
// that put a download into it, the two folder options, and why no temporary directory is used.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/options/options_open.h"
#include "app/texts/ui_language.h"
#include "i18n/placeholders.h"
#include "store/category_model.h"
#include "ui/controls/check_box.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/readonly_field.h"
#include "windows/dialogs/body_parts.h"
#include "windows/options/option_page_bodies.h"
#include "windows/options/page_parts.h"

namespace options {
namespace {

std::string filled(std::string_view english, std::string_view title) {
  return intl::fill_placeholders(i18n::tr(english), {{"category", title}});
}

}  // namespace

void saveto_page(PageContext& page) {
  dialog::BodyContext& b = page.body;
  app::OptionsForm& form = page.form;
  settings::Settings& s = form.working;
  const std::filesystem::path& base = page.app.default_folder;
  page_header(b, "Categories, file types, folders", 201, 58, 398);
  group_frame(b, 21, 94, 380, 201, "Save To...");
  page_text(b, 30, 127, "Category");

  std::vector<settings::Category> list{settings::BuiltinCategory::general};
  for (const settings::Category& c : model::category_list()) list.push_back(c);
  std::vector<std::string> titles;
  for (const settings::Category& c : list) titles.push_back(model::category_title(c));
  form.selected_category = std::min(form.selected_category, list.size() - 1);
  const winui::ComboResult picked = winui::combo_box(b.text, {b.at_x(30), b.at_y(136), b.at_x(242), b.at_y(157)}, titles,
                                                     form.selected_category, true, "opt-category", b.scale);
  if (picked.changed && picked.selected < list.size()) {
    app::apply_category_folder(form, base);
    form.selected_category = picked.selected;
    form.folder_text =
        app::folder_with_separator(model::category_folder_with_edits(list[picked.selected], base, s.category_dirs));
  }
  const settings::Category& category = list[form.selected_category];
  const std::string title = model::category_title(category);

  dialogs::paint_line(b, 31, 178, filled("Automatically put in \"{category}\" category the following file types:", title));
  (void)winui::readonly_field(b.text, {b.at_x(31), b.at_y(185), b.at_x(393), b.at_y(208)},
                              model::category_description(category), false, "opt-types-31-185", b.scale);
  const std::string folder_label = filled("Default download directory for \"{category}\" category", title);
  dialogs::paint_line(b, 30, 230, folder_label);
  (void)winui::edit_box({b.at_x(31), b.at_y(239), b.at_x(392), b.at_y(262)}, form.folder_text, true, false, false);
  dialogs::name_last_control(folder_label);
  app::apply_category_folder(form, base);

  (void)winui::check_box(b.text, b.at_x(33), b.at_y(271), s.change_folder_on_last,
                         filled("Change folder for \"{category}\" category on last selected", title), true);
  page_check(b, 33, 306, s.set_creation_date, "Set file creation date as provided by the server");

  group_frame(b, 21, 334, 380, 118, "Temporary directory");
  (void)winui::readonly_field(b.text, {b.at_x(30), b.at_y(349), b.at_x(390), b.at_y(372)},
                              i18n::tr("Not used: file parts are written next to the file"), false, "opt-temp-30-349",
                              b.scale);
  (void)dialogs::paint_wrapped_lines(b, 30, 387,
                                     i18n::tr("Zaro Download writes every connection straight into the final\n"
                                              "file (a sparse part file next to it), so no temporary directory and no\n"
                                              "assembling step are needed."),
                                     396);
}

}  // namespace options
