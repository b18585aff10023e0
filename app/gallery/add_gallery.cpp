/*
 * Adds the gallery as an ordinary list entry, marks that entry as a gallery, and then starts it or
 * keeps it for later. The marking comes before start_download and download_later, so the entry is
 * complete when they are given its id.
 */
#include "app/gallery/add_gallery.h"

#include "app/app.h"
#include "app/jobs/jobs.h"
#include "app/list/list_ops.h"
#include "app/queues/queue_pick.h"

namespace app {

std::uint64_t add_gallery(App& app, const gallerydlg::GalleryRequest& request) {
  const std::uint64_t id = add_item(app, AddRequest{.address = request.url,
                                                    .target = request.target,
                                                    .category = settings::BuiltinCategory::general,
                                                    .source = "from a gallery (gallery-dl)"});
  if (ListEntry* entry = find_entry(app, id)) {
    entry->item.file_name = request.name;
    entry->item.name_from_url = false;
    // An unset limit still leaves a GallerySpec here, just one without a cap.
    entry->item.gallery = store::GallerySpec{.limit = request.limit};
  }
  select_only(app, id);
  if (request.start_now) {
    start_download(app, id, true);
  } else {
    const std::uint64_t ids[] = {id};
    download_later(app, ids, false);
  }
  app.dirty = true;
  return id;
}

}  // namespace app
