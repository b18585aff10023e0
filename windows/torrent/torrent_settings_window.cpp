#include "windows/torrent/torrent_settings_window.h"
#include "app/slots/window_slots.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "texts/ui_language.h"
#include "app/torrent/torrent_settings_apply.h"
#include "ui/controls/button.h"
#include "ui/controls/check_box.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/number_box.h"
#include "ui/dialog/body_helpers.h"
#include "ui/paint/full_text.h"
#include "ui/paint/primitives.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/dialog_state.h"
#include "ui/widgets/mirror.h"
#include "windows/dialogs/body_parts.h"
#include "windows/dialogs/dialog_request.h"

namespace torrentdlg {
namespace {

using torrents::NumberBox;
using widgets::RectF;

constexpr std::string_view kSettingsId = "torrent-settings";
constexpr float kSettingsWidth = 470, kSettingsHeight = 492;
constexpr float kCaptionRight = 326;  // the limit check boxes' captions end before their boxes
constexpr float kNoteRight = 456, kLinePitch = 13;

palette::Colour role(theme::Role r) { return theme::current_palette()[r]; }

// A one-line caption beside a box, cut at `right`, its whole text a tooltip and a text node of the window.
void unit_label(dialog::BodyContext& b, float x, float y, std::string_view english, bool muted, std::uint64_t tip) {
  const std::string_view text = i18n::tr(english);
  const paint::Label label = paint::label_with_tip(b.painter, b.text, b.at_x(x), b.at_y(y), text,
                                                   role(muted ? theme::Role::text_muted : theme::Role::text),
                                                   b.at_x(462), paint::full_text_id({kSettingsId, std::to_string(tip)}));
  dialogs::record_text(label.rect, text, false, label.text);
}

// A note wrapped at the window's right margin, a text node of the window: what its lines past the
// first add to the height of what follows.
float note(dialog::BodyContext& b, float x, float y, std::string_view english, bool muted) {
  const std::size_t lines = dialogs::paint_wrapped_lines(b, x, y, i18n::tr(english), kNoteRight, false,
                                                         role(muted ? theme::Role::text_muted : theme::Role::text));
  return kLinePitch * static_cast<float>(std::max<std::size_t>(lines, 1) - 1);
}

// A number box at the reading start in the UI language's digits, cleaned of what it does not take
// right after it is drawn.
void number(const RectF& rect, std::string& text, NumberBox kind, bool enabled, std::string_view name) {
  if (kind == NumberBox::ratio) {
    (void)winui::decimal_box(rect, text, enabled, 6);
  } else {
    (void)winui::digits_box(rect, text, enabled, kind == NumberBox::upload ? 9'999'999 : 999'999);
  }
  dialogs::name_last_control(i18n::tr(name));
  text = torrents::filter_number_text(kind, text);
}

// A box whose text stays at the left in every language (addresses read that way).
winui::EditResponse left_box(dialog::BodyContext& b, const RectF& rect, std::string& text, bool enabled) {
  return b.right_to_left ? winui::edit_box_trailing(rect, text, enabled) : winui::edit_box_leading(rect, text, enabled, false);
}

}  // namespace

std::optional<bool> torrent_settings_body(dialog::BodyContext& b, torrents::TorrentSettingsForm& f) {
  widgets::MirrorScope span(b.x, b.at_x(kSettingsWidth), b.right_to_left);
  torrents::TorrentNetworkSettings& n = f.network;
  // A note on more than one line moves everything under it down, and the window grows by as much.
  float down = 0;
  const auto y = [&](float at) { return b.at_y(at + down); };
  const auto rect = [&](float left, float top, float right, float bottom) {
    return rect_at(b, left, top + down, right, bottom + down);
  };

  // Sharing after the download and its limits.
  (void)winui::check_box(b.text, b.at_x(14), y(16), f.keep_sharing, "Keep sharing torrents after they finish");
  down += note(b, 32, 44 + down, "Off: a finished torrent stops, like any download.", true);
  const bool sharing = f.keep_sharing;
  (void)winui::check_box(b.text, b.at_x(32), y(60), f.ratio_on, "Stop sharing at a share ratio of", sharing,
                         b.at_x(kCaptionRight));
  number(rect(330, 57, 390, 79), f.ratio_text, NumberBox::ratio, sharing && f.ratio_on, "Share ratio");
  (void)winui::check_box(b.text, b.at_x(32), y(84), f.minutes_on, "Stop sharing after sharing for", sharing,
                         b.at_x(kCaptionRight));
  const bool minutes_box = sharing && f.minutes_on;
  number(rect(330, 81, 390, 103), f.minutes_text, NumberBox::minutes, minutes_box, "Sharing minutes");
  unit_label(b, 396, 96 + down, "minutes", !minutes_box, 8);

  (void)winui::check_box(b.text, b.at_x(14), y(108), f.associations,
                         "Open magnet links and .torrent files with Zaro Download");
  down += note(b, 32, 136 + down, "For your user account only. Another app chosen in \"Open with\" stays first.", true);
  paint::etched_separator(b.painter, b.at_x(14), y(150), b.pt(442));

  // How the session reaches peers.
  (void)winui::check_box(b.text, b.at_x(14), y(160), n.incoming, "Accept incoming connections");
  const std::string_view port_caption = i18n::tr("Port:");
  dialogs::record_text(
      paint::label_clipped(b.painter, b.text, b.at_x(380), y(174), port_caption, role(theme::Role::text)).rect,
      port_caption);
  // A port number stays at the left in every language.
  (void)winui::digits_box(rect(386, 158, 456, 180), f.port_text, n.incoming, 99'999, true);
  dialogs::name_last_control(port_caption);
  f.port_text = torrents::filter_number_text(NumberBox::port, f.port_text);
  (void)winui::check_box(b.text, b.at_x(32), y(184), n.upnp, "Map the port on the router (UPnP)", n.incoming);
  (void)winui::check_box(b.text, b.at_x(14), y(208), n.dht, "Find peers through the DHT");
  (void)winui::check_box(b.text, b.at_x(14), y(232), n.lsd, "Find peers on the local network");
  down += note(b, 32, 260 + down, "It tells the computers on your network which torrents you have.", true);
  // Offered once a SOCKS5 proxy is set; a ticked box stays free to be unticked.
  const bool proxy_enabled = f.proxy_available || n.proxy;
  (void)winui::check_box(b.text, b.at_x(14), y(274), n.proxy, "Use the proxy (Options → Proxy / Socks, SOCKS5)",
                         proxy_enabled);
  if (!proxy_enabled) {
    paint::hover_full_text(widgets::mirror_rect(rect(14, 274, 456, 290)), paint::full_text_id({kSettingsId, "proxy"}),
                           i18n::tr("Set a socks5:// proxy in Options → Proxy / Socks first"));
  }
  down += note(b, 32, 302 + down, "With it, incoming connections, the DHT and local peers are off.", true);
  (void)winui::check_box(b.text, b.at_x(14), y(316), n.stop_idle, "Stop the torrent engine when no torrent is running");

  // Uploads and the block list.
  (void)winui::check_box(b.text, b.at_x(14), y(340), f.upload_on, "Limit uploading for all torrents to", true,
                         b.at_x(kCaptionRight));
  number(rect(330, 337, 390, 359), f.upload_text, NumberBox::upload, f.upload_on, "Upload limit");
  unit_label(b, 396, 352 + down, "KBytes/sec", !f.upload_on, 7);
  // The caption's lines past the first go above the box under it.
  down += note(b, 14, 378 + down, "Block the addresses in this list (P2P or eMule format):", false);
  (void)left_box(b, rect(14, 384, 456, 406), n.blocklist, true);
  dialogs::name_last_control(i18n::tr("Block list"));
  down += note(b, 14, 424 + down, "Fetched again every 7 days. Changes apply when no torrent is running.", true);

  const auto ok = winui::button_caption(b.text, rect(298, 460, 375, 481), "OK", winui::ButtonKind::default_button, b.scale);
  const auto cancel = winui::button_caption(b.text, rect(381, 460, 458, 481), "Cancel", winui::ButtonKind::normal, b.scale);
  dialogs::keep_grown(kSettingsId, down);
  const widgets::FrameInput& in = widgets::current_input();
  if (cancel.clicked || widgets::escape_pressed(in)) return false;
  if (ok.clicked || widgets::enter_pressed(in)) return true;
  return std::nullopt;
}

void run_torrent_settings_window(app::App& app) {
  if (!app.slots->torrent_settings) return;
  const float grown = dialogs::grown_height(kSettingsId).value_or(0);
  const dialog::DialogRequest request =
      dialogs::dialog_request(kSettingsId, "Torrent settings", kSettingsWidth, kSettingsHeight + grown);
  std::optional<torrents::TorrentSettingsForm>* slot = &app.slots->torrent_settings;
  // A close through the caption gives Cancel, also over an OK of the same frame.
  const auto answer = dialog::show_dialog<bool>(
      request,
      [slot](dialog::BodyContext& b) -> std::optional<bool> {
        if (!*slot) return false;
        return torrent_settings_body(b, **slot);
      },
      false);
  if (!answer || !app.slots->torrent_settings) return;
  const torrents::TorrentSettingsValues values = torrents::read_torrent_settings(*app.slots->torrent_settings);
  app.slots->torrent_settings.reset();
  if (*answer) torrents::apply_torrent_settings(app, values);
}

}  // namespace torrentdlg
