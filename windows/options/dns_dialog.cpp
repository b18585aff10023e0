/*
 * Edits a private copy of the DNS choices and writes it to the working settings only when it is
 * applied. Opening the dialog builds the form from the settings; each frame then draws the
 * transport and server fields, checks the form and shows one result line. The same check decides
 * whether OK and Test can be pressed. A test runs elsewhere and leaves its answer in an object
 * shared with the form, which the frame reads under that object's mutex.
 */
#include "windows/options/dns_dialog.h"

#include <array>
#include <memory>
#include <string>

#include "app/dns/dns_form.h"
#include "texts/ui_language.h"
#include "engine/net/dns_providers.h"
#include "ui/controls/check_box.h"
#include "ui/controls/edit_box.h"
#include "ui/paint/full_text.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/mirror.h"
#include "ui/window/window_shell.h"
#include "windows/dialogs/body_parts.h"
#include "windows/optparts/page_parts.h"

namespace options {
namespace {

using theme::Role;
constexpr float kDnsWidth = 400;

// The cast gives null when the sub-dialog has no state or holds another dialog's, so the caller
// has to test the result before using it.
DnsForm* form_of(app::OptionsSubDialog& edited) { return dynamic_cast<DnsForm*>(edited.state.get()); }

// A label ending at x 130 and its edit box from x 138 to 386, 21 pt high from `top`.
void labelled_edit(dialog::BodyContext& b, float top, std::string_view english, std::string& text, bool enabled) {
  page_text_ending(b, 130, top + 14, english);
  (void)winui::edit_box({b.at_x(138), b.at_y(top), b.at_x(386), b.at_y(top + 21)}, text, enabled, false, false);
  // This names whichever control was drawn last, so it must follow the edit box directly; another
  // control in between would take the name instead.
  dialogs::name_last_control(i18n::tr(english));
}

// The provider's server over the chosen transport, as the dialog shows it.
std::string provider_server(const dns::DnsProvider& provider, std::uint8_t mode) {
  // Over TLS a server is shown by its certificate name and over HTTPS by its URL. Any other mode
  // lists the plain servers, joined without a leading separator: "a" and "b" give "a, b".
  if (mode == 2) return std::string(provider.tls_name);
  if (mode == 3) return std::string(provider.doh_url);
  std::string joined;
  for (const std::string_view server : provider.servers) joined += (joined.empty() ? "" : ", ") + std::string(server);
  return joined;
}

// Modes are numbered from 1 and the radio buttons from 0, so button 2, DNS over HTTPS, stands for
// mode 3. `kHow` must keep this order, since the mode tests elsewhere in the dialog rely on the
// numbers.
void transport_radios(dialog::BodyContext& b, DnsFormKeys& keys) {
  page_text(b, 14, 22, "Ask it with:");
  constexpr std::array<std::string_view, 3> kHow{"plain DNS", "DNS over TLS", "DNS over HTTPS"};
  std::array<winui::ControlResponse, 3> radios;
  for (std::size_t i = 0; i < radios.size(); ++i) {
    const auto mode = static_cast<std::uint8_t>(i + 1);
    // Plain DNS can't be chosen with this provider, which is told apart by the Configuration ID
    // that the server fields ask for.
    const bool enabled = !(mode == 1 && keys.provider == "nextdns");
    radios[i] = winui::radio_button(b.text, b.at_x(24), b.at_y(32 + 20 * static_cast<float>(i)), keys.mode == mode, enabled,
                                    b.at_x(386), kHow[i]);
    if (radios[i].clicked && enabled) keys.mode = mode;
  }
  if (const auto moved = winui::move_focus_in_group(radios)) {
    // Keyboard movement arrives separately from clicks, so the exclusion of plain DNS is repeated
    // here; otherwise the arrow keys could select the disabled button.
    if (!(*moved == 0 && keys.provider == "nextdns")) keys.mode = static_cast<std::uint8_t>(*moved + 1);
  }
}

void server_fields(dialog::BodyContext& b, DnsFormKeys& keys) {
  const theme::ThemePalette& pal = theme::current_palette();
  // A known provider gets its server as read-only text and returns early. A name that finds no
  // provider means the user's own servers, with the edit boxes below.
  if (const dns::DnsProvider* provider = dns::provider_by_name(keys.provider)) {
    page_text_ending(b, 130, 112, "Server:");
    const std::string server = provider_server(*provider, keys.mode);
    const paint::Label shown = paint::label_with_tip(b.painter, b.text, b.at_x(138), b.at_y(112), server,
                                                     pal[Role::text_disabled], b.at_x(386), paint::full_text_id({"dns-server"}));
    dialogs::record_text(shown.rect, server);
    if (provider->key == "nextdns") labelled_edit(b, 122, "Configuration ID:", keys.nextdns_id, keys.mode != 1);
    return;
  }
  // `keys.servers` backs a field in every mode: optional addresses over HTTPS, the servers
  // themselves otherwise. Text typed there therefore stays when the transport is switched.
  if (keys.mode == 3) {
    labelled_edit(b, 98, "Address:", keys.doh_url, true);
    labelled_edit(b, 124, "IP addresses (optional):", keys.servers, true);
  } else {
    labelled_edit(b, 98, "Servers:", keys.servers, true);
    if (keys.mode == 2) labelled_edit(b, 124, "Certificate name:", keys.tls_name, true);
  }
}

}  // namespace

// The form starts as a snapshot of the working settings, so closing the dialog without applying it
// leaves them as they were.
void open_dns_dialog(app::OptionsForm& form) {
  form.sub_dialog = app::OptionsSubDialog{.id = "opt-dns", .state = std::make_shared<DnsForm>(dns_form_from_settings(form.working))};
}

int dns_settings_body(dialog::BodyContext& b, app::OptionsSubDialog& edited) {
  DnsForm* form = form_of(edited);
  if (form == nullptr) return 2;
  widgets::MirrorScope span(b.x, b.at_x(kDnsWidth), b.right_to_left);
  const theme::ThemePalette& pal = theme::current_palette();
  DnsFormKeys& keys = form->keys;
  // The fields are drawn before the form is checked, so the error line, Test and OK all reflect
  // what was typed or clicked in this frame.
  transport_radios(b, keys);
  server_fields(b, keys);
  (void)winui::check_box(b.text, b.at_x(14), b.at_y(158), keys.fallback, "If it can't be reached, use the system's DNS", true,
                         b.at_x(386));
  page_wrapped(b, 14, 192, 386, 14,
               i18n::tr("Names in your hosts file and local names (single words, .local, .lan) stay with the system's DNS. "
                        "Video pages and torrent trackers use the system's DNS for now."),
               pal[Role::text]);

  const auto checked = check_dns_form(keys);
  std::optional<DnsTestAnswer> answer;
  bool asking = false;
  // The worker may store its answer at any moment, so it is copied under the lock and the lock is
  // released before any drawing. A test without an answer is one still running.
  if (form->test) {
    std::lock_guard lock(form->test->mu);
    answer = form->test->answer;
    asking = !answer.has_value();
  }
  const auto test = dialogs::dialog_button(b, 14, 232, 73, "Test",
                                           checked && !asking ? winui::ButtonKind::normal : winui::ButtonKind::disabled);
  if (test.clicked && checked && !asking) {
    // The callback captures nothing, so it remains valid if the dialog is closed before the worker
    // finishes. The old answer is dropped at once and this frame already shows "Asking...".
    form->test = start_dns_test(*checked, [] { window::wake_ui(); });
    answer.reset();
    asking = true;
  }
  std::string line;
  palette::Colour colour = pal[Role::text];
  // A failed check takes precedence over a running or finished test, because it explains why OK is
  // disabled.
  if (!checked) {
    line = checked.error();
    colour = pal[Role::error_strong];
  } else if (asking) {
    line = i18n::tr("Asking...");
  } else if (answer) {
    line = dns_test_text(*answer);
    if (!answer->ok) colour = pal[Role::error_strong];
  }
  if (!line.empty()) {
    const paint::Label shown = paint::label_with_tip(b.painter, b.text, b.at_x(95), b.at_y(247), line, colour, b.at_x(386),
                                                     paint::full_text_id({"dns-test"}));
    dialogs::record_text(shown.rect, line);
  }
  // A worker still asking wakes the window when it has its answer; until then the line waits.
  return ok_cancel_bar(b, 238, 278, checked.has_value());
}

// State of another type is ignored and the settings stay unchanged.
void apply_dns_settings(const app::OptionsSubDialog& edited, settings::Settings& working) {
  if (const auto* form = dynamic_cast<const DnsForm*>(edited.state.get())) apply_dns_form(*form, working);
}

}  // namespace options
