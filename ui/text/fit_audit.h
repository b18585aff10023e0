#pragma once
// The text-fit audit: with VORQ_FIT_AUDIT naming a file, every painted text that leaves its clip
// rectangle, or overlaps another text of the same frame and layer or a picture, is written there once. For
// finding translations that don't fit. Any thread; writes are serialised.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace text {

struct TextBox {
  float left = 0, top = 0, right = 0, bottom = 0;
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
  // A text whose first strong letter is right-to-left, laid out as a left-to-right paragraph in a
  // right-to-left window: written once as "<language>\tleft to right\t<text>".
  void check_direction(std::string_view language, std::string_view text);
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
