#pragma once
// The flags of the language chooser, drawn by the program as small SVG pictures (20 by 15): each
// a plain rendering of the country's or region's flag, simplified where the real one carries fine
// emblems. Pure.
#include <string>
#include <string_view>

namespace langpick {

// The SVG text of the flag of `code` (an ISO 3166 country or region code, "br", "gb-wls"); a
// plain grey field for a code without a drawing.
[[nodiscard]] std::string flag_svg(std::string_view code);
// Whether `code` has a drawing of its own.
[[nodiscard]] bool has_flag(std::string_view code);

}  // namespace langpick
