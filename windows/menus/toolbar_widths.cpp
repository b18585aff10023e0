/*
 * Translates each caption, measures the translated text with the given measure and pairs it with
 * its slot's icon, so the result follows the order of the input.
 */
#include "windows/menus/toolbar_widths.h"

#include <array>
#include <cmath>

#include "texts/ui_language.h"

namespace chrome {

namespace {

// The position in this list is the slot number, so the order must match ToolbarCaption::slot: slot
// 3 gives "tb-stop".
constexpr std::array<std::string_view, 11> kIcons{
    "tb-add-url", "tb-add-torrent", "tb-resume",    "tb-stop",        "tb-stop-all",   "tb-delete",
    "tb-delete-completed", "tb-options", "tb-scheduler", "tb-start-queue", "tb-stop-queue"};

}  // namespace

std::string_view toolbar_icon(std::uint8_t slot) { return slot < kIcons.size() ? kIcons[slot] : std::string_view(); }

std::vector<ToolbarButtonWidth> toolbar_button_widths(const text::TextMeasure& measure,
                                                      std::span<const ToolbarCaption> buttons) {
  std::vector<ToolbarButtonWidth> out;
  out.reserve(buttons.size());
  for (const ToolbarCaption& button : buttons) {
    std::string caption(i18n::catalogue().translate_in_context(i18n::current_language(), "toolbar", button.caption));
    // The width is taken before the next statement moves the string into the entry.
    const float width = std::round(measure.width(caption));
    out.push_back(ToolbarButtonWidth{.caption = std::move(caption), .width = width, .icon = toolbar_icon(button.slot)});
  }
  return out;
}

}  // namespace chrome
