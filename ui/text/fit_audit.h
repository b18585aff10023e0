#pragma once
// The text-fit audit: with VORQ_FIT_AUDIT naming a file, every painted text that leaves its clip
// rectangle, or overlaps another text of the same frame and layer or a picture, or (in a right-to-left
// UI) whose glyphs stand out of a right-to-left line's order, is written there once. For finding
// translations that don't fit or read scrambled. Any thread; writes are serialised.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace text {

struct TextBox {
  float left = 0, top = 0, right = 0, bottom = 0;
};

// A painted glyph: its pen position in the window and the byte offset in the text of the
// characters it draws.
struct GlyphAt {
  float x = 0;
  std::uint32_t cluster = 0;
};

class FitAudit {
 public:
  // Off without a path (or one that can't be opened).
  explicit FitAudit(std::optional<std::filesystem::path> path);
  ~FitAudit();
  FitAudit(const FitAudit&) = delete;
  FitAudit& operator=(const FitAudit&) = delete;

  [[nodiscard]] bool on() const;
  // One painted text: its block, its clip rectangle, the layer, the window and its frame number.
  void check(std::string_view language, std::string_view text, TextBox block, TextBox clip, int layer,
             std::uint64_t viewport, std::uint64_t frame);
  // The glyphs of one painted text of a right-to-left UI, as the draw list places them: a text
  // with right-to-left letters, laid out from the right (`right_to_left`) or beginning with such a
  // letter, must stand in the order of a right-to-left paragraph, its Latin runs left to right
  // inside it and every address or path ("http://...", "/home/...") read left to right as a whole;
  // a text of Latin letters and punctuation alone laid out from the right must stand as written;
  // in any text a size stands as one measure, its number left of its unit ("2.86 MB").
  // A text whose glyphs stand otherwise is written once as "<language>\trun order\t<text>".
  void check_order(std::string_view language, std::string_view text, bool right_to_left,
                   std::span<const GlyphAt> glyphs);
  // One painted picture (an icon): a text of the same frame and window over it is written as
  // "<language>\tover a picture\t<picture> | <text>".
  void check_picture(std::string_view language, std::string_view picture, TextBox box, TextBox clip,
                     std::uint64_t viewport, std::uint64_t frame);

 private:
  struct Impl;
  Impl* impl_;
};

// The process's audit, from VORQ_FIT_AUDIT at its first use.
[[nodiscard]] FitAudit& fit_audit();
// The UI language code the painters report with each line ("de", "pt-br"); set whenever the UI
// language is chosen or changed. Any thread.
void set_audit_language(std::string code);
[[nodiscard]] std::string audit_language();

}  // namespace text
