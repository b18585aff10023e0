/*
 * Draws the table of site logins with its three buttons and changes the form's working list.
 * "Remove" acts on the list at once, while "New" and "Edit" only fill the login_edit slot, from
 * which the login dialog runs and later writes its result back into the same list.
 */
#include "windows/optpages/logins_page.h"

#include <array>
#include <optional>
#include <string>

#include "app/app.h"
#include "app/options/options_open.h"
#include "app/slots/window_slots.h"
#include "texts/ui_language.h"
#include "windows/dialogs/body_parts.h"
#include "windows/optparts/list_table.h"
#include "windows/optparts/page_parts.h"
#include "windows/optparts/table_rows.h"
#include "windows/optpages/video_cookies_group.h"

namespace optpages {
namespace {

constexpr std::string_view kTableId = "opt-logins";
constexpr std::array<options::TableColumn, 3> kColumns{
    options::TableColumn{"Site/path", 262}, options::TableColumn{"User", 332}, options::TableColumn{"Password", 387}};

}  // namespace

void logins_page(options::PageContext& page) {
  dialog::BodyContext& b = page.body;
  app::OptionsForm& form = page.form;
  options::page_header(b, 18, "User names and passwords for servers/sites", 117, 63, 399);
  // The rows: site, user and one star per character of the password (never the password).
  const options::TableAnswer got = options::list_table(b, form, kTableId, 21, 93, 404, 233, kColumns,
                                                       options::site_login_rows(form.working.site_logins), true,
                                                       "User names and passwords for servers/sites");
  const bool activated = got.activated;
  const std::optional<std::size_t> selected = got.selected;
  const bool counts = selected.has_value();
  const auto add = dialogs::dialog_button(b, 31, 241, 73, "New", winui::ButtonKind::normal);
  const auto edit = dialogs::dialog_button(b, 125, 241, 73, "Edit", counts ? winui::ButtonKind::normal : winui::ButtonKind::disabled);
  const auto remove =
      dialogs::dialog_button(b, 220, 241, 73, "Remove", counts ? winui::ButtonKind::normal : winui::ButtonKind::disabled);
  auto& logins = form.working.site_logins;
  // An edit without an index stands for a new entry, so this button needs no selected row.
  if (add.clicked) page.app.slots->login_edit = app::LoginEdit{};
  if (counts && (remove.clicked || got.delete_requested)) {
    // The dialog's index is moved after the row is erased: if it edits row 1 and row 0 goes, it
    // has to point at 0 from then on.
    logins.erase(logins.begin() + static_cast<std::ptrdiff_t>(*selected));
    // The login dialog stays open over the page: it keeps editing the entry it was opened on.
    if (page.app.slots->login_edit) app::follow_removed_row(page.app.slots->login_edit->index, *selected);
    // The old index would now mean the next row, or none at all: after removing index 2 of three
    // rows only 0 and 1 are left.
    options::select_table_row(form, kTableId, std::nullopt);
  } else if (counts && (edit.clicked || activated)) {
    // The dialog gets copies of the texts, so typing there changes nothing in the list until OK.
    // If a removal is asked for in the same frame, the branch above wins and no edit opens.
    const settings::SiteLogin& login = logins[*selected];
    page.app.slots->login_edit = app::LoginEdit{.index = selected, .site = login.site, .user = login.user, .password = login.password};
  }
  video_cookies_group(page);
}

}  // namespace optpages
