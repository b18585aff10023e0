#pragma once
// The "Download a gallery" window ("gallery-page"): the page address checked with gallery-dl as
// it is typed (the busy mark while it runs, the answer or the offer when gallery-dl is missing),
// Save to with its folder picker "gallery-folder", "Files at most" (digits only), Download Now
// and Later once gallery-dl can read the page, Cancel and Escape. A folder that is not there is
// asked about before the download is added (app/gallery/add_gallery.h). UI thread, inside a frame.
#include <cstdint>

#include "app/app.h"
#include "ui/dialog/dialog_runner.h"

namespace gallerydlg {

enum class GalleryVerdict : std::uint8_t { keep_open, confirm, close };

[[nodiscard]] GalleryVerdict gallery_body(dialog::BodyContext& b, GalleryDialogState& state);

// The dialog pass's step on App::gallery_dialog.
void run_gallery_window(app::App& app);

}  // namespace gallerydlg
