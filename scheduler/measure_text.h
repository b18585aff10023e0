#pragma once
// How the layout builders here measure text without knowing the window's fonts: the caller hands
// in the width of one line in the font it lays out with.
#include <functional>
#include <string_view>

namespace winui {

// The width of one line of text in points.
using MeasureText = std::function<float(std::string_view)>;

}  // namespace winui
