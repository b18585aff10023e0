/*
 * Writes a torrent's bytes to its place in the torrents folder and reads them back to make a
 * magnet link; both find the file from the info hash.
 */
#include "app/torrent/kept_torrent.h"

#include "texts/ui_language.h"
#include "app/torrent/torrents_state.h"
#include "ipc/safe_save.h"
#include "torrent/torrent_session.h"
#include "torrent/torrent_source.h"

namespace torrents {

std::expected<void, std::string> save_kept_torrent(std::string_view hash, std::string_view bytes) {
  const auto folder = torrents_folder();
  const auto kept = folder ? kept_torrent_path(*folder, hash) : std::nullopt;
  // Without a folder there is no path either, so the folder is tested first to give the message
  // that fits.
  if (!folder) return std::unexpected(std::string(i18n::tr("no data folder")));
  if (!kept) return std::unexpected(std::string(i18n::tr("not an info hash")));
  std::error_code ec;
  std::filesystem::create_directories(kept->parent_path(), ec);
  if (ec) return std::unexpected(ec.message());
  if (auto saved = ipc::save_file(*kept, bytes); !saved) return std::unexpected(saved.error().message);
  return {};
}

std::optional<std::string> magnet_from_kept_torrent(std::string_view hash) {
  const auto folder = torrents_folder();
  const auto kept = folder ? kept_torrent_path(*folder, hash) : std::nullopt;
  // Covers both a missing folder and a hash that gives no path.
  if (!kept) return std::nullopt;
  const auto bytes = torrent::read_torrent_file(*kept);
  if (!bytes) return std::nullopt;
  return torrent::magnet_from_torrent(*bytes);
}

}  // namespace torrents
