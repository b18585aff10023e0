#include "app/batch/add_batch.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "app/app.h"
#include "app/list/list_ops.h"
#include "app/queues/queue_pick.h"
#include "core/lower_case.h"
#include "engine/files/naming.h"
#include "engine/files/naming_disposition.h"
#include "store/category_model.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// What a file name takes from a series going into its folder, in the form the folder's own
// entries take it (lower case): the text before each dot and the whole name. So a download of
// the list named img01.jpg keeps img01 from being used for img01.png as well.
void add_taken_forms(std::vector<std::string>& out, std::string_view file_name) {
  const std::string lower = utf8::to_lower(file_name);
  for (std::size_t dot = lower.find('.'); dot != std::string::npos; dot = lower.find('.', dot + 1)) {
    out.push_back(lower.substr(0, dot));
  }
  out.push_back(lower);
}

// The names taken in `folder`: its entries (listed once) and the downloads of the list aimed at it.
naming::NameBatch taken_in(const App& app, const fs::path& folder) {
  std::vector<std::string> listed;
  for (const ListEntry& entry : app.items) {
    if (entry.item.dest.parent_path().lexically_normal() == folder.lexically_normal()) {
      add_taken_forms(listed, entry.item.dest.filename().string());
    }
  }
  return naming::NameBatch(folder, listed);
}

}  // namespace

std::vector<std::uint64_t> add_batch_downloads(App& app, std::span<const url::Url> addresses,
                                               const std::optional<std::pair<std::string, std::string>>& login) {
  std::map<fs::path, naming::NameBatch> folders;
  std::vector<std::uint64_t> ids;
  for (const url::Url& address : addresses) {
    const std::string name = naming::name_from_url(std::nullopt, address);
    const settings::Category category = model::category_for_file(name);
    const fs::path folder =
        model::category_folder_with_edits(category, app.default_folder, app.settings.category_dirs);
    auto batch = folders.find(folder);
    if (batch == folders.end()) batch = folders.emplace(folder, taken_in(app, folder)).first;
    const std::uint64_t id = add_item(app, AddRequest{.address = address,
                                                      .target = naming::batch_free_name(batch->second, name),
                                                      .category = category,
                                                      .login = login,
                                                      .source = "by batch download"});
    // The name stays the one the preview showed: a server's name in its place at the start would
    // undo the check against the folder and the list.
    ids.push_back(id);
  }
  // Into the queue the picker chooses, or the first one (a series may hold 100,000 of them).
  download_later(app, ids, true);
  app.dirty = true;
  return ids;
}

}  // namespace app
