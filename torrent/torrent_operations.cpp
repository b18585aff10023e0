// The per-torrent operations of a session: status, pausing and resuming, forgetting, limits, piece
// order, chosen files and what the engine knows of peers, pieces and trackers.
#include "torrent/internal/file_bytes.h"
#include "torrent/internal/session_impl.h"
#include "torrent/internal/unfinished_left_out.h"
#include "torrent/session_file.h"
#include "torrent/torrent_key.h"

#include <libtorrent/peer_info.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/torrent_status.hpp>

#include <algorithm>
#include <chrono>

#include <sys/statvfs.h>

#include <cerrno>

namespace torrent {
namespace {

using namespace std::chrono_literals;

bool is_checking(lt::torrent_status::state_t state) {
  return state == lt::torrent_status::checking_files || state == lt::torrent_status::checking_resume_data;
}

// The folder as written, its "." and ".." resolved and without a separator at the end.
std::filesystem::path plain_folder(const std::filesystem::path& folder) {
  auto out = folder.lexically_normal();
  if (!out.has_filename() && out != out.root_path()) out = out.parent_path();
  return out;
}

std::uint64_t positive(std::int64_t value) { return static_cast<std::uint64_t>(std::max<std::int64_t>(value, 0)); }

// The torrent's error comes of a full disk: said so, or a file found shorter than what was written
// to it (a write the disk had no room for) on a file system with next to no room left.
bool filled_disk(const lt::error_code& error, const lt::torrent_handle& handle) {
  if (error == boost::system::errc::no_space_on_device || error.value() == EDQUOT) return true;
  if (error != lt::errors::file_too_short) return false;
  struct statvfs fs {};
  const std::string folder = handle.status(lt::torrent_handle::query_save_path).save_path;
  return ::statvfs(folder.c_str(), &fs) == 0 && static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize < kNearlyFull;
}

}  // namespace

std::expected<TorrentStatus, TorrentError> TorrentSession::status(const std::string& info_hash) {
  try {
    const auto handle = impl_->find(info_hash);
    if (!handle) return std::unexpected(TorrentError::not_in_list());
    const auto key = internal::key_of(*handle);
    const lt::torrent_status st = handle->status();
    const bool paused = static_cast<bool>(st.flags & lt::torrent_flags::paused);
    // Added to be checked and then stopped: initializing until the engine pauses it.
    const bool initializing = is_checking(st.state) || static_cast<bool>(st.flags & lt::torrent_flags::stop_when_ready);
    TorrentStatus out;
    if (st.errc && !impl_->is_disk_full(key) && filled_disk(st.errc, *handle)) impl_->stop_for_full_disk(*handle, key);
    if (impl_->is_disk_full(key)) {
      out.phase = TorrentPhase::Error;
      out.error = "the disk is full";
      out.disk_full = true;
    } else if (st.errc) {
      out.phase = TorrentPhase::Error;
      out.error = st.errc.message();
    } else if (initializing) {
      const auto checked = static_cast<std::uint64_t>(st.progress_ppm) * positive(st.total) / 1'000'000;
      // A torrent added paused may stand still while checking: after 5 s it counts as paused.
      if (paused && impl_->progress.unchanged(key, checked, std::chrono::steady_clock::now())) {
        out.phase = TorrentPhase::Paused;
      } else {
        out.phase = TorrentPhase::Checking;
        out.checking = checked;
      }
      out.downloaded = checked;
      out.size = positive(st.total);
    } else if (paused) {
      out.phase = TorrentPhase::Paused;
    } else if (!st.is_finished) {
      impl_->flushes.unsettle(key);
      out.phase = TorrentPhase::Downloading;
    } else {
      // Its last pieces may still be on their way to the files.
      const bool written = impl_->flushes.finished_written(key, [&handle] { handle->flush_cache(); });
      out.phase = written ? TorrentPhase::Finished : TorrentPhase::Downloading;
    }
    if (!initializing) {
      impl_->progress.drop(key);
      out.downloaded = positive(st.total_wanted_done);
      out.size = positive(st.total_wanted);
      std::vector<std::int64_t> files;
      handle->file_progress(files, lt::torrent_handle::piece_granularity);
      for (const auto done : files) out.file_progress.push_back(positive(done));
    }
    out.uploaded = positive(st.all_time_upload);
    if (!paused && !st.errc) {
      out.received = positive(st.total_payload_download);
      out.download_rate = st.download_payload_rate;
      out.upload_rate = st.upload_payload_rate;
      out.peers = static_cast<std::uint64_t>(std::max(st.num_peers, 0));
      out.peers_seen = static_cast<std::uint64_t>(std::max(st.list_peers, 0));
    }
    return out;
  } catch (const std::exception&) {
    // The torrent left the session between the look-up and the call.
    return std::unexpected(TorrentError::not_in_list());
  }
}

bool TorrentSession::has_torrent(const std::string& info_hash) { return impl_->find(info_hash).has_value(); }

std::optional<std::string> TorrentSession::held_key(const std::string& info_hash) {
  try {
    const auto handle = impl_->find(info_hash);
    if (!handle) return std::nullopt;
    return internal::key_of(*handle);
  } catch (const std::exception&) {
    // The torrent left the session between the look-up and the call.
    return std::nullopt;
  }
}

std::vector<std::string> TorrentSession::hashes() {
  std::vector<std::string> out;
  for (const auto& handle : impl_->session.get_torrents()) out.push_back(internal::key_of(handle));
  return out;
}

std::expected<void, TorrentError> TorrentSession::pause(const std::string& info_hash) {
  try {
    const auto handle = impl_->find(info_hash);
    if (!handle) return std::unexpected(TorrentError::not_in_list());
    const auto key = internal::key_of(*handle);
    const auto st = handle->status();
    if (is_checking(st.state)) {
      // Pausing while the files are checked would leave the check half done: it happens after.
      {
        const std::lock_guard lock(impl_->pause_mutex);
        impl_->deferred_pauses.insert(key);
      }
      impl_->worker_wake.notify_all();
      return {};
    }
    if (st.errc) return std::unexpected(other_error(st.errc.message()));
    if (!(st.flags & lt::torrent_flags::paused)) {
      // The peers it knows, for its resume: those it called, which listen where it reached them,
      // and those of its peer list that told their listening port (the alert is taken on the worker).
      std::vector<lt::peer_info> connected;
      handle->get_peer_info(connected);
      std::vector<lt::tcp::endpoint> called;
      for (const auto& peer : connected) {
        if (peer.flags & lt::peer_info::local_connection) called.push_back(peer.ip);
      }
      impl_->keep_paused_peers(key, called);
      handle->unset_flags(lt::torrent_flags::auto_managed);
      handle->pause();
      handle->save_resume_data();
    }
    impl_->edit_entry(key, [](SessionEntry& entry) { entry.paused = true; });
    return {};
  } catch (const std::exception&) {
    // The torrent left the session between the look-up and the call.
    return std::unexpected(TorrentError::not_in_list());
  }
}

std::expected<void, TorrentError> TorrentSession::resume(const std::string& info_hash) {
  try {
    const auto handle = impl_->find(info_hash);
    if (!handle) return std::unexpected(TorrentError::not_in_list());
    const auto key = internal::key_of(*handle);
    {
      const std::lock_guard lock(impl_->pause_mutex);
      impl_->deferred_pauses.erase(key);
    }
    const bool was_full = impl_->clear_disk_full(key);
    if (handle->flags() & lt::torrent_flags::paused) {
      if (handle->status().errc) handle->clear_error();
      // The pause closed every connection, and the engine counts each peer as just tried: it would
      // call none of them again for a minute, nor ever one that had called in and whose listening
      // port it no longer holds. The torrent starts from the peers it knew, each to be called at once.
      const auto known = impl_->take_paused_peers(key);
      const bool anew = known && !known->empty();
      if (anew) lt::torrent_handle(*handle).clear_peers();
      handle->resume();
      if (anew) {
        for (const auto& peer : *known) handle->connect_peer(peer);
      }
    }
    impl_->edit_entry(key, [](SessionEntry& entry) { entry.paused = false; });
    if (was_full) {
      // The engine holds back the pieces whose writes failed for as long as it holds the torrent:
      // it is added again, its finished pieces kept, to ask for them anew.
      if (const auto bytes = internal::read_file_bytes(kept_torrent_path(impl_->session_dir, key))) {
        return readd(key, *bytes, false);
      }
    }
    return {};
  } catch (const std::exception&) {
    // The torrent left the session between the look-up and the call.
    return std::unexpected(TorrentError::not_in_list());
  }
}

std::expected<void, TorrentError> TorrentSession::forget(const std::string& info_hash, bool delete_files) {
  return impl_->remove(info_hash, delete_files ? lt::session::delete_files : lt::remove_flags_t{});
}

std::expected<void, TorrentError> TorrentSession::finish(const std::string& info_hash) {
  return impl_->remove(info_hash, lt::session::delete_partfile);
}

std::expected<void, TorrentError> TorrentSession::Impl::remove(const std::string& info_hash, lt::remove_flags_t flags) {
  try {
    auto key = normal_key(info_hash);
    if (!key) return std::unexpected(TorrentError::not_in_list());
    const auto handle = find(*key);
    if (handle) {
      key = internal::key_of(*handle);
      // A torrent whole with every file chosen needs its part file no more: it goes with it. One
      // with files left out keeps it, as their bytes in pieces shared with chosen files are there
      // only (a later add checks those pieces with them, or gives them to the files chosen again).
      if (!(flags & lt::session::delete_files) && handle->status().is_seeding) {
        const auto priorities = handle->get_file_priorities();
        if (std::none_of(priorities.begin(), priorities.end(), [](auto p) { return p == lt::dont_download; })) {
          flags |= lt::session::delete_partfile;
        }
      }
      session.remove_torrent(*handle, flags);
      flushes.drop(*key);
    }
    {
      // An entry the start could not load goes too, so the next start does not try it again.
      const std::lock_guard lock(entries_mutex);
      entries.erase(*key);
      unloaded.erase(*key);
    }
    {
      const std::lock_guard lock(pause_mutex);
      deferred_pauses.erase(*key);
    }
    (void)take_paused_peers(*key);
    std::error_code ignored;
    std::filesystem::remove(kept_torrent_path(session_dir, *key), ignored);
    std::filesystem::remove(piece_map_path(session_dir, *key), ignored);
    drop_partial_pieces(*key);
    save_entries();
    if (!handle) return std::unexpected(TorrentError::not_in_list());
    return {};
  } catch (const std::exception&) {
    // The torrent left the session between the look-up and the call.
    return std::unexpected(TorrentError::not_in_list());
  }
}

std::expected<void, TorrentError> TorrentSession::move_storage(const std::string& info_hash,
                                                               const std::filesystem::path& folder) {
  try {
    const auto handle = impl_->find(info_hash);
    if (!handle) return std::unexpected(TorrentError::not_in_list());
    const auto key = internal::key_of(*handle);
    const std::filesystem::path current = handle->status(lt::torrent_handle::query_save_path).save_path;
    const std::string wanted = plain_folder(folder).string();
    if (plain_folder(current) == wanted) return {};
    std::unique_lock lock(impl_->moves_mutex);
    impl_->move_answers.erase(key);
    handle->move_storage(wanted, lt::move_flags_t::fail_if_exist);
    // A big torrent moved to another file system takes as long as copying it: the wait ends with
    // the engine's answer, or when the torrent leaves the session (a session that stops).
    while (!impl_->move_answers.contains(key)) {
      impl_->moves_answered.wait_for(lock, 200ms);
      if (!impl_->move_answers.contains(key) && !impl_->find(key)) return std::unexpected(TorrentError::not_in_list());
    }
    auto failure = std::move(impl_->move_answers.extract(key).mapped());
    lock.unlock();
    if (failure) return std::unexpected(other_error(std::move(*failure)));
    impl_->edit_entry(key, [&](SessionEntry& entry) { entry.save_path = wanted; });
    return {};
  } catch (const std::exception&) {
    // The torrent left the session between the look-up and the call.
    return std::unexpected(TorrentError::not_in_list());
  }
}

std::optional<TorrentLimits> TorrentSession::limits(const std::string& info_hash) {
  try {
    const auto handle = impl_->find(info_hash);
    if (!handle) return std::nullopt;
    const auto download = static_cast<std::uint32_t>(std::max(handle->download_limit(), 0));
    const auto upload = static_cast<std::uint32_t>(std::max(handle->upload_limit(), 0));
    return TorrentLimits{download != 0, download, upload != 0, upload};
  } catch (const std::exception&) {
    // The torrent left the session between the look-up and the call.
    return std::nullopt;
  }
}

std::expected<void, TorrentError> TorrentSession::set_limits(const std::string& info_hash, bool download_on,
                                                             std::uint64_t download_rate, bool upload_on,
                                                             std::uint64_t upload_rate) {
  try {
    const auto handle = impl_->find(info_hash);
    if (!handle) return std::unexpected(TorrentError::not_in_list());
    const auto download = effective_rate(download_on, download_rate);
    const auto upload = effective_rate(upload_on, upload_rate);
    const auto current = limits(info_hash);
    if (current && current->download_rate == download && current->upload_rate == upload) return {};
    internal::apply_limits(*handle, download, upload);
    impl_->edit_entry(internal::key_of(*handle), [&](SessionEntry& entry) {
      entry.download_limit = download;
      entry.upload_limit = upload;
    });
    return {};
  } catch (const std::exception&) {
    // The torrent left the session between the look-up and the call.
    return std::unexpected(TorrentError::not_in_list());
  }
}

std::expected<void, TorrentError> TorrentSession::set_piece_order(const std::string& info_hash, PieceOrder order) {
  try {
    const auto handle = impl_->find(info_hash);
    if (!handle) return std::unexpected(TorrentError::not_in_list());
    internal::apply_piece_order(*handle, static_cast<std::uint8_t>(order));
    impl_->edit_entry(internal::key_of(*handle),
                      [&](SessionEntry& entry) { entry.piece_order = static_cast<std::uint8_t>(order); });
    return {};
  } catch (const std::exception&) {
    // The torrent left the session between the look-up and the call.
    return std::unexpected(TorrentError::not_in_list());
  }
}

std::expected<void, TorrentError> TorrentSession::choose_files(const std::string& info_hash,
                                                               const std::optional<std::vector<std::uint64_t>>& files) {
  try {
    const auto handle = impl_->find(info_hash);
    if (!handle) return std::unexpected(TorrentError::not_in_list());
    const auto info = handle->torrent_file();
    if (!info) return std::unexpected(TorrentError::no_file_list());
    const auto count = static_cast<std::size_t>(info->num_files());
    std::vector<lt::download_priority_t> priorities(count, files ? lt::dont_download : lt::default_priority);
    if (files) {
      for (const auto number : *files) {
        if (number < count) priorities[number] = lt::default_priority;
      }
    }
    // A file left out now that is on disk but not whole would stay in the folder, holding the bytes
    // it shares with chosen files and holes elsewhere: the torrent is added again without it (see
    // unfinished_left_out.h).
    const auto st = handle->status(lt::torrent_handle::query_pieces | lt::torrent_handle::query_save_path);
    if (files && !is_checking(st.state) && st.has_metadata) {
      std::vector<bool> have;
      for (int i = 0; i < st.pieces.size(); ++i) have.push_back(st.pieces[lt::piece_index_t(i)]);
      const auto& storage = info->files();
      const auto path_of = [&](lt::file_index_t file) { return std::filesystem::path(storage.file_path(file, st.save_path)); };
      const auto chosen = [&](lt::file_index_t file) {
        return priorities[static_cast<std::size_t>(static_cast<int>(file))] != lt::dont_download;
      };
      const auto key = internal::key_of(*handle);
      if (!internal::unfinished_left_out(storage, path_of, chosen, have).empty()) {
        if (const auto bytes = internal::read_file_bytes(kept_torrent_path(impl_->session_dir, key))) {
          impl_->edit_entry(key, [&](SessionEntry& entry) { entry.files = files; });
          return readd(key, *bytes, false);
        }
      }
    }
    handle->prioritize_files(priorities);
    impl_->flushes.unsettle(internal::key_of(*handle));
    impl_->edit_entry(internal::key_of(*handle), [&](SessionEntry& entry) { entry.files = files; });
    return {};
  } catch (const std::exception&) {
    // The torrent left the session between the look-up and the call.
    return std::unexpected(TorrentError::not_in_list());
  }
}

std::optional<TorrentContents> TorrentSession::contents(const std::string& info_hash) {
  try {
    const auto handle = impl_->find(info_hash);
    if (!handle) return std::nullopt;
    const auto info = handle->torrent_file();
    if (!info || !info->is_valid()) return std::nullopt;
    TorrentContents out;
    out.files = internal::listing(*info).files;
    out.piece_length = static_cast<std::uint32_t>(info->piece_length());
    const auto priorities = handle->get_file_priorities();
    if (std::any_of(priorities.begin(), priorities.end(), [](auto p) { return p == lt::dont_download; })) {
      std::vector<std::uint64_t> chosen;
      for (std::size_t i = 0; i < priorities.size(); ++i) {
        if (priorities[i] != lt::dont_download) chosen.push_back(i);
      }
      out.chosen = std::move(chosen);
    }
    return out;
  } catch (const std::exception&) {
    // The torrent left the session between the look-up and the call.
    return std::nullopt;
  }
}

std::vector<PeerRow> TorrentSession::peer_list(const std::string& info_hash) {
  try {
    std::vector<PeerRow> out;
    const auto handle = impl_->find(info_hash);
    if (!handle) return out;
    std::vector<lt::peer_info> peers;
    handle->get_peer_info(peers);
    for (const auto& peer : peers) {
      PeerRow row;
      const auto& ip = peer.ip;
      row.address = ip.address().is_v6() ? "[" + ip.address().to_string() + "]:" + std::to_string(ip.port())
                                         : ip.address().to_string() + ":" + std::to_string(ip.port());
      if (!peer.client.empty()) row.client = peer.client;
      if (peer.connection_type == lt::peer_info::standard_bittorrent) {
        // With a proxy every peer connection is made through it (incoming ones are refused).
        const bool proxied = impl_->proxy_in_use && (peer.flags & lt::peer_info::local_connection);
        row.kind = proxied ? "socks" : (peer.flags & lt::peer_info::utp_socket) ? "utp" : "tcp";
      }
      row.received = positive(peer.total_download);
      row.sent = positive(peer.total_upload);
      out.push_back(std::move(row));
    }
    std::stable_sort(out.begin(), out.end(), [](const PeerRow& a, const PeerRow& b) {
      if (a.received != b.received) return a.received > b.received;
      return a.address < b.address;
    });
    return out;
  } catch (const std::exception&) {
    // The torrent left the session between the look-up and the call.
    return {};
  }
}

std::vector<bool> TorrentSession::piece_map(const std::string& info_hash) {
  try {
    std::vector<bool> out;
    const auto handle = impl_->find(info_hash);
    if (!handle) return out;
    const auto st = handle->status(lt::torrent_handle::query_pieces);
    for (int i = 0; i < st.pieces.size(); ++i) out.push_back(st.pieces[lt::piece_index_t(i)]);
    return out;
  } catch (const std::exception&) {
    // The torrent left the session between the look-up and the call.
    return {};
  }
}

std::vector<std::string> TorrentSession::tracker_list(const std::string& info_hash) {
  try {
    std::vector<std::string> out;
    const auto handle = impl_->find(info_hash);
    if (!handle) return out;
    for (const auto& tracker : handle->trackers()) out.push_back(tracker.url);
    std::sort(out.begin(), out.end());
    return out;
  } catch (const std::exception&) {
    // The torrent left the session between the look-up and the call.
    return {};
  }
}

std::expected<void, TorrentError> TorrentSession::connect_peers(const std::string& info_hash,
                                                               const std::vector<std::string>& peers) {
  try {
    const auto handle = impl_->find(info_hash);
    if (!handle) return std::unexpected(TorrentError::not_in_list());
    for (const auto& peer : peers) {
      if (const auto endpoint = internal::parse_peer(peer)) handle->connect_peer(*endpoint);
    }
    return {};
  } catch (const std::exception&) {
    // The torrent left the session between the look-up and the call.
    return std::unexpected(TorrentError::not_in_list());
  }
}

std::expected<void, TorrentError> TorrentSession::reannounce(const std::string& info_hash) {
  try {
    const auto handle = impl_->find(info_hash);
    if (!handle) return std::unexpected(TorrentError::not_in_list());
    handle->force_reannounce();
    return {};
  } catch (const std::exception&) {
    // The torrent left the session between the look-up and the call.
    return std::unexpected(TorrentError::not_in_list());
  }
}

}  // namespace torrent
