#pragma once
// Showing a dialog in a window of its own. The dialog's opener calls show_dialog in every frame of
// its own window for as long as the dialog is open; the first call opens the window (a dialog kind,
// kept above the parent, centred on it and fitted to its monitor), later calls keep it sized to
// the content and titled, and the body runs in the dialog window's own frame. The body's outcome,
// or the closed outcome when the window manager closes the window, comes back from the next call,
// and the window closes with it. A dialog whose opener stops calling (a frame of the opener's window
// without a call) is closed and forgotten. UI thread.
#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/paint/primitives.h"
#include "ui/text/text_painter.h"
#include "ui/window/caption_bar.h"
#include "ui/window/monitor_fit.h"
#include "ui/window/window_options.h"

namespace dialog {

// The frame round a dialog's inner size when it is centred: the borders' width and the caption's
// height with the borders.
inline constexpr window::SizeF kCentreAllowance{6, 29};
inline constexpr float kCaptionHeight = 32;  // points: the caption strip when the theme draws captions itself

struct DialogRequest {
  std::string id;     // "notice", "confirm-Redownload": one window per id
  std::string title;  // translated
  float width = 0, height = 0;  // what the body is laid out for, in points, without the caption strip
  bool minimise = false;        // the caption strip and the window manager offer Minimise
  bool takes_focus = true;      // false for a window the program opens by itself: shown without the focus
  bool under_focused = false;   // and shown under the program's window being used (window::WindowOptions)
  bool modal = false;           // its parent takes no input while it is open (a question to answer first)
  bool app_caption = false;     // the theme draws window captions itself (a borderless window)
  bool right_to_left = false;   // the UI language is written right to left
  std::uint64_t parent = window::kMainWindowId;
  window::CaptionLanguage caption_language;  // the caption buttons' names
  // The windows of one cascade ("progress"): a new one opens a step right of and below the last of
  // them still open instead of centred on the parent, where it would cover that one exactly.
  std::string cascade;
  // The dialogs whose ids begin so ("progress-"): this one is stacked above them as it opens, even
  // when it opens without the keyboard (which would leave it under the one that has it).
  std::string opens_over;
};

// What a body draws with in one frame. Positions and sizes in the dialog's points go through at_x,
// at_y and pt into window coordinates (the zoom included); x positions are logical, mirrored by the
// body's mirror span for right-to-left languages.
struct BodyContext {
  float x = 0, y = 0;  // the content's top-left corner, window coordinates
  float scale = 1;     // window units per point (the zoom)
  bool right_to_left = false;
  paint::Painter painter;
  text::TextPainter& text;  // the dialog font at this zoom
  [[nodiscard]] float at_x(float points) const { return x + points * scale; }
  [[nodiscard]] float at_y(float points) const { return y + points * scale; }
  [[nodiscard]] float pt(float points) const { return points * scale; }
};

// A body draws one frame and gives its outcome, or nothing while the dialog stays open.
using AnyBody = std::function<std::any(BodyContext&)>;

// The untyped runner: `closed` is the outcome of a window-manager close.
[[nodiscard]] std::any run_dialog(const DialogRequest& request, AnyBody body, std::any closed);

template <class R>
[[nodiscard]] std::optional<R> show_dialog(const DialogRequest& request,
                                           std::function<std::optional<R>(BodyContext&)> body, R closed) {
  std::any got = run_dialog(
      request,
      [body = std::move(body)](BodyContext& b) -> std::any {
        std::optional<R> v = body(b);
        return v ? std::any(std::move(*v)) : std::any();
      },
      std::any(std::move(closed)));
  if (!got.has_value()) return std::nullopt;
  return std::any_cast<R>(std::move(got));
}

// Closes the window of an open dialog now, as an outcome taken does: for an opener done with it
// in a frame that took none (a question it asked after the body's answer). Nothing for none.
void close_dialog(std::string_view id);
// The window of an open dialog (0 for none): for window commands and tests.
[[nodiscard]] std::uint64_t dialog_window(std::string_view id);
// Brings the open dialog's window in front and gives it the keyboard (not in the off-screen test
// mode), once the window is made: the frame that opens a dialog only asks for its window, and a
// command before it is made is lost. False while there is no window yet: ask again next frame.
bool bring_dialog_forward(std::string_view id);
// The ids of the open dialogs, sorted.
[[nodiscard]] std::vector<std::string> open_dialog_ids();

// The size a dialog window takes on the monitor near (x, y) for `wanted` (points, caption strip
// included): no larger than the monitor's work size (at least 120 by 120), with room for the scroll
// bar across a side that does not fit. Pure.
[[nodiscard]] window::SizeF fit_size(window::SizeF wanted, std::optional<window::SizeF> work);
// The outer top-left corner `top_left` of a window of `size` (its inner size), moved as little as
// keeps it with its frame inside the work rectangle when one is known (at `zoom`); never left of
// or above it. Pure, in points.
[[nodiscard]] window::SizeF kept_inside(window::SizeF top_left, window::SizeF size, std::optional<window::RectF> work,
                                        float zoom);
// The step from one window of a cascade to the next, right and down: a caption's height, so that
// the caption of the window below stays in view.
inline constexpr float kCascadeStep = kCentreAllowance.height;
// The outer top-left corner of the next window of a cascade, of `size` (its inner size): a step
// right of and below `last` (the outer top-left corner of the cascade's last window), back at the
// work rectangle's left or top edge where its frame would cross the right or bottom edge, and kept
// inside the rectangle when one is known (with the frame allowance at `zoom`). Pure, in points.
[[nodiscard]] window::SizeF cascaded_position(window::SizeF last, window::SizeF size, std::optional<window::RectF> work,
                                              float zoom);
// The outer top-left corner of a window of `size` (its inner size) centred on `centre` with its
// frame (kCentreAllowance: the caption and borders a window manager adds), kept inside the work
// rectangle when one is known (with the frame allowance at `zoom`). Pure, in points.
[[nodiscard]] window::SizeF centred_position(window::SizeF centre, window::SizeF size,
                                             std::optional<window::RectF> work, float zoom);

}  // namespace dialog
