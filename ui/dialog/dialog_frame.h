#pragma once
// The frame of a dialog window, in every frame of it: the window's background, the caption strip
// when the theme draws captions itself, and the scroll pane that holds the body, all inside the
// window's mirror span. UI thread, inside the dialog window's toolkit frame.
#include <any>
#include <optional>

#include "ui/dialog/dialog_runner.h"

namespace dialog {

// Draws the whole window (`width` x `height` in window coordinates) and gives the body's outcome;
// `pressed` takes the caption button clicked in this frame (the caller closes or minimises).
[[nodiscard]] std::any dialog_frame(const DialogRequest& request, float width, float height, float scale,
                                    const AnyBody& body, std::optional<window::CaptionButton>* pressed = nullptr);

// The dialog font at the zoom: one shaper for each pixel size asked for. UI thread.
[[nodiscard]] const fonts::TextShaper& dialog_font(float scale);

}  // namespace dialog
