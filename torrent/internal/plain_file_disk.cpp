#include "torrent/internal/plain_file_disk.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <libtorrent/disk_interface.hpp>
#include <libtorrent/file_storage.hpp>
#include <libtorrent/hasher.hpp>
#include <libtorrent/hex.hpp>
#include <libtorrent/performance_counters.hpp>
#include <libtorrent/posix_disk_io.hpp>
#include <libtorrent/settings_pack.hpp>
#include <libtorrent/storage_defs.hpp>

namespace torrent::internal {

namespace {

using Priorities = lt::aux::vector<lt::download_priority_t, lt::file_index_t>;

// The engine's plain-file back-end, with two changes.
//
// It forgets the file priorities a torrent is added with, so its first check of the files creates
// every file, the ones left out too, and the bytes of a piece shared with a wanted file then land
// in the unwanted one instead of the hidden part file. Here the priorities are handed to it just
// before that check, as a change from "all wanted": for each file left out that is not on disk
// yet, it keeps such bytes in the part file.
//
// It reads the part file only for files left out, and gives a file its bytes from there only as
// the file is chosen again while it holds the torrent. A torrent added anew with a file chosen that
// an earlier add had left out (the part file still beside it, the file not on disk) would check
// those bytes as missing and fetch them again: such files are handed to it as left out first, then
// as chosen, so that it takes their bytes out of the part file before the check.
//
// It opens, seeks and closes a file for every 16 KiB block it writes, and again for every block it
// reads back to check a piece. Blocks and checks that touch only wanted, ordinary files are done
// here instead, through descriptors kept open until the files are let go, moved, renamed or
// deleted; and a piece whose blocks are written in order is hashed as they are written, so that
// its check reads back only what came out of order. Anything else, and anything that fails here,
// goes to the engine's back-end, which does it again in its own way and reports what went wrong.
class PlainFileDisk final : public lt::disk_interface {
 public:
  PlainFileDisk(lt::io_context& io, const lt::settings_interface& settings, lt::counters& counters,
                std::unique_ptr<lt::disk_interface> inner)
      : io_(io), settings_(settings), counters_(counters), inner_(std::move(inner)) {}
  ~PlainFileDisk() override {
    for (auto& storage : storages_) {
      close_files(storage);
      storage.inner.reset();
    }
  }

  lt::storage_holder new_torrent(const lt::storage_params& params, const std::shared_ptr<void>& torrent) override {
    lt::storage_holder holder = inner_->new_torrent(params, torrent);
    const auto storage = static_cast<lt::storage_index_t>(holder);
    const auto index = slot(storage);
    if (storages_.size() <= index) storages_.resize(index + 1);
    Storage& s = storages_[index];
    close_files(s);
    s = Storage{};
    // The torrent lets go of its storage through us, so that its files are closed first.
    s.inner = std::move(holder);
    s.layout = params.mapped_files ? *params.mapped_files : params.files;
    s.save_path = params.path;
    s.part_file = params.path + "/." + lt::aux::to_hex(params.info_hash) + ".parts";
    s.priorities = params.priorities;
    s.added = params.priorities;
    s.fds.assign(static_cast<std::size_t>(s.layout.num_files()), -1);
    s.writable.assign(s.fds.size(), false);
    return lt::storage_holder(storage, *this);
  }
  void remove_torrent(lt::storage_index_t storage) override {
    if (const auto index = slot(storage); index < storages_.size()) {
      close_files(storages_[index]);
      storages_[index].inner.reset();
    }
  }
  void async_check_files(lt::storage_index_t storage, const lt::add_torrent_params* resume_data,
                         lt::aux::vector<std::string, lt::file_index_t> links,
                         std::function<void(lt::status_t, const lt::storage_error&)> handler) override {
    if (auto* s = find(storage)) {
      close_files(*s);
      // These run at once, before the check below: this back-end works on the calling thread. A
      // failure here shows again in the check, which reports it.
      const auto ignore = [](const lt::storage_error&, Priorities) {};
      if (auto parked = parked_in_part_file(*s)) inner_->async_set_file_priority(storage, std::move(*parked), ignore);
      if (!s->added.empty()) {
        inner_->async_set_file_priority(storage, std::exchange(s->added, {}), ignore);
      } else if (s->parked) {
        inner_->async_set_file_priority(storage, Priorities(s->fds.size(), lt::default_priority), ignore);
      }
    }
    inner_->async_check_files(storage, resume_data, std::move(links), std::move(handler));
  }
  void async_set_file_priority(lt::storage_index_t storage, Priorities priorities,
                               std::function<void(const lt::storage_error&, Priorities)> handler) override {
    if (auto* s = find(storage)) {
      close_files(*s);
      // A choice made before the first check replaces the one the torrent was added with.
      if (!s->added.empty()) s->added = priorities;
      s->priorities = priorities;
    }
    inner_->async_set_file_priority(storage, std::move(priorities), std::move(handler));
  }

  bool async_write(lt::storage_index_t storage, const lt::peer_request& r, const char* buf,
                   std::shared_ptr<lt::disk_observer> o, std::function<void(const lt::storage_error&)> handler,
                   lt::disk_job_flags_t flags) override {
    if (auto* s = find(storage)) {
      if (write_here(*s, r, buf)) {
        counters_.inc_stats_counter(lt::counters::num_blocks_written);
        counters_.inc_stats_counter(lt::counters::num_write_ops);
        lt::post(io_, [h = std::move(handler)] { h(lt::storage_error{}); });
        return false;
      }
      s->hashing.erase(r.piece);
    }
    return inner_->async_write(storage, r, buf, std::move(o), std::move(handler), flags);
  }
  void async_hash(lt::storage_index_t storage, lt::piece_index_t piece, lt::span<lt::sha256_hash> v2,
                  lt::disk_job_flags_t flags,
                  std::function<void(lt::piece_index_t, const lt::sha1_hash&, const lt::storage_error&)> handler) override {
    if (auto* s = find(storage); s && v2.empty() && (flags & lt::disk_interface::v1_hash)) {
      if (const auto hash = hash_here(*s, piece)) {
        lt::post(io_, [h = std::move(handler), piece, hash = *hash] { h(piece, hash, lt::storage_error{}); });
        return;
      }
    }
    inner_->async_hash(storage, piece, v2, flags, std::move(handler));
  }

  void async_read(lt::storage_index_t storage, const lt::peer_request& r,
                  std::function<void(lt::disk_buffer_holder, const lt::storage_error&)> handler,
                  lt::disk_job_flags_t flags) override {
    inner_->async_read(storage, r, std::move(handler), flags);
  }
  void async_hash2(lt::storage_index_t storage, lt::piece_index_t piece, int offset, lt::disk_job_flags_t flags,
                   std::function<void(lt::piece_index_t, const lt::sha256_hash&, const lt::storage_error&)> handler) override {
    inner_->async_hash2(storage, piece, offset, flags, std::move(handler));
  }
  void async_move_storage(lt::storage_index_t storage, std::string path, lt::move_flags_t flags,
                          std::function<void(lt::status_t, const std::string&, const lt::storage_error&)> handler) override {
    let_go(storage, true);
    inner_->async_move_storage(storage, std::move(path), flags, std::move(handler));
  }
  void async_release_files(lt::storage_index_t storage, std::function<void()> handler) override {
    let_go(storage, false);
    inner_->async_release_files(storage, std::move(handler));
  }
  void async_stop_torrent(lt::storage_index_t storage, std::function<void()> handler) override {
    let_go(storage, false);
    inner_->async_stop_torrent(storage, std::move(handler));
  }
  void async_rename_file(lt::storage_index_t storage, lt::file_index_t index, std::string name,
                         std::function<void(const std::string&, lt::file_index_t, const lt::storage_error&)> handler) override {
    let_go(storage, true);
    inner_->async_rename_file(storage, index, std::move(name), std::move(handler));
  }
  void async_delete_files(lt::storage_index_t storage, lt::remove_flags_t options,
                          std::function<void(const lt::storage_error&)> handler) override {
    let_go(storage, true);
    inner_->async_delete_files(storage, options, std::move(handler));
  }
  void async_clear_piece(lt::storage_index_t storage, lt::piece_index_t index,
                         std::function<void(lt::piece_index_t)> handler) override {
    if (auto* s = find(storage)) s->hashing.erase(index);
    inner_->async_clear_piece(storage, index, std::move(handler));
  }
  void update_stats_counters(lt::counters& c) const override { inner_->update_stats_counters(c); }
  std::vector<lt::open_file_state> get_status(lt::storage_index_t storage) const override {
    return inner_->get_status(storage);
  }
  void abort(bool wait) override {
    for (auto& storage : storages_) close_files(storage);
    inner_->abort(wait);
  }
  void submit_jobs() override { inner_->submit_jobs(); }
  void settings_updated() override { inner_->settings_updated(); }

 private:
  struct Storage {
    lt::file_storage layout;  // the files as named on disk
    std::string save_path;
    std::string part_file;  // the engine's hidden part file of the torrent
    bool parked = false;    // files chosen were handed to the engine as left out before the first check
    Priorities priorities;
    Priorities added;  // the priorities it was made with, until its first check of the files
    std::vector<int> fds;
    std::vector<bool> writable;
    // Pieces being written in order: the hash of their first `written` bytes.
    struct Partial {
      lt::hasher hash;
      std::int64_t written = 0;
    };
    std::map<lt::piece_index_t, Partial> hashing;
    bool handed_over = false;  // moved, renamed or deleted: everything goes to the engine's back-end
    lt::storage_holder inner;  // the engine's back-end's hold on the same storage
  };

  static std::size_t slot(lt::storage_index_t storage) {
    return static_cast<std::size_t>(static_cast<std::uint32_t>(storage));
  }
  Storage* find(lt::storage_index_t storage) {
    const auto index = slot(storage);
    if (index >= storages_.size() || storages_[index].handed_over) return nullptr;
    return &storages_[index];
  }
  void close_files(Storage& s) {
    for (int& fd : s.fds) {
      if (fd >= 0) {
        ::close(fd);
        --open_count_;
      }
      fd = -1;
    }
    s.hashing.clear();
  }
  // Closes the files opened first until one more may open within the engine's bound on open files.
  void make_room() {
    const auto limit = static_cast<std::size_t>(std::max(1, settings_.get_int(lt::settings_pack::file_pool_size)));
    while (open_count_ >= limit && !open_order_.empty()) {
      const auto [storage, file] = open_order_.front();
      open_order_.pop_front();
      if (storage < storages_.size() && file < storages_[storage].fds.size() && storages_[storage].fds[file] >= 0) {
        ::close(storages_[storage].fds[file]);
        storages_[storage].fds[file] = -1;
        --open_count_;
      }
    }
    // Entries of files closed since are dropped now and then, so the order stays short.
    if (open_order_.size() > 4 * limit) {
      std::erase_if(open_order_, [&](const auto& entry) {
        const auto [storage, file] = entry;
        return storage >= storages_.size() || file >= storages_[storage].fds.size() || storages_[storage].fds[file] < 0;
      });
    }
  }
  void let_go(lt::storage_index_t storage, bool for_good) {
    if (auto* s = find(storage)) {
      close_files(*s);
      if (for_good) s->handed_over = true;
    }
  }

  // Before the first check, with the part file on disk: the priorities the torrent is added with
  // (all wanted when none), the chosen files that are not on disk left out. None when there is no
  // such file.
  std::optional<Priorities> parked_in_part_file(Storage& s) {
    std::error_code ec;
    if (!std::filesystem::exists(s.part_file, ec)) return std::nullopt;
    Priorities out = s.added.empty() ? Priorities(s.fds.size(), lt::default_priority) : s.added;
    for (const auto file : s.layout.file_range()) {
      if (file >= out.end_index() || out[file] == lt::dont_download || s.layout.pad_file_at(file) ||
          s.layout.file_size(file) == 0) {
        continue;
      }
      if (std::filesystem::exists(s.layout.file_path(file, s.save_path), ec)) continue;
      out[file] = lt::dont_download;
      s.parked = true;
    }
    if (!s.parked) return std::nullopt;
    return out;
  }

  // The slices of a block, or nothing where one of its files is left out, a pad file or a link.
  static std::optional<std::vector<lt::file_slice>> plain_slices(const Storage& s, lt::piece_index_t piece,
                                                                 std::int64_t offset, int length) {
    auto slices = s.layout.map_block(piece, offset, length);
    for (const auto& slice : slices) {
      const auto i = slice.file_index;
      if (s.layout.pad_file_at(i) || (s.layout.file_flags(i) & lt::file_storage::flag_symlink)) return std::nullopt;
      if (i < s.priorities.end_index() && s.priorities[i] == lt::dont_download) return std::nullopt;
    }
    return slices;
  }

  int descriptor(Storage& s, lt::file_index_t file, bool write) {
    const auto i = static_cast<std::size_t>(static_cast<int>(file));
    if (i >= s.fds.size()) return -1;
    if (s.fds[i] >= 0 && (s.writable[i] || !write)) return s.fds[i];
    if (s.fds[i] >= 0) {
      ::close(s.fds[i]);
      s.fds[i] = -1;
      --open_count_;
    }
    make_room();
    const std::string path = s.layout.file_path(file, s.save_path);
    // A file that is missing is the engine's to report (or, for a write, to make with its folders).
    const int fd = write ? ::open(path.c_str(), O_RDWR | O_CLOEXEC) : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    s.fds[i] = fd;
    s.writable[i] = write;
    ++open_count_;
    open_order_.emplace_back(static_cast<std::size_t>(&s - storages_.data()), i);
    return fd;
  }

  bool write_here(Storage& s, const lt::peer_request& r, const char* buf) {
    const auto slices = plain_slices(s, r.piece, r.start, r.length);
    if (!slices) return false;
    const char* const block = buf;
    for (const auto& slice : *slices) {
      const int fd = descriptor(s, slice.file_index, true);
      if (fd < 0) return false;
      for (std::int64_t done = 0; done < slice.size;) {
        const ssize_t n = ::pwrite(fd, buf + done, static_cast<std::size_t>(slice.size - done), slice.offset + done);
        if (n <= 0) return false;
        done += n;
      }
      buf += slice.size;
    }
    // The next bytes of a piece hashed so far go into its hash; a block written again before that
    // point may have changed what was hashed, so the piece's check reads it all back.
    auto& partial = s.hashing[r.piece];
    if (r.start == partial.written) {
      partial.hash.update(block, r.length);
      partial.written += r.length;
    } else if (r.start < partial.written) {
      s.hashing.erase(r.piece);
    }
    return true;
  }

  std::optional<lt::sha1_hash> hash_here(Storage& s, lt::piece_index_t piece) {
    const int size = s.layout.piece_size(piece);
    lt::hasher hash;
    std::int64_t from = 0;
    if (const auto partial = s.hashing.find(piece); partial != s.hashing.end()) {
      if (partial->second.written <= size) {
        hash = partial->second.hash;
        from = partial->second.written;
      }
      s.hashing.erase(partial);
    }
    if (from == size) return hash.final();
    const auto slices = plain_slices(s, piece, from, static_cast<int>(size - from));
    if (!slices) return std::nullopt;
    read_buffer_.resize(std::min<std::size_t>(static_cast<std::size_t>(size), kReadChunk));
    for (const auto& slice : *slices) {
      const int fd = descriptor(s, slice.file_index, false);
      if (fd < 0) return std::nullopt;
      for (std::int64_t done = 0; done < slice.size;) {
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(slice.size - done, kReadChunk));
        const ssize_t n = ::pread(fd, read_buffer_.data(), want, slice.offset + done);
        // A file shorter than the torrent says: the engine's back-end knows what that means.
        if (n <= 0) return std::nullopt;
        hash.update(read_buffer_.data(), static_cast<int>(n));
        done += n;
      }
    }
    counters_.inc_stats_counter(lt::counters::num_read_back,
                                (size - from + lt::default_block_size - 1) / lt::default_block_size);
    return hash.final();
  }

  static constexpr std::size_t kReadChunk = 256 * 1024;

  lt::io_context& io_;
  const lt::settings_interface& settings_;
  lt::counters& counters_;
  std::unique_ptr<lt::disk_interface> inner_;
  std::vector<Storage> storages_;
  std::size_t open_count_ = 0;
  std::deque<std::pair<std::size_t, std::size_t>> open_order_;  // (storage, file), first opened first
  std::vector<char> read_buffer_;
};

}  // namespace

std::unique_ptr<lt::disk_interface> plain_file_disk(lt::io_context& io, const lt::settings_interface& settings,
                                                    lt::counters& counters) {
  return std::make_unique<PlainFileDisk>(io, settings, counters, lt::posix_disk_io_constructor(io, settings, counters));
}

}  // namespace torrent::internal
