#include "testing/font_frame.h"

#include <utility>

#include "ui/fonts/font_install.h"

namespace fixture {

FontFrame::FontFrame(std::string language, float pixels, std::optional<float> bold_pixels)
    : language_(std::move(language)), pixels_(pixels), bold_pixels_(bold_pixels.value_or(pixels)) {}

FontFrame::FontFrame(fonts::Family family, float pixels)
    : pixels_(pixels), bold_pixels_(pixels), fonts_(true), own_shaper_(std::make_unique<fonts::TextShaper>(family, pixels)),
      shaper_(own_shaper_.get()) {}

FontFrame::FontFrame(fonts::TextShaper& shaper)
    : fonts_(true), shaper_(&shaper), painter_(std::make_unique<text::TextPainter>(shaper)) {}

void FontFrame::before_frame() {
  if (fonts_) return;
  fonts_ = fonts::install_fonts(language_, false, pixels_, bold_pixels_);
  fonts::wait_for_fonts();
}

fonts::TextShaper& FontFrame::shaper() {
  if (!shaper_) {
    own_shaper_ = std::make_unique<fonts::TextShaper>(fonts::Family::ui, pixels_);
    shaper_ = own_shaper_.get();
  }
  return *shaper_;
}

text::TextPainter& FontFrame::painter() {
  if (!painter_) painter_ = std::make_unique<text::TextPainter>(shaper());
  return *painter_;
}

}  // namespace fixture
