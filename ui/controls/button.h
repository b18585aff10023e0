#pragma once
// The push button of the program's own widget set: a face in the theme's button colours, a centred
// caption with its access key, the focus mark, and its node (role button, the caption as its
// accessible name, enabled, focused, default) with the press a test or an assistive tool asks for.
// Rectangles are in the window's coordinates (points times the zoom), logical: they are mirrored in
// the innermost mirror span. UI thread, inside a toolkit window.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ui/controls/button_face.h"
#include "ui/text/text_painter.h"
#include "ui/widgets/mirror.h"

namespace winui {

struct ButtonResponse {
  bool clicked = false;  // by the pointer, Space or Enter while focused, its access key, or a press asked of its node
  bool hovered = false;
  bool focused = false;
};

// `caption`: translated already, with an optional '&' before the access character. `scale`: the
// window's points-to-pixels factor (the zoom), for the caption's baseline and the frame's widths.
ButtonResponse button(text::TextPainter& tp, const widgets::RectF& rect, std::string_view caption, ButtonKind kind,
                      float scale, bool focus_when_idle = false);

// The same with a caption in English, translated here. Without a translation and with an
// `access_index`, '&' goes before the character at that index (counted in characters); a
// translation keeps its own '&' marks.
ButtonResponse button_caption(text::TextPainter& tp, const widgets::RectF& rect, std::string_view english,
                              ButtonKind kind, float scale, bool focus_when_idle = false,
                              std::optional<std::size_t> access_index = std::nullopt);
ButtonResponse button_translated(text::TextPainter& tp, const widgets::RectF& rect, std::string_view english,
                                 ButtonKind kind, float scale, bool focus_when_idle = false);

// The caption button_caption shows: the translation when there is one, else the English caption
// with '&' put before the character at `access_index`. Pure.
[[nodiscard]] std::string access_caption(std::string_view english, std::string_view translated,
                                         std::optional<std::size_t> access_index);

// What a button shows of its caption: without the first '&' that has a character after it, whose
// character (at `key_byte` of `text`) is the access key; "&&" thus shows '&' as the key. A caption
// without such an '&' is shown as it stands, with no key. Pure.
struct ShownCaption {
  std::string text;
  std::optional<std::size_t> key_byte;
  bool operator==(const ShownCaption&) const = default;
};
[[nodiscard]] ShownCaption shown_caption(std::string_view caption);

// The baseline of a caption in a button `height` points high, from its top, in points: a caption
// of three dots sits at the middle + 1, others 13 down in a button up to 21 high. Pure.
[[nodiscard]] float caption_baseline(std::string_view shown, float height);

// Where a focused control asks the pane around it to scroll to: its rectangle in window
// coordinates, kept in the window's UI state for the pane to read after the body.
struct RevealRequest {
  std::uint32_t widget = 0;  // the focused control's id; 0 for a one-off request
  widgets::RectF rect;
  bool once = false;  // asked for (a press of "scroll into view"), not just focused
};
void request_reveal(const RevealRequest& request);
// Where the scrolled content that controls are laid out in starts (window coordinates): a control's
// id is made from its place in the content, so that it keeps its id, its focus and the actions asked
// of it while the content scrolls. (0, 0) outside a scrolled pane.
void set_content_origin(float x, float y);

// The request of this frame, taken out (the pane around the controls reads it after its body).
[[nodiscard]] std::optional<RevealRequest> take_reveal();

}  // namespace winui
