#include "app/adding/overwrite_duplicate.h"

#include <algorithm>
#include <filesystem>

#include "app/files/removal.h"
#include "app/jobs/jobs.h"
#include "app/list/action_targets.h"
#include "app/list/list_ops.h"

namespace app {

namespace fs = std::filesystem;

void settle_overwrite(App& app, std::uint64_t added, std::uint64_t overwritten, bool proposed_name) {
  if (overwritten == 0 || overwritten == added) return;
  const ListEntry* old = find_entry(app, overwritten);
  if (old == nullptr || old->job || find_entry(app, added) == nullptr) return;
  if (old->item.status != store::DownloadStatus::complete) {
    remove_with_files(app, overwritten);
    return;
  }
  const fs::path file = old->item.dest;
  const fs::path target = find_entry(app, added)->item.dest;
  std::error_code ec;
  const bool same_folder = same_path(file.parent_path(), target.parent_path());
  if (old->item.torrent || old->item.video || !fs::is_regular_file(file, ec) || !same_folder ||
      !(proposed_name || same_path(file, target)))
    return;
  delete_downloads(app, {overwritten}, false);
  store::Item& item = find_entry(app, added)->item;
  item.replaces = file;
  // Finished already (an early start while the file-information window was open): replaced now,
  // unless the early start is to give its file back (Later) or fetch it again elsewhere: the file
  // that would take the place is deleted then, and the place is taken when the new run completes.
  const bool redone = std::ranges::any_of(app.retargets, [added](const Retarget& r) { return r.id == added; });
  if (item.status == store::DownloadStatus::complete && !redone) take_replaced_place(app, item);
  app.dirty = true;
}

}  // namespace app
