/*
 * Draws the accounts page and the add-account dialog anew on each frame, reading clicks from the
 * same calls that paint the controls. The page edits the form's working settings directly: the
 * table removes and reorders accounts there, and its Add button opens the dialog. The dialog keeps
 * its state in an AccountEditor, whose slot holds the progress of a sign-in. A button starts a
 * sign-in with the set-up made from the editor, and later frames read the slot to show a code, a
 * status line or an error. OK is enabled once the slot holds SignedIn, and apply_account then
 * passes the editor on to the working settings.
 */
#include "windows/options/accounts_page.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <variant>
#include <vector>

#include "app/options/account_editor.h"
#include "settings/keychain.h"
#include "process/process_values.h"
#include "texts/language_digits.h"
#include "texts/ui_language.h"
#include "core/ascii.h"
#include "debrid/rate_table.h"
#include "i18n/placeholders.h"
#include "store/launch.h"
#include "ui/controls/check_box.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/edit_box.h"
#include "ui/fonts/font_files.h"
#include "ui/paint/full_text.h"
#include "ui/text/style_shapers.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/mirror.h"
#include "ui/window/clipboard.h"
#include "ui/window/window_shell.h"
#include "windows/dialogs/body_parts.h"
#include "windows/optparts/list_table.h"
#include "windows/optparts/page_parts.h"
#include "windows/optparts/table_rows.h"

namespace options {
namespace {

using theme::Role;
using settings::ServiceKind;

constexpr std::string_view kAccountsTable = "opt-accounts";
constexpr float kEditorWidth = 420;
// The order of the service list in the dialog: an index picked in the combo box is looked up here,
// so the names shown there are built from this same array.
constexpr std::array kServices{ServiceKind::real_debrid, ServiceKind::all_debrid, ServiceKind::premiumize};

// Where the sign-ins are kept, as the sign-in store found it; empty while it has not answered.
std::string_view storage_text(secrets::StorageStatus status) {
  // The unknown status falls through to the empty text, which accounts_page takes as the sign to
  // ask again shortly.
  switch (status) {
    case secrets::StorageStatus::kept:
      return i18n::tr("Sign-ins and passwords are kept in the desktop's keyring.");
    case secrets::StorageStatus::portable:
      return i18n::tr("This portable copy keeps sign-ins and passwords in its own settings, encrypted with a key that "
                      "only your user account can read.");
    case secrets::StorageStatus::locked:
      return i18n::tr("The system keyring is locked and Zaro doesn't unlock it, so sign-ins and passwords are kept in "
                      "Zaro's settings, which only you can read.");
    case secrets::StorageStatus::unavailable:
      return i18n::tr("No keyring answered, so sign-ins and passwords are kept in Zaro's settings, encrypted with a key "
                      "that only your user account can read.");
    case secrets::StorageStatus::unknown:
      break;
  }
  return {};
}

// The page where the user finds the service's token or key.
std::string_view token_page(ServiceKind service) {
  switch (service) {
    case ServiceKind::real_debrid: return "https://real-debrid.com/apitoken";
    case ServiceKind::all_debrid: return "https://alldebrid.com/apikeys/";
    case ServiceKind::premiumize: return "https://www.premiumize.me/account";
  }
  return {};
}

// Does nothing when the process runs offscreen, so no browser is started from there.
void open_page(const std::string& page) {
  if (!process::offscreen()) launch::open_with_system(page);
}

// Hands on the editor's own slot and stop flag, so the sign-in and the dialog work on the same
// two. The repaint callback wakes the UI, because without it a new state would wait for the next
// input before it is drawn.
app_debrid::SignInSetup setup_of(const app::AccountEditor& editor) {
  return {.slot = editor.slot,
          .stop = editor.stop,
          .service = editor.service,
          .make_hub = editor.make_hub,
          .repaint = [] { window::wake_ui(); },
          .open_page = app_debrid::sign_in_page_opener(process::offscreen(),
                                                        [](const std::string& page) { launch::open_with_system(page); })};
}

// The table and its buttons; true when "Add..." was pressed.
bool accounts_table(dialog::BodyContext& b, app::OptionsForm& form) {
  // A reference into the working settings: removing and moving rows below changes the edited list
  // itself, not a copy.
  auto& accounts = form.working.debrid_accounts;
  const std::shared_ptr<secrets::Keychain> keychain = secrets::shared_keychain();
  // The lambda refers to the local keychain pointer, so this view must not outlive the function.
  // With no keychain, no key counts as an unread reference and the view is not locked.
  const KeychainView view{.has = [&](std::string_view key) { return keychain && keychain->holds_unread_reference(key); },
                          .locked = keychain && keychain->status() == secrets::StorageStatus::locked};
  const std::vector<Row> rows = account_rows(accounts, view);
  constexpr std::array kColumns{TableColumn{"Service", 110}, TableColumn{"Account", 205}, TableColumn{"State", 387}};
  const TableAnswer table = list_table(b, form, kAccountsTable, 21, 93, 404, 217, kColumns, rows, false,
                                        "Debrid service accounts");
  const std::optional<std::size_t> at = table.selected;
  const auto kind = [](bool on) { return on ? winui::ButtonKind::normal : winui::ButtonKind::disabled; };
  const auto add = dialogs::dialog_button(b, 21, 225, 90, "Add...", winui::ButtonKind::normal);
  // Remove, Up and Down need a selected row, and the ends of the list limit the moves: with three
  // accounts, row 0 has Up disabled and row 2 has Down disabled, since 2 + 1 is not below 3.
  const auto remove = dialogs::dialog_button(b, 117, 225, 90, "Remove", kind(at.has_value()));
  const auto up = dialogs::dialog_button(b, 213, 225, 90, "Up", kind(at && *at > 0));
  const auto down = dialogs::dialog_button(b, 309, 225, 95, "Down", kind(at && *at + 1 < accounts.size()));
  // From here on the selected index is dereferenced, so a frame without a selection must leave
  // now; a delete request without a selected row is ignored this way.
  if (!at) return add.clicked;
  // At most one change is made per frame, which keeps the index valid for the branch that uses it.
  if (remove.clicked || table.delete_requested) {
    accounts.erase(accounts.begin() + static_cast<std::ptrdiff_t>(*at));
    // After the erase the old index would point at the account that followed, and a second press
    // of Remove would take that one too.
    select_table_row(form, kAccountsTable, std::nullopt);
  } else if (up.clicked && *at > 0) {
    std::swap(accounts[*at], accounts[*at - 1]);
    // The selection moves with the account, so pressing Up again carries the same account further
    // instead of swapping the two back.
    select_table_row(form, kAccountsTable, *at - 1);
  } else if (down.clicked && *at + 1 < accounts.size()) {
    std::swap(accounts[*at], accounts[*at + 1]);
    select_table_row(form, kAccountsTable, *at + 1);
  }
  return add.clicked;
}

// The code the service showed, the buttons beside it and what to do with it.
void code_shown(dialog::BodyContext& b, const app_debrid::ShowCode& shown) {
  const theme::ThemePalette& pal = theme::current_palette();
  text::TextPainter big(text::shaper(fonts::Family::tahoma_bold, 18));
  // The painter's width is already in window units, so it is added after at_x has converted the
  // design position. The code is painted from the left edge of the mirrored place, which puts it
  // on the proper side in a right-to-left layout.
  const widgets::RectF place = widgets::mirror_rect({b.at_x(14), b.at_y(60), b.at_x(14) + big.width(shown.code), b.at_y(80)});
  dialogs::record_text(big.paint(b.painter.list, place.min_x, b.at_y(78), shown.code, pal[Role::text]), shown.code);
  const float left = std::min(std::ceil(big.width(shown.code) / b.scale) + 26, 200.0f);
  const float copy_x = std::max(200.0f, left);
  if (dialogs::dialog_button(b, copy_x, 80, 90, "Copy code", winui::ButtonKind::normal).clicked)
    (void)window::copy_to_system_clipboard(process::offscreen(), shown.code);
  if (dialogs::dialog_button(b, copy_x + 96, 80, 110, "Open the page", winui::ButtonKind::normal).clicked) open_page(shown.url);
  // The address is isolated as left-to-right text so that its parts keep their order inside a
  // right-to-left sentence.
  const std::string text = intl::fill_placeholders(
      i18n::tr("Type this code at {page} and allow Zaro; waiting for you (the code expires in {time})."),
      {{"page", intl::isolate_ltr(shown.url)}, {"time", code_time_left(shown.expires_at, std::chrono::steady_clock::now())}});
  page_wrapped(b, 14, 120, 406, 14, text, pal[Role::text]);
  // The time left changes without any input, so the dialog asks to be drawn again each second
  // while the code is shown.
  window::repaint_after(std::chrono::seconds(1));
}

}  // namespace

// With 545 seconds left this gives 545 / 60 = 9 and 545 % 60 = 5, so "9:05". Fractions of a second
// are cut off, minutes run past 59 without hours, and a passed expiry counts as 0 rather than
// negative. The digits are then those of the current language.
std::string code_time_left(std::chrono::steady_clock::time_point expires_at, std::chrono::steady_clock::time_point now) {
  const long long left = expires_at > now ? std::chrono::duration_cast<std::chrono::seconds>(expires_at - now).count() : 0;
  return i18n::in_language_digits(fmt::format("{}:{:02}", left / 60, left % 60));
}

// The two switches write straight into the working settings. The one for torrents takes debrid_on
// as its enabled flag, so it follows the switch above it within the same frame.
void accounts_page(PageContext& page) {
  dialog::BodyContext& b = page.body;
  app::OptionsForm& form = page.form;
  settings::Settings& s = form.working;
  const theme::ThemePalette& pal = theme::current_palette();
  page_header(b, 18, "Debrid service accounts", 117, 63, 399);
  // Adding only opens the dialog; the list itself changes later, through apply_account.
  if (accounts_table(b, form)) app::open_account_editor(page.app);
  page_wrapped(b, 21, 256, 404, 14,
               i18n::tr("Experimental: built from the services' public API documentation, not yet confirmed with real "
                        "accounts."),
               pal[Role::warning]);
  (void)winui::check_box(b.text, b.at_x(21), b.at_y(302), s.debrid_on, "Download supported file-host links through these accounts",
                         true, b.at_x(404));
  (void)winui::check_box(b.text, b.at_x(21), b.at_y(324), s.debrid_torrents,
                         "Send torrents and magnet links to the first account instead of to peers", s.debrid_on, b.at_x(404));
  // The number of wrapped lines is kept because it varies with the translation and places the
  // storage text below: four lines put it at 358 + 56 + 6 = 420.
  const std::size_t lines = page_wrapped(
      b, 21, 358, 404, 14,
      i18n::tr("A debrid service downloads a file host's link with your own paid account and gives Zaro a direct link. "
               "Use only your own account: sharing an account or its links breaks the services' terms and can get it "
               "suspended. Downloads the browser already started stay as they are."),
      pal[Role::text]);
  const std::shared_ptr<secrets::Keychain> keychain = secrets::shared_keychain();
  const std::string_view kept = keychain ? storage_text(keychain->poll_status()) : std::string_view();
  // Without an answer yet, the page is drawn again after 200 ms to poll once more; otherwise the
  // text would appear only at the next input. A null keychain gives the empty text as well.
  if (kept.empty()) {
    window::repaint_after(std::chrono::milliseconds(200));
  } else {
    page_wrapped(b, 21, 358 + 14 * static_cast<float>(lines) + 6, 404, 14, kept, pal[Role::text]);
  }
}

// Draws one frame of the dialog and returns its answer. A state that is not an AccountEditor gives
// 2, the same value browser_test_body returns for Close.
int account_editor_body(dialog::BodyContext& b, app::OptionsSubDialog& edited) {
  auto* editor = dynamic_cast<app::AccountEditor*>(edited.state.get());
  if (editor == nullptr) return 2;
  // The scope is a named local so that mirroring covers every control down to the end of the body.
  widgets::MirrorScope span(b.x, b.at_x(kEditorWidth), b.right_to_left);
  const theme::ThemePalette& pal = theme::current_palette();
  // Read once into a local, so that the whole frame is drawn from one state even if the slot
  // changes meanwhile.
  const app_debrid::SignInState state = app_debrid::read_sign_in_state(*editor->slot);
  const bool busy = app::sign_in_busy(state);

  page_text(b, 14, 26, "Service:");
  std::vector<std::string> names;
  for (const ServiceKind service : kServices) names.emplace_back(debrid::service_display_name(service));
  const std::size_t chosen = static_cast<std::size_t>(std::ranges::find(kServices, editor->service) - kServices.begin());
  const winui::ComboResult picked = winui::combo_box(b.text, {b.at_x(90), b.at_y(12), b.at_x(290), b.at_y(33)}, names, chosen,
                                                     !busy, "opt-account-service", b.scale, names);
  dialogs::name_last_control(i18n::tr("Service:"));
  // Choosing the service that is already set changes nothing, so a typed token and the sign-in's
  // state survive it. The range check guards the array access.
  if (picked.changed && picked.selected < kServices.size() && kServices[picked.selected] != editor->service) {
    editor->service = kServices[picked.selected];
    // The token and any sign-in result belong to the former service, so both are dropped with it.
    editor->token.clear();
    app_debrid::set_sign_in_state(*editor->slot, app_debrid::Idle{}, {});
  }
  // For this service the browser button is disabled, leaving the pasted key as the way to sign in.
  const bool premiumize = editor->service == ServiceKind::premiumize;
  const auto browser = dialogs::dialog_button(b, 14, 44, 220, "Sign in in the browser",
                                              busy || premiumize ? winui::ButtonKind::disabled : winui::ButtonKind::normal);
  // setup_of passes this same stop flag on, so it has to be lowered before the sign-in starts.
  if (browser.clicked && !busy && !premiumize) {
    *editor->stop = false;
    app_debrid::start_browser_sign_in(setup_of(*editor));
  }
  if (const auto* shown = std::get_if<app_debrid::ShowCode>(&state)) code_shown(b, *shown);

  page_text(b, 14, 178, premiumize ? "Paste your API key (from the service's Account page):" : "Or paste your API token:");
  // Layout is in design units, so the measured caption is divided by the scale. A caption 150 wide
  // at scale 1.5 gives 100 + 16 = 116; the button then starts at 406 - 116 = 290 and the edit box
  // ends at 284.
  const float use_width = std::clamp(std::ceil(b.text.width(i18n::tr("Use the token")) / b.scale) + 16, 106.0f, 200.0f);
  const float use_x = 406 - use_width;
  // A token of nothing but blanks counts as missing and leaves the button disabled.
  const bool has_token = !ascii::trim(editor->token).empty();
  const auto use = dialogs::dialog_button(b, use_x, 186, use_width, "Use the token",
                                          busy || !has_token ? winui::ButtonKind::disabled : winui::ButtonKind::normal);
  (void)winui::edit_box({b.at_x(14), b.at_y(186), b.at_x(use_x - 6), b.at_y(207)}, editor->token, !busy, false, true);
  dialogs::name_last_control(i18n::tr(premiumize ? "Paste your API key (from the service's Account page):" : "Or paste your API token:"));
  // Handled after the edit box has taken this frame's input, so the sign-in gets the token as the
  // box now holds it.
  if (use.clicked && !busy && has_token) app_debrid::start_token_sign_in(setup_of(*editor), editor->token);
  const float caption = std::ceil(b.text.width(i18n::tr("Find my token")) / b.scale);
  // A caption of 156 keeps the usual 160, while one of 157 gets 173. The cap of 392 ends the
  // button at 406, the right edge of the other controls.
  const float find_width = caption <= 156 ? 160 : std::min(392.0f, caption + 16);
  if (dialogs::dialog_button(b, 14, 212, find_width, "Find my token", winui::ButtonKind::normal).clicked)
    open_page(std::string(token_page(editor->service)));

  std::string status;
  palette::Colour colour = pal[Role::text];
  // Idle and ShowCode match no branch and leave the status empty; code_shown has already drawn the
  // text for the latter.
  if (std::holds_alternative<app_debrid::Starting>(state) || std::holds_alternative<app_debrid::Checking>(state)) {
    status = i18n::tr("Asking the service...");
  } else if (const auto* in = std::get_if<app_debrid::SignedIn>(&state)) {
    status = intl::fill_placeholders(i18n::tr("Signed in as {user} ({state})"),
                                     {{"user", intl::isolate_ltr(in->user)}, {"state", in->state}});
  } else if (const auto* failed = std::get_if<app_debrid::Failed>(&state)) {
    status = failed->message;
    colour = pal[Role::error];
  }
  if (!status.empty()) {
    const paint::Label line = paint::label_with_tip(b.painter, b.text, b.at_x(14), b.at_y(252), status, colour, b.at_x(406),
                                                    paint::full_text_id({"opt-account-state"}));
    dialogs::record_text(line.rect, status);
  }
  // The last argument ties OK to a confirmed sign-in; starting, checking or failing keeps it
  // disabled.
  return ok_cancel_bar(b, 252, 266, std::holds_alternative<app_debrid::SignedIn>(state));
}

// A state of any other type leaves the working settings untouched.
void apply_account(const app::OptionsSubDialog& edited, settings::Settings& working) {
  if (const auto* editor = dynamic_cast<const app::AccountEditor*>(edited.state.get()))
    app::add_signed_in_account(*editor, working);
}

}  // namespace options
