#include "windows/adddlg/add_url_window.h"
#include "app/slots/window_slots.h"

#include <algorithm>
#include <string>

#include "app/adding/typed_address.h"
#include "app/feeds/grabber_intake.h"
#include "texts/ui_language.h"
#include "core/white_space.h"
#include "ui/controls/button.h"
#include "ui/controls/check_box.h"
#include "ui/controls/context_menus.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/history_combo.h"
#include "ui/paint/full_text.h"
#include "ui/paint/primitives.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "windows/adddlg/body_helpers.h"
#include "windows/adddlg/dialog_focus.h"
#include "windows/dialogs/dialog_request.h"

namespace adddlg {
namespace {

using theme::Role;
constexpr float kAddUrlWidth = 560, kAddUrlHeight = 93;

// The history entry equal to the trimmed address.
std::optional<std::size_t> history_position(const app::AddUrlWindow& state) {
  const std::string_view text = white_space::trim(state.address);
  const auto it = std::find(state.history.begin(), state.history.end(), text);
  if (it == state.history.end()) return std::nullopt;
  return static_cast<std::size_t>(it - state.history.begin());
}

std::optional<AddUrlOutcome> accept(app::AddUrlWindow& state) {
  // A list pasted into the one-line box reads as one address with spaces in it.
  if (!app::one_word(state.address)) {
    if (auto links = app::link_records(state.address); links.size() >= 2) return AddUrlOutcome{AddUrlLinks{std::move(links)}};
  }
  auto parsed = app::parse_typed_address(state.address);
  if (!parsed || !app::addable_address(*parsed)) {
    state.error = std::string(i18n::tr("Invalid address"));
    return std::nullopt;
  }
  app::AddedAddress added{.address = std::move(*parsed)};
  if (state.use_authorization) added.login = std::pair{state.login, state.password};
  return AddUrlOutcome{std::move(added)};
}

}  // namespace

std::optional<AddUrlOutcome> add_url_body(dialog::BodyContext& b, app::AddUrlWindow& state) {
  widgets::MirrorScope span(b.x, b.at_x(kAddUrlWidth), b.right_to_left);
  ImDrawList* list = b.painter.list;
  const bool rtl = b.right_to_left;

  // 1. The address and its box.
  b.text.paint(list, b.at_x(12), b.at_y(25), i18n::tr("Address"), colour(Role::text), rtl);
  const widgets::RectF address_rect = box(b, 68, 11, 464, 32);
  const winui::EditResponse edit = winui::combo_edit_box(address_rect, state.address);
  if (edit.changed) state.error.reset();
  // 2. Typing goes to the address as soon as the window shows.
  if (!edit.focused && nothing_focused()) focus_box(edit.id);
  // 3. The arrow, Alt+Down and F4 open and close the history.
  if (winui::combo_arrow_button(address_rect, "add-url", state.list_open).clicked) {
    state.list_open = !state.list_open;
  } else if (edit.focused && widgets::dropdown_key(widgets::current_input())) {
    state.list_open = !state.list_open;
  }
  // 4. to 6. Up and Down walk the history while it is closed; the list while it is open.
  const std::optional<std::size_t> position = history_position(state);
  if (!state.list_open) {
    const auto [moved, index] = winui::history_keys(edit, state.history.size(), position);
    if (moved) {
      state.address = state.history[index];
      state.error.reset();
    }
  } else {
    const auto [chosen, index] = winui::history_popup("add-url-history", address_rect, state.history,
                                                      i18n::tr("No addresses yet"), state.list_open);
    if (chosen) {
      state.address = state.history[index];
      state.error.reset();
      focus_box(edit.id);
    }
  }
  // 7. Enter is read before the other boxes take their keys.
  const widgets::FrameInput& in = widgets::current_input();
  const bool enter = widgets::enter_pressed(in);
  const bool escape = widgets::escape_pressed(in);

  // 8. The authorization group, the buttons and the message.
  const std::string_view caption = i18n::tr("Use authorization");
  const float gap_end = caption == "Use authorization" ? 124 : 20 + 16 + b.text.width(caption) / b.scale + 2;
  // The frame's lines are mirrored as they are drawn: logical places here.
  paint::frame_with_gap(b.painter, box(b, 11, 45, 464, 85), std::pair{b.at_x(20), b.at_x(gap_end)});
  (void)winui::check_box(b.text, b.at_x(20), b.at_y(39), state.use_authorization, "Use authorization");
  const palette::Colour label_ink = colour(state.use_authorization ? Role::text : Role::text_disabled);
  // A longer translation moves left instead of running under its box.
  paint::paint_text_fit(b.painter, b.text, b.at_x(84), b.at_y(69), i18n::tr("Login"), label_ink, b.at_x(118), b.at_x(16));
  (void)winui::edit_box(box(b, 116, 55, 233, 78), state.login, state.use_authorization, false, false);
  paint::paint_text_fit(b.painter, b.text, b.at_x(289), b.at_y(69), i18n::tr("Password"), label_ink, b.at_x(344),
                        b.at_x(238));
  (void)winui::edit_box(box(b, 342, 55, 455, 78), state.password, state.use_authorization, false, true);
  const auto ok = winui::button_caption(b.text, box(b, 475, 12, 554, 31), "OK", winui::ButtonKind::default_button,
                                        b.scale);
  const auto cancel = winui::button_caption(b.text, box(b, 475, 40, 554, 61), "Cancel", winui::ButtonKind::normal,
                                            b.scale);
  if (state.error) {
    const float w = b.text.width(*state.error) / b.scale;
    paint::fill_rect_snapped(b.painter, widgets::mirror_rect(box(b, 137, 39, 143 + std::min(w, 325.0f), 52)),
                             colour(Role::window));
    paint::label_with_tip(b.painter, b.text, b.at_x(140), b.at_y(49), *state.error, colour(Role::error), b.at_x(465),
                          paint::full_text_id({"add-url-error"}));
    (void)winui::readable_text(widgets::mirror_rect(box(b, 137, 39, 465, 52)), "add-url-error", *state.error);
  }

  // 9. The decision.
  if (cancel.clicked) return AddUrlOutcome{AddUrlCancelled{}};
  if (state.list_open) {
    if (ok.clicked) return accept(state);
    return std::nullopt;
  }
  if (escape) return AddUrlOutcome{AddUrlCancelled{}};
  if (ok.clicked || enter) return accept(state);
  return std::nullopt;
}

float add_url_height(bool theme_caption) { return kAddUrlHeight + (theme_caption ? dialog::kCaptionHeight : 0); }

void run_add_url_window(app::App& app) {
  if (!app.slots->add_url_dialog) return;
  // The runner adds the caption strip itself when the theme draws captions.
  const dialog::DialogRequest request =
      dialogs::dialog_request("add-url", "Enter new address to download", kAddUrlWidth, kAddUrlHeight);
  const auto outcome = dialog::show_dialog<AddUrlOutcome>(
      request,
      [at = &app](dialog::BodyContext& b) -> std::optional<AddUrlOutcome> {
        // The body runs in the window's own frame: the App's state as it is then.
        if (!at->slots->add_url_dialog) return std::nullopt;
        return add_url_body(b, *at->slots->add_url_dialog);
      },
      AddUrlOutcome{AddUrlCancelled{}});
  if (!outcome) return;
  app.slots->add_url_dialog.reset();
  if (auto* added = std::get_if<app::AddedAddress>(&*outcome)) app::take_added_address(app, std::move(*added));
  if (const auto* list = std::get_if<AddUrlLinks>(&*outcome)) app::open_grabber_with(app, i18n::tr("Pasted"), list->links);
}

}  // namespace adddlg
