#pragma once
// Where the UI's fonts come from on this system: the three named families the controls use, the
// proportional UI font, and a fallback font file for any character the others lack (through
// fontconfig). Lookups are cached for the process; any thread.
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace fonts {

enum class Family { ui, tahoma, tahoma_bold, arial_bold };

// "tahoma" is Wine's tahoma.ttf where installed, "arial-bold" Liberation Sans Bold, the UI font
// Noto Sans; each falls back to the system's sans-serif face.
[[nodiscard]] std::optional<std::filesystem::path> family_file(Family family);
// A font file that has a glyph for `c`, preferring the language's own fonts, and bold ones for
// `bold` (a bold face's fallback, so that a bold heading stays bold in every script); nullopt when
// the system has none.
[[nodiscard]] std::optional<std::filesystem::path> fallback_file(char32_t c, bool bold = false);

// One face of a font file (a collection holds several).
struct FaceFile {
  std::filesystem::path file;
  int index = 0;
  bool operator==(const FaceFile&) const = default;
  auto operator<=>(const FaceFile&) const = default;
};

// The sans-serif face that fontconfig gives a language (an fc-lang name: "zh-cn", "ja"), when
// that face really covers the language.
[[nodiscard]] std::optional<FaceFile> language_face(std::string_view fc_lang);

struct FallbackFace {
  FaceFile face;
  std::vector<char32_t> chars;  // ascending
};
// The faces behind `primary` for `chars`, in fontconfig's fallback order for sans-serif: each with
// the characters it is the first to have that the primary file lacks. Characters no face has are
// left out.
[[nodiscard]] std::vector<FallbackFace> fallback_faces(const std::filesystem::path& primary,
                                                       std::span<const char32_t> chars);

}  // namespace fonts
