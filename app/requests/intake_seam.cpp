/*
 * Adds and removes rows of the download list, keeping in step what refers to a row by its id. A
 * new row takes the next id and keeps the request it came from; a removed one also leaves the
 * queues, the retry marks and the user's stops. Both mark the list as dirty, which leaves the
 * saving to a later step.
 */
#include "app/requests/intake_seam.h"

#include <algorithm>

#include "app/disk/destination.h"
#include "app/intake/intake_links.h"
#include "app/jobs/jobs.h"
#include "core/ascii.h"
#include "engine/files/naming.h"
#include "engine/sites/response_inspect.h"
#include "store/category_model.h"
#include "store/new_item.h"

namespace app {

void hand_to_intake(App& app, ipc::LaunchRequest request) { intake_links(app, std::move(request), HandOffOrigin::outside); }

std::uint64_t add_handed_over(App& app, const url::Url& address, ipc::LaunchRequest request) {
  // An empty name counts as none.
  const bool from_address = !request.name || request.name->empty();
  const auto name = naming::sanitize_file_name(from_address ? naming::name_from_url(std::nullopt, address)
                                                            : *request.name);
  // The cleaned name decides the category, and the category the folder, so this order matters.
  const auto category = model::category_for_file(name);
  const auto folder = model::category_folder_with_edits(category, app.default_folder, app.settings.category_dirs);
  const auto id = app.next_id++;
  auto item = model::new_item(id, address, naming::target_path(folder, name), category);
  item.name_from_url = from_address;
  push_message(app, item, "Added from the browser");
  app.items.push_back(ListEntry{.item = std::move(item), .hand_off = std::move(request)});
  app.dirty = true;
  return id;
}

void remove_download(App& app, std::uint64_t id, bool with_files) {
  const auto found = std::find_if(app.items.begin(), app.items.end(), [id](const ListEntry& e) { return e.item.id == id; });
  if (found == app.items.end()) return;
  // Copied first, since erasing the entry destroys its path.
  const auto dest = found->item.dest;
  app.items.erase(found);
  for (auto& queue : app.queues) std::erase(queue.items, id);
  app.retry_marks.erase(id);
  app.user_stopped.erase(id);
  if (!dest.empty()) delete_download_files(dest, with_files);
  app.dirty = true;
}

}  // namespace app
