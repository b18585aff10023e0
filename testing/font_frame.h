#pragma once
// The base of a test's own window frame that paints shaped text. Either the fonts of `language`
// installed before its first frame (waited for, so the first frame has them), the bold faces at
// their own size when given, with a shaper and painter of the UI family at `pixels` made when first
// asked for in a frame; or no fonts of its own and a painter over a shaper made outside a frame (its
// own of a family and size, or the caller's). UI thread.
#include <memory>
#include <optional>
#include <string>

#include "ui/fonts/text_shaper.h"
#include "ui/text/text_painter.h"
#include "ui/window/window_shell.h"

namespace fixture {

class FontFrame : public window::AppFrame {
 public:
  explicit FontFrame(std::string language, float pixels = 12, std::optional<float> bold_pixels = std::nullopt);
  // Installs no fonts; paints with a shaper of `family` at `pixels` made here.
  FontFrame(fonts::Family family, float pixels);
  // Installs no fonts; paints with `shaper`, which outlives the frame.
  explicit FontFrame(fonts::TextShaper& shaper);
  void before_frame() override;
  void logic_step() override {}
  void ui_update() final { draw(); }

 protected:
  virtual void draw() = 0;
  // The shaper and painter, made on the first call when the frame made its own.
  [[nodiscard]] fonts::TextShaper& shaper();
  [[nodiscard]] text::TextPainter& painter();

 private:
  std::string language_;
  float pixels_ = 12;
  float bold_pixels_ = 12;
  bool fonts_ = false;
  std::unique_ptr<fonts::TextShaper> own_shaper_;
  fonts::TextShaper* shaper_ = nullptr;
  std::unique_ptr<text::TextPainter> painter_;
};

}  // namespace fixture
