/*
 * Turns the packages confirmed in the grabber into downloads. A first pass over the list finds the
 * next package id and the destinations in use; then each link is added and tagged with its
 * package. The new ids join the first queue together, and only then is that queue started, so it
 * already holds them.
 */
#include "app/feeds/grabber_confirm.h"

#include <algorithm>
#include <set>

#include "app/app.h"
#include "app/disk/destination.h"
#include "app/jobs/jobs.h"
#include "app/list/list_ops.h"
#include "store/category_model.h"

namespace app {

std::vector<std::uint64_t> add_grabbed_packages(App& app, const std::vector<grabber::ChosenPackage>& packages,
                                                bool start) {
  std::uint64_t next_package = 1;
  std::set<std::filesystem::path> taken;
  for (const ListEntry& entry : app.items) {
    // With packages 3 and 7 in the list, numbering goes on at 8; with none it starts at 1.
    if (entry.item.package) next_package = std::max(next_package, entry.item.package->id + 1);
    // Destinations of listed downloads are collected as well, since their files may not be on disk
    // yet.
    taken.insert(entry.item.dest);
  }
  std::vector<std::uint64_t> ids;
  for (const grabber::ChosenPackage& package : packages) {
    // The number is used up even when none of the package's links parse, so ids can have gaps but
    // are not shared between packages.
    const std::uint64_t package_id = next_package++;
    for (const grabber::ChosenLink& link : package.links) {
      auto address = url::Url::parse(link.record.address);
      if (!address) continue;
      const settings::Category category = model::category_for_file(link.name);
      const std::filesystem::path folder =
          package.folder ? *package.folder
                         : model::category_folder_with_edits(category, app.default_folder, app.settings.category_dirs);
      ipc::LaunchRequest hand_off;
      hand_off.referer = link.record.referer;
      hand_off.cookies = link.record.cookie;
      hand_off.user_agent = link.record.user_agent;
      hand_off.is_private = link.record.private_window;
      const std::uint64_t id = add_item(app, AddRequest{.address = *address,
                                                        .target = free_target_path(folder, link.name, taken),
                                                        .category = category,
                                                        .size = link.size,
                                                        .hand_off = std::move(hand_off),
                                                        .source = "by Link grabber"});
      if (ListEntry* added = find_entry(app, id)) {
        added->item.package = store::PackageTag{.id = package_id,
                                                .name = package.name,
                                                .extract = package.extract,
                                                .delete_after = package.delete_archives,
                                                .password = package.password};
        if (!link.size) added->item.name_from_url = true;
      }
      ids.push_back(id);
    }
  }
  // Without a queue the downloads are still listed and their ids returned, but nothing is started.
  if (!app.queues.empty()) {
    auto& queued = app.queues.front().items;
    queued.insert(queued.end(), ids.begin(), ids.end());
  }
  app.dirty = true;
  if (start && !ids.empty() && !app.queues.empty()) start_queue(app, 0);
  return ids;
}

}  // namespace app
