/*
 * Runs one command on a torrent as a posted job. run_torrent_action checks the list entry, marks
 * the torrent's hash pending and posts the job; the job calls perform, clears the mark and pushes
 * a JobResult for the UI. perform sees only copies of the spec and the action and reaches the
 * session through TorrentsState. Recheck, and ChooseFiles on a stopped download, start a session
 * if need be; the other cases use one only if it is running.
 */
#include "app/torrent/torrent_actions.h"
#include "errors/error_texts.h"

#include "texts/ui_language.h"
#include "app/torrent/kept_torrent.h"
#include "app/torrent/torrent_intake.h"
#include "app/torrent/torrents_state.h"
#include "torrent/torrent_source.h"
#include "torrent/trackers.h"

#include <algorithm>

namespace torrents {
namespace {

std::expected<std::string, std::string> read_kept(const std::string& hash) {
  const auto folder = torrents_folder();
  if (!folder) return std::unexpected(std::string(i18n::tr("no data folder")));
  const auto path = kept_torrent_path(*folder, hash);
  // A hash that gives no path and a file that cannot be read lead to the same message; the IoError
  // value itself is not shown.
  auto bytes = path ? torrent::read_torrent_file(*path) : std::unexpected(IoError{});
  if (!bytes) return std::unexpected(std::string(i18n::tr("the .torrent file kept for it is gone")));
  return std::move(*bytes);
}

// A template because the session's calls succeed with different types, while only their error
// matters here.
template <class T>
std::optional<std::string> failure_of(const std::expected<T, torrent::TorrentError>& result) {
  if (result) return std::nullopt;
  return errors::torrent_error_text(result.error());
}

// Runs one action; the failure text, or none. `added` counts AddTrackers' new trackers.
std::optional<std::string> perform(TorrentsState& state, const std::set<std::string>& keep,
                                   const store::TorrentSpec& spec, const TorrentAction& action, std::size_t& added) {
  using Kind = TorrentAction::Kind;
  const auto& hash = spec.hash;
  switch (action.kind) {
    case Kind::Recheck: {
      auto session = state.start_session(keep);
      if (!session) return session.error();
      auto bytes = read_kept(hash);
      if (!bytes) return bytes.error();
      // A torrent the session holds is put in again from its kept bytes; one it lacks is added
      // paused, with the folder and files of its spec, so checking a stopped download does not set
      // it running.
      if ((*session)->has_torrent(hash)) return failure_of((*session)->readd(hash, *bytes, true));
      return failure_of((*session)->add(*bytes, {.folder = spec.folder, .files = spec.files, .start_paused = true}));
    }
    case Kind::Reannounce: {
      const auto session = state.running();
      // No session, a torrent it does not hold and a paused one all count as success: there is
      // nothing to announce.
      if (!session || !session->has_torrent(hash)) return std::nullopt;
      const auto status = session->status(hash);
      if (status && status->phase != torrent::TorrentPhase::Paused) return failure_of(session->reannounce(hash));
      return std::nullopt;
    }
    case Kind::AddTrackers: {
      auto bytes = read_kept(hash);
      if (!bytes) return bytes.error();
      const auto updated = trackers::add_trackers(*bytes, action.trackers);
      if (!updated) return errors::torrent_error_text(torrent::TorrentError::not_torrent());
      const auto before = trackers::torrent_trackers(*bytes).size();
      const auto after = trackers::torrent_trackers(*updated).size();
      // With 3 trackers before and 5 after, 2 are added; the comparison keeps the unsigned
      // difference from wrapping.
      added = after > before ? after - before : 0;
      if (*updated == *bytes) return std::nullopt;
      // Saved before the session gets the new bytes, so a failed save leaves the running torrent
      // as it was.
      if (auto saved = save_kept_torrent(hash, *updated); !saved) return std::move(saved.error());
      const auto session = state.running();
      if (session && session->has_torrent(hash)) return failure_of(session->readd(hash, *updated, false));
      return std::nullopt;
    }
    case Kind::ChooseFiles: {
      auto session = state.running();
      // A download that is not running is checked with its new choice, so that the list tells how
      // much of it is there: a finished one given files it lacks is finished no more.
      if (!session && action.stay_stopped) {
        auto started = state.start_session(keep);
        if (!started) return started.error();
        session = std::move(*started);
      }
      // Without a session the choice has no one to go to; apply_torrent_file_choice has already
      // stored it in the list entry.
      if (!session) return std::nullopt;
      if (session->has_torrent(hash)) {
        // Read before choose_files replaces the old choice, which is needed to tell whether files
        // were added. From {0, 2} to {2} adds nothing, to {2, 3} adds file 3, and to all files
        // counts as adding. If all were chosen before, nothing can be added.
        const auto before = session->contents(hash);
        if (auto chosen = failure_of(session->choose_files(hash, action.files))) return chosen;
        if (!action.stay_stopped) return std::nullopt;
        const auto status = session->status(hash);
        // Only a choice that adds no file leaves a finished torrent finished (its status may not
        // say otherwise yet): it leaves the session; any other waits, paused, for its next start.
        const bool adds = before && before->chosen &&
                          (!action.files || std::ranges::any_of(*action.files, [&](std::uint64_t file) {
                            return std::ranges::find(*before->chosen, file) == before->chosen->end();
                          }));
        if (!adds && status && status->phase == torrent::TorrentPhase::Finished) return failure_of(session->forget(hash, false));
        return failure_of(session->pause(hash));
      }
      // The session does not hold the torrent, so it is added from the kept file with the action's
      // choice, paused if it is to stay stopped.
      auto bytes = read_kept(hash);
      if (!bytes) return bytes.error();
      return failure_of(
          session->add(*bytes, {.folder = spec.folder, .files = action.files, .start_paused = action.stay_stopped}));
    }
  }
  return std::nullopt;
}

}  // namespace

bool run_torrent_action(app::App& app, std::uint64_t id, TorrentAction action) {
  const auto* entry = app::find_entry(app, id);
  if (entry == nullptr || !entry->item.torrent) return false;
  ensure_torrents(app);
  // A copy, because the job runs later, when the list entry may have changed or gone.
  const auto spec = *entry->item.torrent;
  // One action at a time per torrent: the mark is set here before posting and cleared by the job
  // when perform has returned.
  if (app.torrents->is_pending(spec.hash)) return false;
  app.torrents->mark_pending(spec.hash, true);
  std::set<std::string> keep = torrents_to_keep(app);
  // The torrent's own hash is put in explicitly, so that a session started by the job keeps it
  // whether or not torrents_to_keep named it.
  keep.insert(spec.hash);
  app.torrents->post([state = app.torrents, keep = std::move(keep), spec, action = std::move(action)] {
    std::size_t added = 0;
    const auto failure = perform(*state, keep, spec, action, added);
    // Cleared before the result is pushed, so whoever handles the result can start the next action
    // on this torrent.
    state->mark_pending(spec.hash, false);
    // The kind is cast by number, so JobResult::Kind must give these four actions the same values
    // as TorrentAction::Kind.
    state->push_result({.hash = spec.hash,
                        .kind = static_cast<JobResult::Kind>(action.kind),
                        .ok = !failure,
                        .added = added,
                        .error = failure.value_or("")});
  });
  return true;
}

}  // namespace torrents
