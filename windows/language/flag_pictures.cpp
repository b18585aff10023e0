/*
 * Builds the SVG text of a flag from a country or region code. kDrawings pairs each code with a
 * function that joins shape elements made by the helpers above it, and flag_svg wraps the result
 * in the svg element and lays a thin border over it. SVG paints in document order, so the order of
 * the joined pieces is the stacking order: the field first, emblems after. There is no mutable
 * state, and the same code gives the same text on each call.
 */
#include "windows/language/flag_pictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fmt/format.h>
#include <initializer_list>
#include <utility>

namespace langpick {
namespace {

// The grid of the helpers and of the viewBox. The drawings hold plain coordinates on it and
// flag_svg spells 20 and 15 out in its text, so changing these two alone would pull stripes and
// emblems apart.
constexpr float kW = 20, kH = 15;

std::string rect(float x, float y, float w, float h, std::string_view fill) {
  return fmt::format(R"(<rect x="{}" y="{}" width="{}" height="{}" fill="{}"/>)", x, y, w, h, fill);
}
// Equal stripes across (top to bottom).
std::string across(std::initializer_list<std::string_view> colours) {
  std::string out;
  // Three colours give h = 5 and tops at 0, 5 and 10. A colour listed twice in a row makes a
  // stripe of double height: "th" has six entries of 2.5, and its two middle ones cover 5 to 10.
  const float h = kH / static_cast<float>(colours.size());
  float y = 0;
  // The extra 0.01 lets each stripe run under the next, so no hairline of background shows at the
  // joint where edges are smoothed. What the last stripe adds lies outside the viewBox. y moves on
  // only after the comma, once the stripe has been made with its own top.
  for (std::string_view c : colours) out += rect(0, y, kW, h + 0.01F, c), y += h;
  return out;
}
// Equal stripes down (left to right).
std::string down(std::initializer_list<std::string_view> colours) {
  std::string out;
  const float w = kW / static_cast<float>(colours.size());
  float x = 0;
  for (std::string_view c : colours) out += rect(x, 0, w + 0.01F, kH, c), x += w;
  return out;
}
// Discs also cut shapes: one in the field's colour, painted later and a little to the side, leaves
// a crescent. In "tr" the white disc spans x 3.75 to 11.25 and the red one 5.4 to 11.4, so white
// stays at the left.
std::string disc(float cx, float cy, float r, std::string_view fill) {
  return fmt::format(R"(<circle cx="{}" cy="{}" r="{}" fill="{}"/>)", cx, cy, r, fill);
}
// A Nordic cross over a field.
std::string nordic(std::string_view field, std::string_view cross, std::string_view inner = {}) {
  // The upright bar covers x 5 to 9 and the crossbar y 5.5 to 9.5, which puts the crossing left of
  // the middle.
  std::string out = rect(0, 0, kW, kH, field) + rect(5, 0, 4, kH, cross) + rect(0, 5.5F, kW, 4, cross);
  // The inner bars are 2 wide inside bars of 4, so 1 unit of the outer colour shows on each side.
  // They come after both outer bars; otherwise the outer crossbar would cut through the inner
  // upright.
  if (!inner.empty()) out += rect(6, 0, 2, kH, inner) + rect(0, 6.5F, kW, 2, inner);
  return out;
}
// The fill is pasted unescaped, and some drawings use that to add an outline: their text closes
// the fill attribute, opens stroke and stroke-width, and leaves the last quote to the format here.
// Escaping the fill would break "il", "np", "si" and "sk".
std::string polygon(std::string_view points, std::string_view fill) {
  return fmt::format(R"(<polygon points="{}" fill="{}"/>)", points, fill);
}
std::string star(float cx, float cy, float r, std::string_view fill) {
  std::string points;
  for (int i = 0; i < 10; ++i) {
    // Corners alternate between r and 0.4 r, starting at -90 degrees, which points up since y
    // grows downwards, in steps of 36 degrees. For star(10, 7.5, 3.5) corner 0 is "10.00,4.00",
    // and corner 5, an inner one, lies straight below the centre at "10.00,8.90".
    const float a = -1.5707963F + static_cast<float>(i) * 0.6283185F;
    const float rr = i % 2 == 0 ? r : r * 0.4F;
    points += fmt::format("{:.2f},{:.2f} ", cx + rr * std::cos(a), cy + rr * std::sin(a));
  }
  return polygon(points, fill);
}
// The union flag's crosses over a blue field, in the box (0,0)-(w,h).
std::string union_crosses(float w, float h) {
  // The strokes scale with the height: h = 15 gives white 3 wide under red 1 wide.
  const std::string diag = fmt::format(
      R"(<path d="M0,0 L{0},{1} M{0},0 L0,{1}" stroke="#fff" stroke-width="{2}"/>)"
      R"(<path d="M0,0 L{0},{1} M{0},0 L0,{1}" stroke="#c8102e" stroke-width="{3}"/>)",
      w, h, h / 5, h / 15);
  // With w = 20 the white upright runs from 8 to 12 and the red one from 8.8 to 11.2. Both white
  // bars come before both red ones, so no white crosses the red. The box can shrink, as in "nz",
  // but stays at the origin.
  return rect(0, 0, w, h, "#012169") + diag + rect(w * 0.4F, 0, w * 0.2F, h, "#fff") +
         rect(0, h * 0.36F, w, h * 0.28F, "#fff") + rect(w * 0.44F, 0, w * 0.12F, h, "#c8102e") +
         rect(0, h * 0.42F, w, h * 0.16F, "#c8102e");
}

constexpr std::string_view kWhite = "#ffffff", kGreen = "#009246", kBlack = "#000000";

using Drawing = std::pair<std::string_view, std::string (*)()>;

// Lambdas without captures turn into plain function pointers, so the table holds no finished
// pictures; each is built when called. to_array counts the entries, so a new one needs no other
// edit. Codes must be unique, since the search stops at the first match.
const std::array kDrawings = std::to_array<Drawing>({
    {"al", [] { return rect(0, 0, kW, kH, "#e41e20") + disc(10, 7.5F, 3.5F, kBlack); }},
    {"am", [] { return across({"#d90012", "#0033a0", "#f2a800"}); }},
    {"az", [] { return across({"#00b5e2", "#ef3340", "#509e2f"}) + disc(9.6F, 7.5F, 2, kWhite) + disc(10.2F, 7.5F, 1.6F, "#ef3340"); }},
    {"ba", [] { return rect(0, 0, kW, kH, "#002395") + polygon("5,0 15,0 15,15", "#fecb00"); }},
    {"bd", [] { return rect(0, 0, kW, kH, "#006a4e") + disc(9, 7.5F, 3.8F, "#f42a41"); }},
    {"bg", [] { return across({kWhite, "#00966e", "#d62612"}); }},
    {"br", [] { return rect(0, 0, kW, kH, "#009c3b") + polygon("10,1.5 18.5,7.5 10,13.5 1.5,7.5", "#ffdf00") + disc(10, 7.5F, 3.3F, "#002776"); }},
    {"by", [] { return rect(0, 0, kW, 10, "#c8313e") + rect(0, 10, kW, 5, "#4aa657") + rect(0, 0, 3, kH, kWhite) + rect(1, 0, 1, kH, "#c8313e"); }},
    {"ca", [] { return down({"#d80621", kWhite, kWhite, "#d80621"}) + star(10, 7.5F, 3.5F, "#d80621"); }},
    {"cn", [] { return rect(0, 0, kW, kH, "#de2910") + star(3.5F, 3.5F, 2.2F, "#ffde00") + star(7, 1.5F, 0.7F, "#ffde00") +
                       star(8, 3, 0.7F, "#ffde00") + star(8, 5, 0.7F, "#ffde00") + star(7, 6.5F, 0.7F, "#ffde00"); }},
    {"cz", [] { return across({kWhite, "#d7141a"}) + polygon("0,0 10,7.5 0,15", "#11457e"); }},
    {"de", [] { return across({kBlack, "#dd0000", "#ffce00"}); }},
    {"dk", [] { return nordic("#c8102e", kWhite); }},
    {"ee", [] { return across({"#0072ce", kBlack, kWhite}); }},
    {"es", [] { return rect(0, 0, kW, kH, "#aa151b") + rect(0, 3.75F, kW, 7.5F, "#f1bf00"); }},
    {"es-ct", [] { return across({"#fcdd09", "#da121a", "#fcdd09", "#da121a", "#fcdd09", "#da121a", "#fcdd09", "#da121a", "#fcdd09"}); }},
    {"es-ga", [] { return rect(0, 0, kW, kH, kWhite) + polygon("0,0 3,0 20,12.5 20,15 17,15 0,2.5", "#0099cc"); }},
    {"es-pv", [] { return rect(0, 0, kW, kH, "#d52b1e") +
                          R"(<path d="M0,0 L20,15 M20,0 L0,15" stroke="#009b48" stroke-width="2.2"/>)" +
                          rect(9, 0, 2, kH, kWhite) + rect(0, 6.5F, kW, 2, kWhite); }},
    {"et", [] { return across({"#078930", "#fcdd09", "#da121a"}) + disc(10, 7.5F, 3, "#0f47af") + star(10, 7.6F, 2.4F, "#fcdd09"); }},
    {"fi", [] { return nordic(kWhite, "#002f6c"); }},
    {"fr", [] { return down({"#002395", kWhite, "#ed2939"}); }},
    {"gb", [] { return union_crosses(kW, kH); }},
    {"gb-sct", [] { return rect(0, 0, kW, kH, "#005eb8") +
                           R"(<path d="M0,0 L20,15 M20,0 L0,15" stroke="#fff" stroke-width="2.4"/>)"; }},
    {"gb-wls", [] { return across({kWhite, "#00b140"}) + disc(10, 7.5F, 3.6F, "#d30731") + rect(6.5F, 7, 7, 2.5F, "#d30731"); }},
    {"ge", [] { return rect(0, 0, kW, kH, kWhite) + rect(8.5F, 0, 3, kH, "#ff0000") + rect(0, 6, kW, 3, "#ff0000"); }},
    {"gr", [] { return across({"#0d5eaf", kWhite, "#0d5eaf", kWhite, "#0d5eaf", kWhite, "#0d5eaf", kWhite, "#0d5eaf"}) +
                       rect(0, 0, 8.3F, 8.3F, "#0d5eaf") + rect(3.3F, 0, 1.7F, 8.3F, kWhite) + rect(0, 3.3F, 8.3F, 1.7F, kWhite); }},
    {"hr", [] { return across({"#ff0000", kWhite, "#171796"}) + rect(8, 4, 4, 5, "#ff0000") + rect(9, 5, 1, 1, kWhite) +
                       rect(11, 5, 1, 1, kWhite) + rect(10, 6, 1, 1, kWhite) + rect(9, 7, 1, 1, kWhite) + rect(11, 7, 1, 1, kWhite); }},
    {"hu", [] { return across({"#cd2a3e", kWhite, "#436f4d"}); }},
    {"id", [] { return across({"#ce1126", kWhite}); }},
    {"ie", [] { return down({"#169b62", kWhite, "#ff883e"}); }},
    {"il", [] { return rect(0, 0, kW, kH, kWhite) + rect(0, 1.5F, kW, 2, "#0038b8") + rect(0, 11.5F, kW, 2, "#0038b8") +
                       polygon("10,4.5 12.6,9 7.4,9", "none\" stroke=\"#0038b8\" stroke-width=\"0.7") +
                       polygon("10,10.5 12.6,6 7.4,6", "none\" stroke=\"#0038b8\" stroke-width=\"0.7"); }},
    {"in", [] { return across({"#ff9933", kWhite, "#138808"}) + disc(10, 7.5F, 1.8F, "#000080") + disc(10, 7.5F, 1.3F, kWhite) +
                       disc(10, 7.5F, 0.4F, "#000080"); }},
    {"iq", [] { return across({"#ce1126", kWhite, kBlack}) + rect(6, 6.5F, 8, 2, "#007a3d"); }},
    {"ir", [] { return across({"#239f40", kWhite, "#da0000"}) + disc(10, 7.5F, 1.5F, "#da0000") + disc(10, 7.5F, 1, kWhite); }},
    {"is", [] { return nordic("#02529c", kWhite, "#dc1e35"); }},
    {"it", [] { return down({kGreen, "#f1f2f1", "#ce2b37"}); }},
    {"jp", [] { return rect(0, 0, kW, kH, kWhite) + disc(10, 7.5F, 4.5F, "#bc002d"); }},
    {"kh", [] { return across({"#032ea1", "#e00025", "#e00025", "#032ea1"}) + rect(7, 5, 6, 5, kWhite) + rect(8, 8, 4, 2, "#e00025"); }},
    {"kr", [] { return rect(0, 0, kW, kH, kWhite) + disc(10, 7.5F, 3.75F, "#cd2e3a") +
                       R"(<path d="M6.25,7.5 A3.75,3.75 0 0 0 13.75,7.5 A1.875,1.875 0 0 0 10,7.5 A1.875,1.875 0 0 1 6.25,7.5" fill="#0047a0"/>)" +
                       rect(2, 2, 3, 1, kBlack) + rect(15, 2, 3, 1, kBlack) + rect(2, 12, 3, 1, kBlack) + rect(15, 12, 3, 1, kBlack); }},
    {"kz", [] { return rect(0, 0, kW, kH, "#00afca") + disc(10, 6.5F, 2.8F, "#fec50c") + rect(1.5F, 1, 1, 13, "#fec50c"); }},
    {"la", [] { return across({"#ce1126", "#002868", "#002868", "#ce1126"}) + disc(10, 7.5F, 3, kWhite); }},
    {"lt", [] { return across({"#fdb913", "#006a44", "#c1272d"}); }},
    {"lu", [] { return across({"#ed2939", kWhite, "#00a1de"}); }},
    {"lv", [] { return rect(0, 0, kW, kH, "#9e3039") + rect(0, 6, kW, 3, kWhite); }},
    {"mk", [] { return rect(0, 0, kW, kH, "#d20000") +
                       R"(<path d="M0,0 L20,15 M20,0 L0,15 M10,0 L10,15 M0,7.5 L20,7.5" stroke="#ffe600" stroke-width="1.6"/>)" +
                       disc(10, 7.5F, 2.6F, "#d20000") + disc(10, 7.5F, 2, "#ffe600"); }},
    {"mt", [] { return down({kWhite, "#cf142b"}) + rect(1.5F, 1.5F, 3, 3, "#cccccc"); }},
    {"mx", [] { return down({"#006847", kWhite, "#ce1126"}) + disc(10, 7.5F, 1.8F, "#8c6b3a"); }},
    {"my", [] { return across({"#cc0001", kWhite, "#cc0001", kWhite, "#cc0001", kWhite, "#cc0001"}) + rect(0, 0, 10, 8.6F, "#010066") +
                       disc(4, 4.3F, 3, "#ffcc00") + disc(5, 4.3F, 2.6F, "#010066") + star(7.4F, 4.3F, 1.8F, "#ffcc00"); }},
    {"nl", [] { return across({"#ae1c28", kWhite, "#21468b"}); }},
    {"no", [] { return nordic("#ba0c2f", kWhite, "#00205b"); }},
    {"np", [] { return rect(0, 0, kW, kH, kWhite) + polygon("5,0.5 14,7 8.5,7 14,14.5 5,14.5", "#dc143c\" stroke=\"#003893\" stroke-width=\"0.8"); }},
    {"nz", [] { return rect(0, 0, kW, kH, "#012169") + union_crosses(10, 7.5F) + star(15, 4, 1, "#c8102e") + star(13, 7, 1, "#c8102e") +
                       star(17, 7, 1, "#c8102e") + star(15, 11, 1, "#c8102e"); }},
    {"pe", [] { return down({"#d91023", kWhite, "#d91023"}); }},
    {"ph", [] { return across({"#0038a8", "#ce1126"}) + polygon("0,0 8.7,7.5 0,15", kWhite) + disc(3, 7.5F, 1.3F, "#fcd116"); }},
    {"pk", [] { return rect(0, 0, 5, kH, kWhite) + rect(5, 0, 15, kH, "#01411c") + disc(12.5F, 7.5F, 4, kWhite) +
                       disc(13.6F, 6.6F, 3.6F, "#01411c") + star(14.6F, 5.6F, 1.2F, kWhite); }},
    {"pl", [] { return across({kWhite, "#dc143c"}); }},
    {"pt", [] { return rect(0, 0, 8, kH, "#006600") + rect(8, 0, 12, kH, "#ff0000") + disc(8, 7.5F, 3, "#ffcc00") +
                       disc(8, 7.5F, 2, kWhite); }},
    {"ro", [] { return down({"#002b7f", "#fcd116", "#ce1126"}); }},
    {"rs", [] { return across({"#c6363c", "#0c4076", kWhite}) + rect(5, 4, 3.5F, 5, "#c6363c"); }},
    {"ru", [] { return across({kWhite, "#0039a6", "#d52b1e"}); }},
    {"se", [] { return nordic("#006aa7", "#fecc00"); }},
    {"si", [] { return across({kWhite, "#0000ff", "#ff0000"}) + polygon("4,3 8,3 8,7 6,9 4,7", "#0000ff\" stroke=\"#ff0000\" stroke-width=\"0.4"); }},
    {"sk", [] { return across({kWhite, "#0b4ea2", "#ee1c25"}) + polygon("4,3 9,3 9,9 6.5,11.5 4,9", "#ee1c25\" stroke=\"#fff\" stroke-width=\"0.5"); }},
    {"th", [] { return across({"#a51931", "#f4f5f8", "#2d2a4a", "#2d2a4a", "#f4f5f8", "#a51931"}); }},
    {"tr", [] { return rect(0, 0, kW, kH, "#e30a17") + disc(7.5F, 7.5F, 3.75F, kWhite) + disc(8.4F, 7.5F, 3, "#e30a17") +
                       star(12, 7.5F, 1.6F, kWhite); }},
    {"tw", [] { return rect(0, 0, kW, kH, "#fe0000") + rect(0, 0, 10, 7.5F, "#000095") + disc(5, 3.75F, 2, kWhite); }},
    {"ua", [] { return across({"#0057b7", "#ffd700"}); }},
    {"us", [] { return across({"#b22234", kWhite, "#b22234", kWhite, "#b22234", kWhite, "#b22234", kWhite, "#b22234", kWhite,
                               "#b22234", kWhite, "#b22234"}) + rect(0, 0, 8, 8.08F, "#3c3b6e"); }},
    {"uz", [] { return across({"#0099b5", kWhite, "#1eb53a"}) + rect(0, 4.8F, kW, 0.4F, "#ce1126") + rect(0, 9.8F, kW, 0.4F, "#ce1126") +
                       disc(3, 2.5F, 1.6F, kWhite) + disc(3.6F, 2.5F, 1.4F, "#0099b5"); }},
    {"vn", [] { return rect(0, 0, kW, kH, "#da251d") + star(10, 7.8F, 4.5F, "#ffff00"); }},
    {"za", [] { return rect(0, 0, kW, 7.5F, "#e03c31") + rect(0, 7.5F, kW, 7.5F, "#001489") +
                       polygon("0,0 3,0 10,5 20,5 20,10 10,10 3,15 0,15", kWhite) +
                       polygon("0,1 1.5,0 9.5,6 20,6 20,9 9.5,9 1.5,15 0,14", "#007749") +
                       polygon("0,3 6,7.5 0,12", "#ffb612") + polygon("0,4.4 4.2,7.5 0,10.6", kBlack); }},
});

// Compares codes exactly, case included, so "BR" finds nothing. The pointer goes into the constant
// table and stays valid; null means there is no drawing.
const Drawing* find_drawing(std::string_view code) {
  const auto* it = std::ranges::find(kDrawings, code, &Drawing::first);
  return it == kDrawings.end() ? nullptr : &*it;
}

}  // namespace

bool has_flag(std::string_view code) { return find_drawing(code) != nullptr; }

// Builds the text anew on each call, so a caller that needs bytes at a stable address must keep
// the result.
std::string flag_svg(std::string_view code) {
  const Drawing* drawing = find_drawing(code);
  const std::string body = drawing ? drawing->second() : rect(0, 0, kW, kH, "#c0c0c0");
  // The border is centred on its path: at 0.25 with a stroke of 0.5 it covers 0 to 0.5, so the
  // viewBox cuts none of it off. It follows the body to lie over the colours and edge even a white
  // flag.
  return fmt::format(R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="15" viewBox="0 0 20 15">{})"
                     R"(<rect x="0.25" y="0.25" width="19.5" height="14.5" fill="none" stroke="#000" stroke-opacity="0.25" stroke-width="0.5"/></svg>)",
                     body);
}

}  // namespace langpick
