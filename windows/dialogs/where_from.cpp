/*
 * Turns a `store::ServerInfo` into the place, picture and round trip of a download's server, and
 * paints them as one line with a tooltip. `where_from` asks for the country first and sorts the
 * address into loopback, local or elsewhere only when there is none. `where_from_section` paints
 * that result and measures the round trip before the place, as its width limits how far the place
 * may run. The rectangle it gathers on the way becomes the hover area for the text of
 * `where_from_notes`.
 */
#include "windows/dialogs/where_from.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "texts/country_names.h"
#include "texts/number_texts.h"
#include "texts/ui_language.h"
#include "i18n/placeholders.h"
#include "ui/icons/file_icons.h"
#include "ui/paint/image_loader.h"
#include "ui/paint/full_text.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/access_nodes.h"
#include "ui/widgets/item_add.h"
#include "ui/widgets/mirror.h"
#include "windows/dialogs/body_parts.h"
#include "windows/dialogs/server_country.h"

namespace dialogs {
namespace {

// `elsewhere` also stands for text that parses as no address at all.
enum class Near : std::uint8_t { elsewhere, this_computer, local_network };

bool in_v4(const std::array<std::uint8_t, 4>& a, std::uint32_t net, int bits) {
  const std::uint32_t v = (std::uint32_t{a[0]} << 24) | (std::uint32_t{a[1]} << 16) | (std::uint32_t{a[2]} << 8) | a[3];
  // Shifting a 32-bit value by 32 is undefined, so zero bits gets a mask of its own, under which
  // every address matches.
  const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
  return (v & mask) == (net & mask);
}

Near classify_v4(const std::array<std::uint8_t, 4>& a) {
  if (in_v4(a, 0x7F000000, 8)) return Near::this_computer;
  if (in_v4(a, 0x0A000000, 8) || in_v4(a, 0xA9FE0000, 16) || in_v4(a, 0xAC100000, 12) || in_v4(a, 0xC0A80000, 16))
    return Near::local_network;
  return Near::elsewhere;
}

Near classify(std::string_view ip) {
  // `inet_pton` reads up to a terminating zero, which a `string_view` does not promise, hence the
  // copy.
  const std::string text(ip);
  std::array<std::uint8_t, 4> v4{};
  // The bytes are written in network order, so `v4[0]` is the first number of the dotted form, as
  // `in_v4` expects.
  if (inet_pton(AF_INET, text.c_str(), v4.data()) == 1) return classify_v4(v4);
  std::array<std::uint8_t, 16> v6{};
  if (inet_pton(AF_INET6, text.c_str(), v6.data()) != 1) return Near::elsewhere;
  constexpr std::array<std::uint8_t, 16> kLoopback{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  if (v6 == kLoopback) return Near::this_computer;
  // The prefix ::ffff:0:0/96 fills the first twelve bytes, which leaves the IPv4 address in bytes
  // 12 to 15.
  constexpr std::array<std::uint8_t, 12> kMapped{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  if (std::equal(kMapped.begin(), kMapped.end(), v6.begin())) {
    // Only the loopback of a mapped IPv4 address is told; other mapped addresses stay unknown.
    return v6[12] == 127 ? Near::this_computer : Near::elsewhere;
  }
  // Ten bits are the whole first byte and the top two of the second: fe80 and febf match, while
  // fec0 does not, as 0xC0 & 0xC0 is 0xC0.
  if (v6[0] == 0xFE && (v6[1] & 0xC0) == 0x80) return Near::local_network;  // fe80::/10
  // Clearing the lowest bit lets both 0xFC and 0xFD through.
  if ((v6[0] & 0xFE) == 0xFC) return Near::local_network;                   // fc00::/7
  return Near::elsewhere;
}

// A picture recorded on the node table under its own id, named by what it shows.
void record_picture(const text::Rect& r, std::string_view id_text, std::string_view name) {
  // `ImGui::GetID` works on the current context's window, so without a context nothing can be
  // recorded.
  if (ImGui::GetCurrentContext() == nullptr) return;
  // The id is hashed together with the window's id stack, so the same text gives different ids
  // under different parents.
  const ImGuiID id = ImGui::GetID(id_text.data(), id_text.data() + id_text.size());
  if (!widgets::item_add(ImRect(ImVec2(r.left, r.top), ImVec2(r.right, r.bottom)), id, nullptr, ImGuiItemFlags_NoNav))
    return;
  (void)winui::widget_info_label(widgets::NodeRole::image, name, true);
}

std::string_view reach_word(Reach reach) {
  switch (reach) {
    case Reach::near: return "near";
    case Reach::medium: return "medium";
    case Reach::far: return "far";
  }
  return "far";
}

}  // namespace

Reach reach_of(std::uint32_t rtt_ms) {
  if (rtt_ms < 60) return Reach::near;
  if (rtt_ms < 150) return Reach::medium;
  return Reach::far;
}

// The lookup's result is assigned inside the condition: a country found stays in `out` for the
// flag, and an empty result leads on to the address ranges. `icon` is set only on that second
// path, so a result never has both a country and an icon.
WhereFrom where_from(const store::ServerInfo& server) {
  WhereFrom out;
  if (!server.ip) {
    out.place = std::string(i18n::tr("unknown"));
  } else if ((out.country = geoip::lookup_country(*server.ip))) {
    // A code without a known name is shown as the code itself.
    const std::string country = whereis::country_name(*out.country).value_or(*out.country);
    out.place = server.proxied ? intl::fill_placeholders(i18n::tr("through a proxy in {country}"), {{"country", country}})
                               : country;
  } else {
    switch (classify(*server.ip)) {
      case Near::this_computer:
        out.place = std::string(i18n::tr("this computer"));
        out.icon = "computer";
        break;
      case Near::local_network:
        out.place = std::string(i18n::tr("the local network"));
        out.icon = "network-workgroup";
        break;
      case Near::elsewhere: out.place = std::string(i18n::tr("unknown")); break;
    }
    // Behind a proxy the place is the proxy's: said so, with the picture of where the proxy is.
    if (server.proxied) out.place = std::string(i18n::tr("through a proxy"));
  }
  // Without a measurement `reach` keeps its default, `near`, so it means something only when
  // `round_trip` is set.
  if (server.rtt_ms) {
    // A round trip of 0 ms is told as 1 ms.
    const std::uint32_t ms = std::max<std::uint32_t>(*server.rtt_ms, 1);
    out.reach = reach_of(ms);
    out.round_trip = intl::fill_placeholders(i18n::tr("about {ms} ms ({reach})"),
                                             {{"ms", i18n::format_integer(ms)}, {"reach", i18n::tr(reach_word(out.reach))}});
  }
  return out;
}

std::string where_from_notes(const store::ServerInfo& server) {
  std::string out;
  // Puts the line break before each line but the first, so the text neither starts nor ends with
  // one, whichever lines apply.
  const auto line = [&](std::string text) {
    if (!out.empty()) out += '\n';
    out += text;
  };
  if (server.ip) line(intl::fill_placeholders(i18n::tr("Address: {address}"), {{"address", intl::isolate_ltr(*server.ip)}}));
  if (server.cdn)
    line(intl::fill_placeholders(
        i18n::tr("{cdn} serves this file: the place is its server's, often near you, not the site owner's."),
        {{"cdn", *server.cdn}}));
  if (server.proxied)
    line(std::string(i18n::tr("A proxy carries this download: the place and the time are the proxy's, not the server's.")));
  if (server.rtt_ms) line(std::string(i18n::tr("The time is a round trip, measured as this download's own connections opened.")));
  line(std::string(geoip::kDataCredit));
  return out;
}

void where_from_section(dialog::BodyContext& b, float x, float y, float right, const store::ServerInfo& server,
                        std::string_view id) {
  const WhereFrom shown = where_from(server);
  const auto& colours = theme::current_palette();
  text::Rect whole{};
  // Stays empty without a country, and an empty path means that no flag is drawn and the place
  // starts at `x` itself, unless there is an icon.
  const std::filesystem::path flag = shown.country ? geoip::flag_picture(*shown.country) : std::filesystem::path{};
  if (!flag.empty()) {
    // The flag in its 16 x 11 picture under a faint frame, named on the node table by its country.
    const auto [left, flag_right] = widgets::mirror_interval(b.at_x(x), b.pt(16));
    const paint::RectF r{left, b.at_y(y - 10), flag_right, b.at_y(y + 1)};
    paint::paint_image_snapped(b.painter, paint::image_loader(ImGui::GetCurrentContext()), flag, r);
    frame_inside(b, r, colours[theme::Role::flag_edge]);
    whole = {r.min_x, r.min_y, r.max_x, r.max_y};
    record_picture(whole, "flag-" + *shown.country, whereis::country_name(*shown.country).value_or(*shown.country));
    // 16 pt of picture and a gap of 5 pt before the text.
    x += 21;
  } else if (!shown.icon.empty()) {
    const auto [left, icon_right] = widgets::mirror_interval(b.at_x(x), b.pt(16));
    fileicons::paint_named_icon(b.painter, shown.icon, {left, b.at_y(y - 11), icon_right, b.at_y(y + 5)});
    whole = {left, b.at_y(y - 11), icon_right, b.at_y(y + 5)};
    x += 21;
  }
  float place_right = right;
  float trip_width = 0;
  if (shown.round_trip) {
    // The measured width is divided by the scale because `x` and `right` are in points.
    trip_width = b.text.measure().width(*shown.round_trip) / b.scale;
    // Keeps at least 30 pt for the place however long the round trip is: with `x` 100, `right` 200
    // and a trip of 90 pt the difference is 98, which is raised to 130.
    place_right = std::max(x + 30, right - trip_width - 12);
  }
  const paint::Label place =
      paint::label_elided(b.painter, b.text, b.at_x(x), b.at_y(y), shown.place, text_colour(), b.at_x(place_right), b.right_to_left);
  // The node gets the whole place, even when the painted label is cut.
  record_text(place.rect, shown.place);
  if (shown.icon.empty()) {
    whole = place.rect;
  } else {
    // Both edges are widened because in a mirrored line the icon stands to the right of the place.
    whole.left = std::min(whole.left, place.rect.left);
    whole.right = std::max(whole.right, place.rect.right);
  }
  if (shown.round_trip) {
    // Follows the text's own width, capped at its room, so the dot stays close to a short place. A
    // place of 60 pt at `x` 121 puts the dot at 187 and the round trip at 195.
    const float place_width = std::min(b.text.measure().width(shown.place) / b.scale, place_right - x);
    // A dot 6 pt after the place, then the round trip 5 pt after the dot, in the colour of its reach.
    const float dot_left = x + place_width + 6;
    paint::fill_rect_snapped(b.painter,
                             widgets::mirror_rect({b.at_x(dot_left), b.at_y(y - 4), b.at_x(dot_left + 3), b.at_y(y - 1)}),
                             colours[theme::Role::text_muted]);
    const theme::Role role = shown.reach == Reach::near     ? theme::Role::success
                             : shown.reach == Reach::medium ? theme::Role::warning
                                                            : theme::Role::error;
    const paint::Label trip = paint::label_elided(b.painter, b.text, b.at_x(dot_left + 8), b.at_y(y), *shown.round_trip,
                                                  colours[role], b.at_x(right), b.right_to_left);
    record_text(trip.rect, *shown.round_trip);
    whole.left = std::min(whole.left, trip.rect.left);
    whole.right = std::max(whole.right, trip.rect.right);
    whole.top = std::min(whole.top, trip.rect.top);
    whole.bottom = std::max(whole.bottom, trip.rect.bottom);
  }
  std::string tip = where_from_notes(server);
  // A place that was cut is given in full as the tooltip's first line, before the notes.
  if (place.cut) tip = shown.place + (tip.empty() ? "" : "\n") + tip;
  if (!tip.empty())
    paint::hover_full_text({whole.left, whole.top, whole.right, whole.bottom}, paint::full_text_id({"server-line", id}), tip);
}

}  // namespace dialogs
