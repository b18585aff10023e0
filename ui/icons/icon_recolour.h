#pragma once
// Recolouring of one-colour icons: an SVG's greys become the wanted colour in its text, and a
// one-colour PNG becomes a white template that the painter multiplies by the colour.
#include <string_view>

#include "ui/icons/icon_set.h"

namespace themeicons {

// Every grey, black or white fill, stroke, stop or colour value becomes `colour` ("#rrggbb");
// coloured values, "none" and url(...) stay. A root element without a fill gets fill=`colour`,
// so shapes without their own colour take it too. Text that is not UTF-8 comes back unchanged.
[[nodiscard]] Bytes recolor_svg(const Bytes& svg, std::string_view colour);

// Every pixel whose colour channels differ by less than 25 turns white with its alpha kept; the
// picture comes back as an RGBA PNG. Unchanged when it cannot be decoded or encoded.
[[nodiscard]] Bytes whiten_symbolic_png(const Bytes& png);

}  // namespace themeicons
