/*
 * Carries one download through its life in a shared session. The start call posts a task that
 * obtains the session, then adds, moves or resumes the torrent there, and finally publishes Ready
 * or Failed under the mutex. Setters called before that only store their values, which the task
 * hands over on becoming Ready; afterwards they go straight to the session. Polling for progress
 * turns the session's status into a stage and also posts the follow-up work that reaching a stage
 * calls for.
 */
#include "app/torrent/torrent_job.h"
#include "errors/error_texts.h"

#include "texts/ui_language.h"
#include "app/torrent/torrent_details.h"
#include "torrent/torrent_source.h"
#include "torrent/trackers.h"

#include <algorithm>
#include <cstdint>

namespace torrents {

// `ends_first` counts only while `in_order` is on: (false, true) still gives Normal.
torrent::PieceOrder TorrentJob::piece_order(bool in_order, bool ends_first) {
  if (!in_order) return torrent::PieceOrder::Normal;
  return ends_first ? torrent::PieceOrder::InOrderEndsFirst : torrent::PieceOrder::InOrder;
}

std::shared_ptr<TorrentJob> TorrentJob::start(std::shared_ptr<TorrentsState> state, Start start) {
  std::shared_ptr<TorrentJob> job(new TorrentJob());
  job->state_ = std::move(state);
  // What is needed from `start.spec` is copied out before the spec itself is moved into the job
  // below.
  job->hash_ = start.spec.hash;
  job->order_ = piece_order(start.spec.in_order, start.spec.ends_first);
  job->upload_limit_ = start.spec.upload_limit;
  job->download_limit_ = start.download_limit;
  job->spec_ = std::move(start.spec);
  job->address_ = std::move(start.address);
  job->sharing_ = start.sharing;
  // The task holds its own shared pointer, so the job outlives `run` even when the caller drops it
  // early.
  job->state_->post([job, keep = std::move(start.keep)]() mutable { job->run(std::move(keep)); });
  return job;
}

void TorrentJob::run(std::set<std::string> keep) {
  // The caller's set can lack this torrent, as for a complete download with keep-sharing off, yet
  // starting it needs it held.
  keep.insert(hash_);
  // The peers its magnet link named: for a torrent no tracker or DHT knows they are all there is.
  const auto peers = trackers::magnet_values(address_.href(), "x.pe");
  // Session work runs without `mutex_`, so a poll from the list finds Starting instead of waiting
  // for it.
  auto session = state_->start_session(keep);
  std::string failure;
  if (!session) {
    failure = std::move(session.error());
  } else if (!(*session)->has_torrent(hash_)) {
    // A torrent the session doesn't hold is added from its kept .torrent file. A missing data
    // folder and an unreadable file get separate messages, and either one ends the start as
    // Failed.
    const auto folder = torrents_folder();
    const auto kept = folder ? kept_torrent_path(*folder, hash_) : std::nullopt;
    std::optional<std::string> bytes;
    if (kept) {
      if (auto read = torrent::read_torrent_file(*kept)) bytes = std::move(*read);
    }
    if (!folder) {
      failure = i18n::tr("no data folder");
    } else if (!bytes) {
      failure = i18n::tr("the .torrent file kept for it is gone");
    } else {
      const auto added = (*session)->add(*bytes, {.folder = spec_.folder, .files = spec_.files, .peers = peers});
      if (!added) failure = errors::torrent_error_text(added.error());
    }
  } else if (const auto moved = (*session)->move_storage(hash_, spec_.folder); !moved) {
    // Held from a start that got nothing, the download since moved: the session follows it first.
    failure = errors::torrent_error_text(moved.error());
  } else {
    (void)(*session)->set_piece_order(hash_, order_);
    if (const auto resumed = (*session)->resume(hash_); !resumed) failure = errors::torrent_error_text(resumed.error());
    if (failure.empty() && !peers.empty()) (void)(*session)->connect_peers(hash_, peers);
  }
  // Publishing and applying under one lock loses no setting: a setter that ran earlier left its
  // value for `apply`, and a later one finds Ready and applies it itself.
  const std::lock_guard lock(mutex_);
  if (!failure.empty()) {
    phase_ = Phase::Failed;
    failure_ = std::move(failure);
    return;
  }
  phase_ = Phase::Ready;
  session_ = *session;
  apply(*session_);
  // A stop that came while the session started is carried out now.
  if (stopped_) (void)session_->pause(hash_);
}

// Callers hold `mutex_`, since the limits and order are read here. A limit of none goes as false
// with 0, which keeps it apart from a stored limit of 0.
void TorrentJob::apply(torrent::TorrentSession& session) {
  (void)session.set_limits(hash_, download_limit_.has_value(), download_limit_.value_or(0), upload_limit_.has_value(),
                           upload_limit_.value_or(0));
  (void)session.set_piece_order(hash_, order_);
}

// `session()` locks and releases before the details are read. Calling it with `mutex_` held would
// deadlock, as the mutex is not recursive.
TorrentDetails TorrentJob::details() {
  const auto session = this->session();
  if (!session) return {};
  return torrent_details(*session, hash_).value_or(TorrentDetails{});
}

std::optional<std::uint64_t> TorrentJob::download_limit() {
  const std::lock_guard lock(mutex_);
  return download_limit_;
}

bool TorrentJob::is_listed() {
  const auto session = this->session();
  return session && session->status(hash_).has_value();
}

SessionPtr TorrentJob::session() {
  const std::lock_guard lock(mutex_);
  return phase_ == Phase::Ready ? session_ : nullptr;
}

// Replaces both limits, so passing none for one lifts it; `set_download_limit` leaves the upload
// side alone.
void TorrentJob::set_limits(std::optional<std::uint64_t> download, std::optional<std::uint64_t> upload) {
  const std::lock_guard lock(mutex_);
  download_limit_ = download;
  upload_limit_ = upload;
  if (phase_ == Phase::Ready) apply(*session_);
}

void TorrentJob::set_download_limit(std::optional<std::uint64_t> download) {
  const std::lock_guard lock(mutex_);
  download_limit_ = download;
  if (phase_ == Phase::Ready) apply(*session_);
}

void TorrentJob::set_piece_order(torrent::PieceOrder order) {
  const std::lock_guard lock(mutex_);
  order_ = order;
  if (phase_ == Phase::Ready) (void)session_->set_piece_order(hash_, order_);
}

// Repeated calls do nothing. Before Ready only the flag is set, and `run` pauses the torrent once
// it has the session.
void TorrentJob::stop() {
  const std::lock_guard lock(mutex_);
  if (stopped_) return;
  stopped_ = true;
  if (phase_ != Phase::Ready) return;
  const auto status = session_->status(hash_);
  // The tasks take copies of the session and hash instead of the job, so they don't depend on it
  // still existing.
  auto session = session_;
  auto hash = hash_;
  if (status && status->phase == torrent::TorrentPhase::Finished) {
    state_->post([session, hash] { (void)session->forget(hash, false); });
  } else {
    state_->post([session, hash] { (void)session->pause(hash); });
  }
}

// The order of the checks decides what shows: stopped, then pending, then starting or failed, and
// only then the session's own phase.
download::DownloadProgress TorrentJob::progress() {
  download::DownloadProgress out;
  out.address = address_;
  const std::lock_guard lock(mutex_);
  std::optional<torrent::TorrentStatus> status;
  if (phase_ == Phase::Ready) {
    if (auto read = session_->status(hash_)) status = std::move(*read);
  }
  // Clamped to 32 bits, and atomic so that `peers()` can read it without the mutex.
  peers_.store(status ? static_cast<std::uint32_t>(std::min<std::uint64_t>(status->peers, UINT32_MAX)) : 0,
               std::memory_order_relaxed);
  const auto fill = [&](std::uint64_t done, std::uint64_t total) {
    out.downloaded = done;
    out.size = total;
  };
  // Shown as stopped at once, although the pause or forget was only posted and the session may
  // still report activity.
  if (stopped_) {
    out.stage = download::DownloadStage::Stopped;
    if (status) fill(status->downloaded, status->size);
    return out;
  }
  if (state_->is_pending(hash_)) {
    out.stage = download::DownloadStage::Verifying;
    if (last_) fill(last_->first, last_->second);
    return out;
  }
  if (phase_ == Phase::Starting) return out;
  if (phase_ == Phase::Failed) {
    out.stage = download::DownloadStage::Failed;
    out.error_text = failure_;
    return out;
  }
  // A torrent gone from the session is complete if its last figures were: 500 of 500 gives
  // Complete, 300 of 500 Failed. The total must be at least 1, so 0 of 0 doesn't pass as finished.
  if (!status) {
    if (last_ && last_->second >= 1 && last_->first >= last_->second) {
      out.stage = download::DownloadStage::Complete;
      fill(last_->first, last_->second);
    } else {
      out.stage = download::DownloadStage::Failed;
      out.error_text = std::string(i18n::tr("the torrent is no longer there"));
    }
    return out;
  }
  // Remembered for the polls where the session no longer has a status to give.
  last_ = std::pair{status->downloaded, status->size};
  fill(status->downloaded, status->size);
  // A full disk reads as it does for any download, in the language of the interface.
  out.error_text = status->disk_full ? errors::user_error_text(download::DownloadError(download::DownloadError::DiskFull{}))
                                     : status->error;
  // Checking, Paused and Error rank 0. Going from Downloading to Finished marks the files twice,
  // going straight to Finished once, and falling back to Downloading later not again.
  const std::uint8_t reached = status->phase == torrent::TorrentPhase::Downloading ? 1
                                : status->phase == torrent::TorrentPhase::Finished  ? 2
                                                                                   : 0;
  if (reached > reached_) {
    reached_ = reached;
    if (auto contents = session_->contents(hash_)) {
      state_->post([folder = spec_.folder, files = std::move(contents->files)] { mark_files_from_internet(folder, files); });
    }
  }
  switch (status->phase) {
    case torrent::TorrentPhase::Checking:
      out.stage = download::DownloadStage::Verifying;
      break;
    case torrent::TorrentPhase::Downloading:
      out.stage = download::DownloadStage::Downloading;
      break;
    case torrent::TorrentPhase::Finished:
      out.stage = download::DownloadStage::Complete;
      // Without keep-sharing a finished download leaves the session at once, its files kept.
      if (!sharing_ && !forgotten_) {
        // Set before posting, because further polls can still see Finished until the forget has
        // run.
        forgotten_ = true;
        auto session = session_;
        auto hash = hash_;
        state_->post([session, hash] { (void)session->forget(hash, false); });
      }
      break;
    case torrent::TorrentPhase::Paused:
      out.stage = download::DownloadStage::Stopped;
      break;
    case torrent::TorrentPhase::Error:
      out.stage = download::DownloadStage::Failed;
      break;
  }
  return out;
}

}  // namespace torrents
