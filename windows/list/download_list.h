#pragma once
// The download list of the main window: the frame, the keys, the scroll bars, the header, the
// rows, the filter popup and the context menus, drawn each frame over the App's data (the rows
// are the current view's downloads, filtered and sorted, made again only when they change). The
// list applies what the user asked for: selection changes to the App's selection, Enter and
// double clicks open the download, Alt+Enter its properties, and its menus choose commands.
// Column changes are written back to the App's stored layout. UI thread, inside the main window's
// frame, with the window's mirror span pushed.

#include "app/actions/run_action.h"
#include "app/app.h"
#include "ui/text/text_painter.h"
#include "ui/widgets/mirror.h"
#include "windows/list/list_state.h"

namespace list {

// `rect`: the list's rectangle in points as placed on the window (mirrored already in a
// right-to-left UI); `zoom`: points to window units.
void download_list(app::App& app, ListState& state, text::TextPainter& tp, const widgets::RectF& rect, float zoom,
                   bool right_to_left, app::ChosenAction& chosen);

}  // namespace list
