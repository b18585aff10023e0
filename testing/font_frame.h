#pragma once
// The base of a test's own window frame that paints shaped text: the fonts of `language` installed
// before its first frame (waited for, so the first frame has them), and a shaper and painter of the
// UI family at `pixels` made in the first frame's UI update. UI thread.
#include <memory>
#include <string>
#include <utility>

#include "ui/fonts/text_shaper.h"
#include "ui/text/text_painter.h"
#include "ui/window/window_shell.h"

namespace fixture {

class FontFrame : public window::AppFrame {
 public:
  explicit FontFrame(std::string language, float pixels = 12) : language_(std::move(language)), pixels_(pixels) {}
  void before_frame() override;
  void logic_step() override {}
  // Makes the shaper and painter, then draws.
  void ui_update() final;

 protected:
  virtual void draw() = 0;
  [[nodiscard]] fonts::TextShaper& shaper() { return *shaper_; }
  [[nodiscard]] text::TextPainter& painter() { return *painter_; }

 private:
  std::string language_;
  float pixels_;
  bool fonts_ = false;
  std::unique_ptr<fonts::TextShaper> shaper_;
  std::unique_ptr<text::TextPainter> painter_;
};

}  // namespace fixture
