// The remote-control page: the service on or off, the address and port it listens on, what the
// running service is doing with its certificate's fingerprint, the paired devices (Remove acts on
// the service at once) and "Pair a device...", which hands the page's settings to the service
// before OK and opens the pairing window.
#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/options/remote_choice.h"
#include "app/remote/remote_service.h"
#include "texts/language_digits.h"
#include "texts/ui_language.h"
#include "core/ascii.h"
#include "engine/net/adapters.h"
#include "i18n/placeholders.h"
#include "ui/controls/check_box.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/number_box.h"
#include "ui/controls/readonly_field.h"
#include "ui/paint/full_text.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/mirror.h"
#include "windows/dialogs/body_parts.h"
#include "windows/optparts/adapter_list.h"
#include "windows/optparts/list_table.h"
#include "windows/options/remote_page.h"
#include "windows/optparts/page_parts.h"
#include "windows/optparts/table_rows.h"

namespace options {
namespace {

using theme::Role;

// list_table and select_table_row must both get this key, or clearing the selection after a
// removal would miss the table on the page.
constexpr std::string_view kDevicesTable = "opt-remote-devices";

// Null in two cases: the app has no remote part, or that part holds no service. The page tests the
// pointer for both at once.
remote::RemoteServer* service_of(const app::App& app) { return app.remote ? app.remote->service.get() : nullptr; }

}  // namespace

std::vector<ListenChoice> listen_choices(std::span<const net::AdapterInfo> adapters, std::string_view saved) {
  // The first entry's empty value is what a blank setting matches, so an unset address selects
  // this entry instead of adding a nameless one at the end.
  std::vector<ListenChoice> choices{{std::string(i18n::tr("Every local network address")), ""},
                                    {std::string(i18n::tr("This computer only (127.0.0.1)")), "127.0.0.1"}};
  for (const net::AdapterInfo& adapter : adapters) {
    const auto add = [&](const std::string& ip) { choices.push_back({adapter.name + " \u2014 " + ip, ip}); };
    for (const auto& ip : adapter.ipv4) add(ip.to_string());
    for (const auto& ip : adapter.ipv6) add(ip.to_string());
  }
  const std::string wanted(ascii::trim(saved));
  // After this step some entry holds the trimmed saved address; remote_page leans on that when it
  // looks up the chosen index.
  if (std::ranges::none_of(choices, [&](const ListenChoice& c) { return c.value == wanted; }))
    choices.push_back({intl::fill_placeholders(i18n::tr("{adapter} (not connected)"), {{"adapter", wanted}}), wanted});
  return choices;
}

// Draws and handles input in one pass, top to bottom: controls write into the form's working copy,
// and the parts below read it back in the same pass. The service is asked for its state anew on
// each call.
void remote_page(PageContext& page) {
  dialog::BodyContext& b = page.body;
  app::OptionsForm& form = page.form;
  settings::Settings& s = form.working;
  const theme::ThemePalette& pal = theme::current_palette();
  remote::RemoteServer* service = service_of(page.app);

  page_header_ending(b, 22, "Remote control", 406, 61, 406);
  (void)winui::check_box(b.text, b.at_x(21), b.at_y(92), s.remote_on,
                         "Let phones and computers on the local network control Zaro", true, b.at_x(406));
  // Taken after the check box, so a click enables or greys the controls below at once.
  const bool on = s.remote_on;
  const palette::Colour caption = on ? pal[Role::text] : pal[Role::text_disabled];

  const std::string_view listen_caption = i18n::tr("Listen on:");
  dialogs::record_text(b.text.paint(b.painter.list, b.at_x(21), b.at_y(131), listen_caption, caption, b.right_to_left),
                       listen_caption);
  const std::vector<ListenChoice> choices = listen_choices(listed_adapters(), s.remote_listen);
  std::vector<std::string> shown;
  for (const ListenChoice& c : choices) shown.push_back(c.shown);
  // Trimmed the same way as in listen_choices, which adds an unknown address to the list itself,
  // so the search finds an entry and the index is in range.
  const std::string wanted(ascii::trim(s.remote_listen));
  const auto at = std::ranges::find_if(choices, [&](const ListenChoice& c) { return c.value == wanted; });
  const std::size_t chosen = static_cast<std::size_t>(at - choices.begin());
  const winui::ComboResult picked =
      winui::combo_box(b.text, {b.at_x(130), b.at_y(118), b.at_x(408), b.at_y(139)}, shown, chosen, on, "opt-remote-at", b.scale);
  if (picked.changed && picked.selected < choices.size()) s.remote_listen = choices[picked.selected].value;

  const std::string_view port_caption = i18n::tr("Port:");
  dialogs::record_text(b.text.paint(b.painter.list, b.at_x(21), b.at_y(159), port_caption, caption, b.right_to_left),
                       port_caption);
  const auto port_box = winui::spin_box({b.at_x(130), b.at_y(146), b.at_x(210), b.at_y(167)}, form.port_text, 1024, 65535,
                                        on, "opt-remote-port");
  name_control(port_box.id, port_caption);

  group_frame(b, 16, 178, 392, 96, "Status");
  std::string status;
  palette::Colour status_colour = pal[Role::text];
  std::optional<std::string> address;
  // While the form would give other remote settings than those the window opened with, the
  // service's state would not describe what the page shows. A note takes its place and the address
  // field stays away.
  if (app::wanted_remote_settings(form) != app::remote_settings(form.opened)) {
    status = i18n::tr("The changes apply when you click OK.");
  } else {
    // With no service a default status takes its place. The listening case uses the pointer
    // untested, so that default must not be of kind listening.
    const remote::ServerStatus now = service ? service->status() : remote::ServerStatus{};
    using Kind = remote::ServerStatus::Kind;
    switch (now.kind) {
      case Kind::off:
        status = i18n::tr("Off: nothing on the network can reach Zaro.");
        break;
      case Kind::listening: {
        status = i18n::tr("On. On the phone, open this address:");
        const std::vector<std::string> listening = service->listen_addresses();
        // One address is shown even when the service listens on several; with an empty list the
        // field is left out, as front() needs an element.
        if (!listening.empty()) address = listening.front();
        break;
      }
      case Kind::no_address:
        status = i18n::tr("No local network now: it starts when the computer joins one.");
        status_colour = pal[Role::error_strong];
        break;
      case Kind::port_in_use:
        status = intl::fill_placeholders(i18n::tr("Port {port} is used by another program: choose another."),
                                         {{"port", i18n::in_language_digits(std::to_string(now.port))}});
        status_colour = pal[Role::error_strong];
        break;
      case Kind::failed:
        status = intl::fill_placeholders(i18n::tr("It could not start: {error}"), {{"error", now.message}});
        status_colour = pal[Role::error_strong];
        break;
    }
  }
  const paint::Label line = paint::label_with_tip(b.painter, b.text, b.at_x(30), b.at_y(207), status, status_colour,
                                                  b.at_x(400), paint::full_text_id({"opt-remote-state"}));
  dialogs::record_text(line.rect, status);
  if (address)
    (void)winui::readonly_field(b.text, {b.at_x(30), b.at_y(215), b.at_x(394), b.at_y(236)}, *address, true,
                                "opt-remote-address", b.scale);
  // Depends on the service alone, so the fingerprint can stay in view while changes wait for OK.
  // isolate_ltr keeps it reading left to right inside a right-to-left translation.
  if (const std::optional<std::string> fingerprint = service ? service->certificate_fingerprint() : std::nullopt) {
    const std::string cert = intl::fill_placeholders(i18n::tr("Certificate (SHA-256): {fingerprint}"),
                                                     {{"fingerprint", intl::isolate_ltr(*fingerprint)}});
    const paint::Label shown_cert = paint::label_with_tip(b.painter, b.text, b.at_x(30), b.at_y(260), cert, pal[Role::text],
                                                          b.at_x(400), paint::full_text_id({"opt-remote-cert"}));
    dialogs::record_text(shown_cert.rect, cert);
  }

  page_text(b, 21, 296, "Paired devices:");
  // A table row's index is used further down as an index into this list, so the times and the rows
  // must keep its order.
  const std::vector<remote::Device> devices = service ? service->paired_devices() : std::vector<remote::Device>{};
  std::vector<DeviceTimes> times;
  for (const remote::Device& d : devices) times.push_back({d.name, d.added, d.seen});
  const std::vector<Row> rows = paired_device_rows(times);
  constexpr std::array kColumns{TableColumn{"Device", 120}, TableColumn{"Paired", 256}, TableColumn{"Last seen", 392}};
  const TableAnswer table = list_table(b, form, kDevicesTable, 16, 302, 408, 390, kColumns, rows, false,
                                        "Paired devices:");

  const auto pair = dialogs::dialog_button(b, 16, 398, 130, "Pair a device...",
                                           on ? winui::ButtonKind::normal : winui::ButtonKind::disabled);
  // Tells why the button is grey, over the same place: x 146 is the button's left edge 16 plus its
  // width 130, so moving the button means moving this rectangle.
  if (!on)
    paint::hover_full_text(widgets::mirror_rect({b.at_x(16), b.at_y(398), b.at_x(146), b.at_y(419)}),
                           paint::full_text_id({"opt-remote-pair-off"}), i18n::tr("Turn on the remote control first."));
  const auto remove = dialogs::dialog_button(b, 154, 398, 90, "Remove",
                                             table.selected ? winui::ButtonKind::normal : winui::ButtonKind::disabled);
  if ((remove.clicked || table.delete_requested) && table.selected) {
    if (service && *table.selected < devices.size()) service->forget_device(devices[*table.selected].id);
    // Dropped because the rows behind the removed one move up: after removing row 1 of rows 0 to
    // 2, the old row 2 would stand at index 1, selected and open to removal by a second click.
    select_table_row(form, kDevicesTable, std::nullopt);
  }
  page_wrapped(b, 21, 438, 406, 13,
               i18n::tr("Only paired devices see or change anything. The first time, the phone's browser warns about "
                        "Zaro's own certificate: its fingerprint is the one above."),
               pal[Role::text]);
  // Comes last, when the controls above have written this pass's changes to the form.
  if (pair.clicked && on) app::apply_remote_and_pair(page.app);
}

}  // namespace options
