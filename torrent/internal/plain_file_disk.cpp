#include "torrent/internal/plain_file_disk.h"

#include <utility>
#include <vector>

#include <libtorrent/disk_interface.hpp>
#include <libtorrent/posix_disk_io.hpp>
#include <libtorrent/storage_defs.hpp>

namespace torrent::internal {

namespace {

using Priorities = lt::aux::vector<lt::download_priority_t, lt::file_index_t>;

// The engine's plain-file back-end, with one mend. It forgets the file priorities a torrent is
// added with, so its first check of the files creates every file, the ones left out too, and the
// bytes of a piece shared with a wanted file then land in the unwanted one instead of the hidden
// part file. Here the priorities are handed to it just before that check, as a change from "all
// wanted": for each file left out that is not on disk yet, it keeps such bytes in the part file.
class PlainFileDisk final : public lt::disk_interface {
 public:
  explicit PlainFileDisk(std::unique_ptr<lt::disk_interface> inner) : inner_(std::move(inner)) {}

  lt::storage_holder new_torrent(const lt::storage_params& params, const std::shared_ptr<void>& torrent) override {
    lt::storage_holder holder = inner_->new_torrent(params, torrent);
    const auto index = static_cast<std::size_t>(static_cast<std::uint32_t>(static_cast<lt::storage_index_t>(holder)));
    if (added_.size() <= index) added_.resize(index + 1);
    added_[index] = params.priorities;
    return holder;
  }
  void remove_torrent(lt::storage_index_t storage) override {
    if (auto* kept = added(storage)) kept->clear();
    inner_->remove_torrent(storage);
  }
  void async_check_files(lt::storage_index_t storage, const lt::add_torrent_params* resume_data,
                         lt::aux::vector<std::string, lt::file_index_t> links,
                         std::function<void(lt::status_t, const lt::storage_error&)> handler) override {
    if (auto* kept = added(storage); kept && !kept->empty()) {
      // Runs at once, before the check below: this back-end works on the calling thread. A
      // failure here shows again in the check, which reports it.
      inner_->async_set_file_priority(storage, std::exchange(*kept, {}), [](const lt::storage_error&, Priorities) {});
    }
    inner_->async_check_files(storage, resume_data, std::move(links), std::move(handler));
  }

  void async_read(lt::storage_index_t storage, const lt::peer_request& r,
                  std::function<void(lt::disk_buffer_holder, const lt::storage_error&)> handler,
                  lt::disk_job_flags_t flags) override {
    inner_->async_read(storage, r, std::move(handler), flags);
  }
  bool async_write(lt::storage_index_t storage, const lt::peer_request& r, const char* buf,
                   std::shared_ptr<lt::disk_observer> o, std::function<void(const lt::storage_error&)> handler,
                   lt::disk_job_flags_t flags) override {
    return inner_->async_write(storage, r, buf, std::move(o), std::move(handler), flags);
  }
  void async_hash(lt::storage_index_t storage, lt::piece_index_t piece, lt::span<lt::sha256_hash> v2,
                  lt::disk_job_flags_t flags,
                  std::function<void(lt::piece_index_t, const lt::sha1_hash&, const lt::storage_error&)> handler) override {
    inner_->async_hash(storage, piece, v2, flags, std::move(handler));
  }
  void async_hash2(lt::storage_index_t storage, lt::piece_index_t piece, int offset, lt::disk_job_flags_t flags,
                   std::function<void(lt::piece_index_t, const lt::sha256_hash&, const lt::storage_error&)> handler) override {
    inner_->async_hash2(storage, piece, offset, flags, std::move(handler));
  }
  void async_move_storage(lt::storage_index_t storage, std::string path, lt::move_flags_t flags,
                          std::function<void(lt::status_t, const std::string&, const lt::storage_error&)> handler) override {
    inner_->async_move_storage(storage, std::move(path), flags, std::move(handler));
  }
  void async_release_files(lt::storage_index_t storage, std::function<void()> handler) override {
    inner_->async_release_files(storage, std::move(handler));
  }
  void async_stop_torrent(lt::storage_index_t storage, std::function<void()> handler) override {
    inner_->async_stop_torrent(storage, std::move(handler));
  }
  void async_rename_file(lt::storage_index_t storage, lt::file_index_t index, std::string name,
                         std::function<void(const std::string&, lt::file_index_t, const lt::storage_error&)> handler) override {
    inner_->async_rename_file(storage, index, std::move(name), std::move(handler));
  }
  void async_delete_files(lt::storage_index_t storage, lt::remove_flags_t options,
                          std::function<void(const lt::storage_error&)> handler) override {
    inner_->async_delete_files(storage, options, std::move(handler));
  }
  void async_set_file_priority(lt::storage_index_t storage, Priorities priorities,
                               std::function<void(const lt::storage_error&, Priorities)> handler) override {
    // A choice made before the first check replaces the one the torrent was added with.
    if (auto* kept = added(storage); kept && !kept->empty()) *kept = priorities;
    inner_->async_set_file_priority(storage, std::move(priorities), std::move(handler));
  }
  void async_clear_piece(lt::storage_index_t storage, lt::piece_index_t index,
                         std::function<void(lt::piece_index_t)> handler) override {
    inner_->async_clear_piece(storage, index, std::move(handler));
  }
  void update_stats_counters(lt::counters& c) const override { inner_->update_stats_counters(c); }
  std::vector<lt::open_file_state> get_status(lt::storage_index_t storage) const override {
    return inner_->get_status(storage);
  }
  void abort(bool wait) override { inner_->abort(wait); }
  void submit_jobs() override { inner_->submit_jobs(); }
  void settings_updated() override { inner_->settings_updated(); }

 private:
  Priorities* added(lt::storage_index_t storage) {
    const auto index = static_cast<std::size_t>(static_cast<std::uint32_t>(storage));
    return index < added_.size() ? &added_[index] : nullptr;
  }

  std::unique_ptr<lt::disk_interface> inner_;
  // The priorities each storage was made with, until its first check of the files.
  std::vector<Priorities> added_;
};

}  // namespace

std::unique_ptr<lt::disk_interface> plain_file_disk(lt::io_context& io, const lt::settings_interface& settings,
                                                    lt::counters& counters) {
  return std::make_unique<PlainFileDisk>(lt::posix_disk_io_constructor(io, settings, counters));
}

}  // namespace torrent::internal
