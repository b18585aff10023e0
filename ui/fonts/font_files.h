#pragma once
// Where the UI's fonts come from on this system: the three named families the controls use, the
// proportional UI font, and a fallback font file for any character the others lack (through
// fontconfig). Lookups are cached for the process; any thread.
#include <filesystem>
#include <optional>
#include <string_view>

namespace fonts {

enum class Family { ui, tahoma, tahoma_bold, arial_bold };

// "tahoma" is Wine's tahoma.ttf where installed, "arial-bold" Liberation Sans Bold, the UI font
// Noto Sans; each falls back to the system's sans-serif face.
[[nodiscard]] std::optional<std::filesystem::path> family_file(Family family);
// A font file that has a glyph for `c`, preferring the language's own fonts; nullopt when the
// system has none.
[[nodiscard]] std::optional<std::filesystem::path> fallback_file(char32_t c);

}  // namespace fonts
