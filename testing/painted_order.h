#pragma once
// Where a line of text puts its parts, read from its shaped glyphs (the UI face at 13 pixels) as
// the painter lays the line out: right to left or left to right. For the tests of texts whose run
// order matters (a file name's extension at its end in a right-to-left line).
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace fixture {

// The x (from the line's left) of the first glyph of the first `part` in `text`; none when `part`
// is not in it or no glyph starts there.
[[nodiscard]] std::optional<float> painted_x(std::string_view text, bool right_to_left, std::string_view part);
// Whether `first` starts left of `second` in the line; the failure names where each was painted.
[[nodiscard]] testing::AssertionResult painted_left_of(std::string_view text, bool right_to_left, std::string_view first,
                                                       std::string_view second);

}  // namespace fixture
