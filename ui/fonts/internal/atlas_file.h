#pragma once
// A built font atlas kept in a file, so that a start that needs the same atlas as an earlier one
// reads it instead of rasterising every glyph again. The file holds the key the atlas was built
// for (the text of whatever decided it), the fonts' glyphs, lookup tables and metrics, and the
// texture, under a checksum. Any thread; the atlas is the caller's own.
#include <filesystem>
#include <string_view>

struct ImFontAtlas;

namespace fonts::internal {

// Fills `atlas`, which holds no fonts yet, with the atlas saved in `file` for `key`: as it was
// after its build and ClearInputData. False, the atlas left empty, when the file is missing,
// unreadable, truncated, damaged or of another key or format.
bool load_atlas(const std::filesystem::path& file, std::string_view key, ImFontAtlas& atlas);

// Writes a built atlas (its input data cleared) for `key`: whole or not at all (a temporary file
// beside `file`, renamed over it), so that readers and other writers at the same time never see
// part of it. False when it could not be written.
bool save_atlas(const std::filesystem::path& file, std::string_view key, const ImFontAtlas& atlas);

}  // namespace fonts::internal
