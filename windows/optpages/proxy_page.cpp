/*
 * Lays out the proxy page at fixed coordinates and edits the Options window's working settings in
 * place while painting. The order within a frame matters: "Get System" and the mode buttons come
 * first, then the flags that enable the script and manual fields are taken from the mode, then
 * those fields are painted. A change of mode therefore shows in the fields in the same frame. The
 * adapter section lists and resolves the adapters anew on each call and keeps the choice by name.
 */
#include "windows/optpages/proxy_page.h"

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "texts/ui_language.h"
#include "engine/net/adapters.h"
#include "i18n/placeholders.h"
#include "ui/controls/button.h"
#include "ui/controls/caption_toggle.h"
#include "ui/controls/check_box.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/number_box.h"
#include "ui/paint/full_text.h"
#include "ui/paint/primitives.h"
#include "ui/paint/text_painters.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/mirror.h"
#include "windows/dialogs/body_parts.h"
#include "windows/optpages/system_proxy_fields.h"
#include "windows/optparts/adapter_list.h"
#include "windows/optparts/page_parts.h"

namespace optpages {
namespace {

using widgets::RectF;

// Places a rectangle given in page points in the window. It does not mirror; a caller that needs
// that wraps the result in `mirror_rect`.
RectF at(dialog::BodyContext& b, float x0, float y0, float x1, float y1) {
  return {b.at_x(x0), b.at_y(y0), b.at_x(x1), b.at_y(y1)};
}

// Only A to Z change, whatever the locale, so the bytes of a UTF-8 name outside ASCII stay as they
// are.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The setting holds the adapter's name and not its position, so it survives a change in the order
// of the list.
void adapter_section(dialog::BodyContext& b, settings::Settings& s) {
  paint::etched_separator(b.painter, b.at_x(21), b.at_y(372), b.pt(381));
  options::page_text(b, 27, 395, "Network adapter:");
  const std::vector<net::AdapterInfo> list = options::listed_adapters();
  // `names` and `labels` run in parallel and must grow together, since the index picked among the
  // labels is used in `names`. Entry 0, the empty name, stands for any adapter.
  std::vector<std::string> names{""}, labels{std::string(i18n::tr("Any (the system chooses)"))};
  for (const net::AdapterInfo& a : list) {
    names.push_back(a.name);
    // The first IPv4 address is preferred, then the first IPv6 one; an adapter with neither is
    // labelled as not connected.
    if (!a.ipv4.empty()) labels.push_back(a.name + " \u2014 " + a.ipv4.front().to_string());
    else if (!a.ipv6.empty()) labels.push_back(a.name + " \u2014 " + a.ipv6.front().to_string());
    else labels.push_back(intl::fill_placeholders(i18n::tr("{adapter} (not connected)"), {{"adapter", a.name}}));
  }
  std::string wanted(s.net_adapter);
  const std::size_t first = wanted.find_first_not_of(" \t\r\n");
  // " eth0 " has its first letter at 1 and its last at 4, so 4 characters are kept. A name of
  // blanks alone becomes empty and matches entry 0.
  wanted = first == std::string::npos ? std::string() : wanted.substr(first, wanted.find_last_not_of(" \t\r\n") - first + 1);
  // A name that is not in the list leaves entry 0 chosen; the setting itself is not touched.
  std::size_t chosen = 0;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (ascii_lower(names[i]) == ascii_lower(wanted)) {
      chosen = i;
      break;
    }
  const auto picked = winui::combo_box(b.text, at(b, 130, 380, 395, 401), labels, chosen, true, "opt-adapter", b.scale);
  dialogs::name_last_control(i18n::tr("Network adapter"));
  // Written only when the selection moves, so painting the page never rewrites the saved spelling.
  if (picked.selected != chosen) s.net_adapter = names[picked.selected];

  // Resolved after the combo box, so the text below already describes an adapter picked in this
  // frame.
  const net::AdapterChoice choice = net::resolve_adapter(s.net_adapter, list);
  const theme::ThemePalette& pal = theme::current_palette();
  std::string state;
  palette::Colour colour = pal[theme::Role::text];
  if (choice.is_none()) {
    state = i18n::tr("Each connection takes the system's route.");
  } else if (const std::string* name = choice.name_only()) {
    state = intl::fill_placeholders(i18n::tr("{adapter} is not connected: nothing is downloaded until it is back."),
                                    {{"adapter", *name}});
    colour = pal[theme::Role::error_strong];
  } else {
    const net::ResolvedAdapter* a = choice.adapter();
    // The IPv4 address goes first here too. The isolate keeps the address in one piece inside
    // right-to-left text.
    const std::string ip = intl::isolate_ltr(a->ipv4 ? a->ipv4->to_string() : a->ipv6 ? a->ipv6->to_string() : "");
    state = intl::fill_placeholders(i18n::tr("Every connection goes through it, from {ip}."), {{"ip", ip}});
  }
  // At most two lines are painted, at 422 and 437, which keeps them above the rule at 447; further
  // lines are dropped. "a\r\nb" gives "a" and "b". Without a line break `end` is the size, so
  // `start` passes it and the loop ends.
  std::size_t line = 0, start = 0;
  while (line < 2 && start <= state.size()) {
    std::size_t end = state.find('\n', start);
    if (end == std::string::npos) end = state.size();
    std::string text = state.substr(start, end - start);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    const paint::Label painted = paint::paint_text_fit(b.painter, b.text, b.at_x(27), b.at_y(422 + 15 * static_cast<float>(line)),
                                                       text, colour, b.at_x(400), b.at_x(27));
    dialogs::record_text(painted.rect, text);
    // A line cut to fit offers its full text on hover; the line number in the id keeps the two
    // lines apart.
    if (painted.cut)
      paint::hover_full_text({painted.rect.left, painted.rect.top, painted.rect.right, painted.rect.bottom},
                             paint::full_text_id({"opt-adapter-state", std::to_string(line)}), text);
    ++line;
    start = end + 1;
  }
}

}  // namespace

void proxy_page(options::PageContext& page) {
  dialog::BodyContext& b = page.body;
  settings::Settings& s = page.form.working;

  options::page_header(b, 17, "Proxy / socks configuration", 112, 63, 300, true, 50);
  const auto get_system = winui::button(b.text, at(b, 307, 61, 400, 82), i18n::tr("Get System"), winui::ButtonKind::normal, b.scale);
  if (get_system.clicked) {
    // Asked only on a click, because the call can block. Without a usable proxy the fields stay as
    // they were.
    if (const auto fields = system_proxy_fields()) {
      // 3 is the index of the manual entry in `kCaptions` below. Selecting it enables the host and
      // port boxes just filled. The ftp setting is left alone.
      s.proxy_mode = 3;
      s.proxy_host = fields->host;
      s.proxy_port = fields->port;
      s.proxy_http = true;
      s.proxy_https = true;
    }
  }

  // The caption is a wrapped text of its own beside a bare box; clicking it flips the box too.
  constexpr std::string_view kFromBrowser =
      "Use proxy/socks from a browser's request if there are download errors /\n"
      "for the downloads intercepted from the browser";
  (void)winui::check_box(b.text, b.at_x(30), b.at_y(100), s.proxy_from_browser, "", true);
  // The box is made with an empty caption, so its name has to be given here.
  dialogs::name_last_control(i18n::tr(kFromBrowser));
  // Its first line level with the box as a check box's own caption is, both lines inside the page
  // (whose rules end at 402) and clear of the rule under them.
  constexpr float kCaptionRight = 400;
  // The number of lines sets the height of the clickable area: two lines reach 99 + 26 + 2 = 127,
  // just above the rule at 128.
  const std::size_t lines = dialogs::paint_wrapped_lines(b, 46, 100 + 9, i18n::tr(kFromBrowser), kCaptionRight);
  (void)winui::caption_toggle(widgets::mirror_rect(at(b, 46, 99, kCaptionRight, 99 + 13 * static_cast<float>(lines) + 2)),
                              "proxy-from-browser", s.proxy_from_browser, winui::ToggleSense::caption_of_box);
  paint::etched_separator(b.painter, b.at_x(22), b.at_y(128), b.pt(380));

  // The index in both arrays is the value stored in `proxy_mode`: 0 none, 1 system, 2 script, 3
  // manual. Reordering them would change the meaning of saved settings.
  constexpr std::array<std::pair<float, float>, 4> kPlaces{{{21, 137}, {21, 167}, {21, 194}, {22, 250}}};
  constexpr std::array<std::string_view, 4> kCaptions{"No proxy/socks", "Use system settings",
                                                      "Use automatic configuration script",
                                                      "Manual proxy/socks configuration"};
  std::array<winui::ControlResponse, 4> radios;
  for (std::size_t i = 0; i < radios.size(); ++i) {
    radios[i] = winui::radio_button(b.text, b.at_x(kPlaces[i].first), b.at_y(kPlaces[i].second), s.proxy_mode == i, true,
                                    std::nullopt, kCaptions[i]);
    if (radios[i].clicked) s.proxy_mode = static_cast<std::uint8_t>(i);
  }
  // Needs the responses of all four buttons, so it follows the loop; the selection moves along
  // with the focus.
  if (const auto moved = winui::move_focus_in_group(radios)) s.proxy_mode = static_cast<std::uint8_t>(*moved);
  for (const float y : {159.0F, 187.0F, 242.0F}) paint::etched_separator(b.painter, b.at_x(y == 159 ? 22 : 21), b.at_y(y), b.pt(380));

  // Taken after everything above that can change the mode.
  const bool script = s.proxy_mode == 2, manual = s.proxy_mode == 3;
  paint::paint_text_state(b.painter, b.text, b.at_x(30), b.at_y(228), i18n::tr("Address"), script);
  (void)winui::edit_box(at(b, 90, 213, 395, 236), s.proxy_script, script, false, false);
  dialogs::name_last_control(i18n::tr("Address"));

  // These captions are painted apart from their boxes, so each box is named right after it is
  // made, while it is still the last control. Values stay in the settings when another mode
  // disables the boxes.
  paint::paint_text_state(b.painter, b.text, b.at_x(30), b.at_y(280), i18n::tr("Proxy server address"), manual);
  paint::paint_text_state(b.painter, b.text, b.at_x(172), b.at_y(278), i18n::tr("Port"), manual);
  paint::paint_text_state(b.painter, b.text, b.at_x(229), b.at_y(278), i18n::tr("UserName"), manual);
  paint::paint_text_state(b.painter, b.text, b.at_x(313), b.at_y(278), i18n::tr("Password"), manual);
  (void)winui::edit_box(at(b, 30, 286, 167, 310), s.proxy_host, manual, false, false);
  dialogs::name_last_control(i18n::tr("Proxy server address"));
  (void)winui::number_box(at(b, 172, 286, 223, 310), s.proxy_port, 1, 65535, manual);
  dialogs::name_last_control(i18n::tr("Port"));
  (void)winui::edit_box(at(b, 229, 286, 307, 310), s.proxy_user, manual, false, false);
  dialogs::name_last_control(i18n::tr("UserName"));
  (void)winui::edit_box(at(b, 312, 286, 395, 310), s.proxy_pass, manual, false, true);
  dialogs::name_last_control(i18n::tr("Password"));

  paint::paint_text_state(b.painter, b.text, b.at_x(30), b.at_y(326), i18n::tr("Use this proxy for the following protocols:"),
                          manual);
  (void)winui::check_box(b.text, b.at_x(30), b.at_y(334), s.proxy_http, "http", manual);
  (void)winui::check_box(b.text, b.at_x(97), b.at_y(334), s.proxy_https, "https", manual);
  (void)winui::check_box(b.text, b.at_x(174), b.at_y(334), s.proxy_ftp, "ftp", false);
  (void)winui::button(b.text, at(b, 235, 339, 394, 360), i18n::tr("Advanced / Socks..."), winui::ButtonKind::disabled, b.scale);

  adapter_section(b, s);

  // Passive mode belongs to FTP and not to the proxy, so its box is enabled in every mode.
  paint::etched_separator(b.painter, b.at_x(21), b.at_y(447), b.pt(381));
  (void)winui::check_box(b.text, b.at_x(27), b.at_y(453), s.ftp_passive, "Use FTP in PASV mode", true);
}

}  // namespace optpages
