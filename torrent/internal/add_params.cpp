#include "torrent/internal/add_params.h"

#include "torrent/internal/metainfo.h"
#include "torrent/internal/unfinished_left_out.h"
#include "torrent/trackers.h"

#include <libtorrent/bdecode.hpp>
#include <libtorrent/download_priority.hpp>

namespace torrent::internal {

lt::add_torrent_params add_params(std::shared_ptr<lt::torrent_info> info, const std::filesystem::path& folder,
                                  const std::optional<std::vector<std::uint64_t>>& files, bool paused) {
  const auto listed = listing_of(*info, {});
  // Web seeds pass the tracker host rule: no requests to this computer or the local network.
  std::vector<lt::web_seed_entry> seeds;
  for (const auto& seed : info->web_seeds()) {
    if (trackers::is_usable_web_seed(seed.url)) seeds.push_back(seed);
  }
  info->set_web_seeds(std::move(seeds));
  lt::add_torrent_params params;
  params.ti = std::move(info);
  params.save_path = folder.string();
  params.flags &= ~(lt::torrent_flags::paused | lt::torrent_flags::auto_managed);
  if (paused) params.flags |= lt::torrent_flags::paused;
  const auto& storage = params.ti->files();
  // Our folder already carries the torrent's name: the files go straight into it.
  if (storage.num_files() > 1 || lt::bdecode(params.ti->info_section()).dict_find_list("files")) {
    for (const auto index : storage.file_range()) {
      params.renamed_files[index] = listed.files[static_cast<std::size_t>(static_cast<int>(index))].path;
    }
  }
  if (files) {
    params.file_priorities.assign(static_cast<std::size_t>(storage.num_files()), lt::dont_download);
    for (const auto number : *files) {
      if (number < params.file_priorities.size()) params.file_priorities[number] = lt::default_priority;
    }
  }
  return params;
}

void set_have_pieces(lt::add_torrent_params& params, const std::optional<std::vector<bool>>& pieces) {
  if (!pieces || static_cast<int>(pieces->size()) != params.ti->num_pieces()) return;
  params.have_pieces.resize(static_cast<int>(pieces->size()));
  for (std::size_t i = 0; i < pieces->size(); ++i) {
    if ((*pieces)[i]) params.have_pieces.set_bit(lt::piece_index_t(static_cast<int>(i)));
  }
}

void drop_unfinished_left_out(const lt::add_torrent_params& params, std::optional<std::vector<bool>>& pieces) {
  if (!params.ti || params.file_priorities.empty()) return;
  const auto& files = params.ti->files();
  const auto path_of = [&](lt::file_index_t file) {
    const auto renamed = params.renamed_files.find(file);
    if (renamed != params.renamed_files.end()) return std::filesystem::path(params.save_path) / renamed->second;
    return std::filesystem::path(files.file_path(file, params.save_path));
  };
  const auto chosen = [&](lt::file_index_t file) {
    const auto number = static_cast<std::size_t>(static_cast<int>(file));
    return number >= params.file_priorities.size() || params.file_priorities[number] != lt::dont_download;
  };
  drop_unfinished_left_out(files, path_of, chosen, pieces);
}

}  // namespace torrent::internal
