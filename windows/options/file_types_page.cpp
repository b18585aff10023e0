// The page of downloaded file types: the types a browser's hand-off is taken for, the sites left
// to the browser (each with its Default), and the smallest file taken.
#include <algorithm>
#include <cmath>
#include <string>

#include "texts/ui_language.h"
#include "ui/controls/multiline_edit.h"
#include "ui/controls/number_box.h"
#include "windows/dialogs/body_parts.h"
#include "windows/options/option_page_bodies.h"
#include "windows/optparts/page_parts.h"
#include "windows/optparts/table_rows.h"
#include "ui/widgets/mirror.h"

namespace options {
namespace {

// 73 pt while the caption takes no more than 69, else the caption and 16, whole, at most `widest`.
float button_width(dialog::BodyContext& b, std::string_view english, float widest) {
  // Rounding up keeps a fractional width from being cut short. The result jumps at the limit: a
  // caption of 69 gives 73, while one of 70 gives 86.
  const float caption = std::ceil(b.text.width(i18n::tr(english)) / b.scale);
  return caption <= 69 ? 73 : std::min(widest, caption + 16);
}

}  // namespace

// The two lists and their Default buttons work on the working settings directly. The address list
// goes through a dialog of its own, and the smallest size is kept as typed text in the form.
void file_types_page(PageContext& page) {
  dialog::BodyContext& b = page.body;
  settings::Settings& s = page.form.working;
  page_header(b, 13, "Downloaded file types", 254, 63, 405);
  page_text(b, 21, 103, "Automatically start downloading the following file types:");
  (void)winui::multiline_edit({b.at_x(22), b.at_y(110), b.at_x(402), b.at_y(169)}, s.auto_types, "auto-types", true);
  dialogs::name_last_control(i18n::tr("Automatically start downloading the following file types:"));
  const float first = button_width(b, "Default", 200);
  // The list above is already drawn when the click is seen, so the default types appear in it from
  // the next frame. Only this one field is reset.
  if (dialogs::dialog_button(b, 389 - first, 175, first, "Default", winui::ButtonKind::normal).clicked)
    s.auto_types = settings::default_settings().auto_types;

  page_text(b, 21, 222, "Don't start downloading automatically from the following sites:");
  (void)winui::multiline_edit({b.at_x(22), b.at_y(229), b.at_x(402), b.at_y(278)}, s.excluded_sites, "excluded-sites",
                              true);
  dialogs::name_last_control(i18n::tr("Don't start downloading automatically from the following sites:"));
  const std::string_view note = i18n::tr("(separate names by spaces)");
  page_text(b, 21, 293, "(separate names by spaces)");
  // The second Default keeps 8 pt from the note: narrower down to 73 pt, then after the note.
  const float after_note = 21 + b.text.width(note) / b.scale + 8;
  // The button shrinks first and moves second. A note 200 points wide gives `after_note` 229 and
  // leaves 160, so a 200 point button becomes 160 wide at 229. A note 300 wide gives 329 and
  // leaves 60; the button stops at 73, and since 389 - 73 = 316 would overlap the note, it starts
  // at 329 and ends at 402.
  float second = first;
  if (second > 389 - after_note) second = std::max(73.0f, std::floor(389 - after_note));
  const float second_left = 389 - second < after_note ? after_note : 389 - second;
  if (dialogs::dialog_button(b, second_left, 284, second, "Default", winui::ButtonKind::normal).clicked)
    s.excluded_sites = settings::default_settings().excluded_sites;

  page_text(b, 21, 327, "Don't start downloading automatically from the following addresses:");
  const float edit_caption = std::ceil(b.text.width(i18n::tr("Edit list ...")) / b.scale);
  // The same rule as `button_width` with a larger base: up to 131 points of caption give 135, 140
  // gives 156, and 260 is the most.
  const float edit_width = edit_caption <= 131 ? 135 : std::min(260.0f, edit_caption + 16);
  if (dialogs::dialog_button(b, 22, 334, edit_width, "Edit list ...", winui::ButtonKind::normal).clicked) {
    // Addresses are joined with a newline between them and none at the end, so an empty list opens
    // as empty text. `apply_addresses` splits the text into lines again.
    std::string lines;
    for (const std::string& address : s.excluded_addresses) lines += (lines.empty() ? "" : "\n") + address;
    page.form.sub_dialog = app::OptionsSubDialog{.id = "opt-addresses", .text = lines};
  }

  const std::string_view smallest = i18n::tr("Don't take files smaller than (KB, 0 = any size)");
  // The caption is set to end at 311, 5 points before the number box. One wider than 290 starts at
  // 21 instead and runs on to the right.
  dialogs::paint_line(b, std::max(21.0f, 311 - b.text.width(smallest) / b.scale), 383, smallest);
  (void)winui::number_box({b.at_x(316), b.at_y(370), b.at_x(389), b.at_y(391)}, page.form.capture_min_text, 0, 10'000'000,
                          true);
  dialogs::name_last_control(smallest);
}

// The dialog edits only the text it was opened with; the list in the settings changes when that
// text is applied.
int addresses_body(dialog::BodyContext& b, app::OptionsSubDialog& edited) {
  widgets::MirrorScope span(b.x, b.at_x(420), b.right_to_left);
  // The sample pattern is added after translation, so it reads the same in every language and
  // translators can't alter its syntax.
  const std::string hint = std::string(i18n::tr("One address per line; * stands for any text: ")) + "files.example.com/private/*";
  (void)dialogs::paint_wrapped_lines(b, 14, 20, hint, 406);
  (void)winui::multiline_edit({b.at_x(14), b.at_y(44), b.at_x(406), b.at_y(174)}, edited.text, "addresses", true);
  dialogs::name_last_control(i18n::tr("Addresses left to the browser"));
  // OK is always enabled because the text isn't checked here, and clearing the whole list is a
  // valid edit.
  return ok_cancel_bar(b, 252, 192, true);
}

// The whole list is replaced rather than merged, so a line deleted in the dialog removes its
// address.
void apply_addresses(const app::OptionsSubDialog& edited, settings::Settings& working) {
  working.excluded_addresses = text_lines(edited.text);
}

}  // namespace options
