#include "testing/font_frame.h"

#include "ui/fonts/font_install.h"

namespace fixture {

void FontFrame::before_frame() {
  if (fonts_) return;
  fonts_ = fonts::install_fonts(language_, false, pixels_, pixels_);
  fonts::wait_for_fonts();
}

void FontFrame::ui_update() {
  if (!painter_) {
    shaper_ = std::make_unique<fonts::TextShaper>(fonts::Family::ui, pixels_);
    painter_ = std::make_unique<text::TextPainter>(*shaper_);
  }
  draw();
}

}  // namespace fixture
