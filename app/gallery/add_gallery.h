#pragma once
// Adding what the gallery window asked for: one download of the gallery kind, its folder the
// request's target, named after the page, with at most the chosen number of files; started at
// once or kept for later. UI thread.
#include <cstdint>

#include "app/gallery/gallery_dialog.h"

namespace app {

struct App;

// The new download's id.
std::uint64_t add_gallery(App& app, const gallerydlg::GalleryRequest& request);

}  // namespace app
