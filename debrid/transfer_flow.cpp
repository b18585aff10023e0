/*
 * Takes a magnet through a debrid service and onto disk: send it, poll until the service has the
 * files, download them one after another, then remove the transfer from the service's list. Flow
 * holds one such run, and its steps hand errors back as DebridError values, so the first failure
 * ends the run. Progress, messages, the transfer id and the current download live in the shared
 * job, which is touched under its mutex. That mutex is released before each co_await. The recorded
 * id lets a run with the same job go straight to polling.
 */
#include "debrid/transfer_flow.h"

#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "core/runtime.h"
#include "debrid/alldebrid_answer.h"
#include "debrid/ask_service.h"
#include "debrid/engine_fault.h"
#include "debrid/link_unlocker.h"
#include "debrid/premiumize_answer.h"
#include "debrid/realdebrid_torrents.h"
#include "debrid/service_id.h"
#include "debrid/shown_text.h"
#include "debrid/transfer_paths.h"
#include "debrid/unlock_link.h"
#include "debrid/wait_for_transfer.h"
#include "engine/files/naming.h"
#include "engine/files/state.h"

namespace debrid_torrents {

namespace {

namespace fs = std::filesystem;
using debrid::AccountClient;
using debrid::DebridError;
using debrid::DebridErrorKind;
using debrid::ServiceKind;
using C = DebridErrorKind::Code;
using Outcome = std::expected<void, DebridError>;
// This is the pace for looking at a local download; the service is polled at the interval given in
// the inputs.
constexpr auto kWatchInterval = std::chrono::milliseconds(200);

// Cancelling has no code of its own here: it travels as an ordinary error with this text.
DebridError cancelled() { return DebridErrorKind::other("cancelled"); }
DebridError service_down() { return DebridErrorKind::of(C::ServiceDown); }
DebridError system_error(const std::error_code& ec) { return DebridErrorKind::other(ec.message()); }

bool is_sign_in(const DebridError& error) { return error.kind && error.kind->code == C::SignIn; }
bool renewable(const AccountClient& account) { return std::holds_alternative<debrid::OauthCredential>(account.credential()); }

// Real-Debrid's calls are tried once more with a renewed token when a device sign-in's token
// was refused.
template <class Call>
auto with_renewal(AccountClient& account, rt::CancelToken cancel, Call call)
    -> asio::awaitable<typename std::invoke_result_t<Call, std::string>::value_type> {
  using Answer = typename std::invoke_result_t<Call, std::string>::value_type;
  // The argument false accepts a token already held, while true below forces a new one. The retry
  // is written out once and not looped, so a service that keeps refusing ends in a sign-in error
  // after two calls.
  auto token = co_await account.access_token(false, cancel);
  if (!token) co_return Answer(std::unexpected(std::move(token.error())));
  Answer answer = co_await call(std::move(*token));
  // A plain key can't be renewed, so its refusal is returned as it is.
  if (!answer && is_sign_in(answer.error()) && renewable(account)) {
    token = co_await account.access_token(true, cancel);
    if (!token) co_return Answer(std::unexpected(std::move(token.error())));
    answer = co_await call(std::move(*token));
  }
  co_return answer;
}

// Returns the service's id for the new transfer as text, whichever form the service uses. The
// magnet is taken by reference and must stay alive until the coroutine ends.
asio::awaitable<std::expected<std::string, DebridError>> send_magnet(AccountClient& account, const std::string& magnet,
                                                                    rt::CancelToken cancel) {
  debrid::ServiceHub& hub = account.hub();
  if (account.service() == ServiceKind::real_debrid) {
    co_return co_await with_renewal(account, cancel, [&](std::string token) {
      return realdebrid::add_magnet(hub, std::move(token), magnet, cancel);
    });
  }
  auto token = co_await account.access_token(false, cancel);
  if (!token) co_return std::unexpected(std::move(token.error()));
  if (account.service() == ServiceKind::all_debrid) {
    auto request = debrid::post_form(hub, hub.alldebrid + "v4/magnet/upload", {{"magnets[]", magnet}});
    auto uploaded = co_await debrid::ask(account, std::move(request), *token, ServiceKind::all_debrid, cancel,
                                         [](const debrid::ServiceReply& r) {
                                           return alldebrid::read_answer(r.status, *r.body, debrid::retry_of(r),
                                                                         alldebrid::read_uploaded);
                                         });
    if (!uploaded) co_return std::unexpected(std::move(uploaded.error()));
    // The upload can succeed as a whole and still say nothing about the magnet. Without an id the
    // transfer can't be followed, so an answer with neither an id nor an error counts as the
    // service being down.
    if (uploaded->magnets.empty()) co_return std::unexpected(service_down());
    const alldebrid::One& first = uploaded->magnets.front();
    if (first.id) co_return std::to_string(*first.id);
    if (first.error) co_return std::unexpected(alldebrid::map_error_code(first.error->code, first.error->message));
    co_return std::unexpected(service_down());
  }
  auto request = debrid::post_form(hub, hub.premiumize + "transfer/create", {{"src", magnet}});
  auto created = co_await debrid::ask(account, std::move(request), *token, ServiceKind::premiumize, cancel,
                                      [](const debrid::ServiceReply& r) {
                                        return premiumize::read_answer(r.status, *r.body, debrid::retry_of(r),
                                                                       premiumize::read_created);
                                      });
  if (!created) co_return std::unexpected(std::move(created.error()));
  // The id may be a JSON string or a number. Any other type is an error even though the call
  // succeeded.
  if (const std::string* text = created->id.as_string()) co_return *text;
  if (created->id.as_double()) co_return created->id.number_text();
  co_return std::unexpected(service_down());
}

asio::awaitable<Outcome> remove_transfer(AccountClient& account, const std::string& id, rt::CancelToken cancel) {
  debrid::ServiceHub& hub = account.hub();
  if (account.service() == ServiceKind::real_debrid) {
    co_return co_await with_renewal(account, cancel, [&](std::string token) {
      return realdebrid::delete_torrent(hub, std::move(token), id, cancel);
    });
  }
  auto token = co_await account.access_token(false, cancel);
  if (!token) co_return std::unexpected(std::move(token.error()));
  // The id is checked before it goes into a request, and the checked form is what gets sent.
  auto checked = debrid::check_service_id(id);
  if (!checked) co_return std::unexpected(DebridError(std::move(checked.error())));
  if (account.service() == ServiceKind::all_debrid) {
    auto request = debrid::post_form(hub, hub.alldebrid + "v4/magnet/delete", {{"id", *checked}});
    auto deleted = co_await debrid::ask(account, std::move(request), *token, ServiceKind::all_debrid, cancel,
                                        [](const debrid::ServiceReply& r) -> Outcome {
                                          // Just the success of the envelope matters here; its
                                          // data is dropped.
                                          auto data = alldebrid::read_envelope_answer(r.status, *r.body, debrid::retry_of(r));
                                          if (!data) return std::unexpected(std::move(data.error()));
                                          return {};
                                        });
    if (!deleted) co_return std::unexpected(std::move(deleted.error()));
    co_return Outcome{};
  }
  auto request = debrid::post_form(hub, hub.premiumize + "transfer/delete", {{"id", *checked}});
  co_return co_await debrid::ask(account, std::move(request), *token, ServiceKind::premiumize, cancel,
                                 [](const debrid::ServiceReply& r) {
                                   return premiumize::read_answer(r.status, *r.body, debrid::retry_of(r), premiumize::read_any);
                                 });
}

// Where one file goes: already there in full, resumed from its state file, or started afresh.
struct Skip {};
// The target is the download itself; the path of its state file is worked out from it when needed.
struct Resume {
  fs::path target;
};
struct Fresh {
  std::optional<fs::path> target;  // none: the engine names it in the download folder
};
using Place = std::variant<Skip, Resume, Fresh>;

// The target, or the first free "stem (n).ext" beside it when something else is in its way: a
// file of another size without a state file (not ours to overwrite) or a folder.
Place place_for(const fs::path& target, std::uint64_t size) {
  const fs::path folder = target.parent_path();
  const std::string stem = target.stem().string(), extension = target.extension().string();
  for (int n = 0; n < 10'000; ++n) {
    const fs::path candidate = n == 0 ? target : folder / (stem + " (" + std::to_string(n) + ")" + extension);
    std::error_code ec;
    // The state file is looked for before the size is compared: a partial download may already
    // have its full size on disk and must be resumed, not skipped.
    if (fs::exists(state::state_file_path(candidate), ec)) return Resume{candidate};
    // symlink_status does not follow links, so even a link that leads nowhere counts as taken.
    const auto status = fs::symlink_status(candidate, ec);
    if (status.type() == fs::file_type::not_found) return Fresh{candidate};
    // file_size sets ec, so ec is tested after it. A size of 0 matches nothing but an empty file.
    if (status.type() == fs::file_type::regular && fs::file_size(candidate, ec) == size && !ec) return Skip{};
  }
  return Fresh{naming::free_name_in(folder, target.filename().string())};
}

class Flow {
 public:
  // Members are initialised in the order they are declared, so in_ has to stay before job_ and
  // service_, which read from it. The inputs argument has been moved from by then and is not used
  // again.
  Flow(rt::Runtime& runtime, TransferInputs inputs)
      : runtime_(runtime), in_(std::move(inputs)), job_(*in_.job), service_(debrid::service_display_name(in_.account->service())) {}

  asio::awaitable<Outcome> run() {
    std::optional<std::string> id;
    {
      // The lock has a block of its own so that it is gone before the next co_await. A coroutine
      // may resume on another thread, and a std::mutex must be unlocked by the thread that locked
      // it.
      std::lock_guard lock(job_.mu);
      id = job_.transfer;
    }
    // Remembers whether the id came from an earlier run, because only such an id may be replaced
    // by sending the magnet again.
    const bool recorded = id.has_value();
    if (!id) {
      auto sent = co_await send();
      if (!sent) co_return std::unexpected(std::move(sent.error()));
      id = std::move(*sent);
    }
    auto ready = co_await wait(*id, recorded);
    if (!ready) co_return std::unexpected(std::move(ready.error()));
    co_return co_await fetch(*ready, *id);
  }

 private:
  asio::awaitable<std::expected<std::string, DebridError>> send() {
    auto sent = co_await send_magnet(*in_.account, in_.magnet, in_.stop);
    if (!sent) co_return sent;
    // push_message is called without the job's mutex held, here and elsewhere; watch, which holds
    // it, appends to the messages directly.
    push_message(job_, "Sent to " + std::string(service_));
    std::lock_guard lock(job_.mu);
    // Storing the id lets a later run of the same job find the transfer instead of sending the
    // magnet a second time.
    job_.transfer = *sent;
    co_return sent;
  }

  // Status checks until the transfer is ready. A recorded id the service no longer knows is
  // dropped and the magnet sent again, once.
  asio::awaitable<std::expected<debrid::ReadyTransfer, DebridError>> wait(std::string& id, bool recorded) {
    std::string last_line;
    for (;;) {
      debrid::TransferStatus status = co_await debrid::wait_for_transfer(*in_.account, id, in_.stop);
      if (auto* error = std::get_if<DebridError>(&status)) {
        const bool unknown = error->kind && error->kind->code == C::FileUnavailable;
        if (!(recorded && unknown)) co_return std::unexpected(std::move(*error));
        // Clearing the flag limits this to one new send: if the fresh id is unknown too, the error
        // is returned.
        recorded = false;
        push_message(job_, std::string(service_) + " no longer has the transfer; sending the magnet again");
        {
          std::lock_guard lock(job_.mu);
          job_.transfer.reset();
        }
        auto sent = co_await send();
        if (!sent) co_return std::unexpected(std::move(sent.error()));
        id = std::move(*sent);
        // A new transfer may start with the same line as the old one, and that line should be
        // shown again.
        last_line.clear();
        continue;
      }
      if (auto* ready = std::get_if<debrid::ReadyTransfer>(&status)) co_return std::move(*ready);
      const auto& progress = std::get<debrid::TransferProgress>(status);
      {
        std::lock_guard lock(job_.mu);
        job_.stage = progress;
      }
      std::string line = progress_line(service_, progress);
      // Polling often finds nothing new, so a message is added just when the line differs from the
      // last one.
      if (line != last_line) {
        push_message(job_, line);
        last_line = std::move(line);
      }
      // The sleep returns false when the stop token ends it, so a stop takes effect without
      // waiting out the interval.
      const bool slept = co_await rt::sleep_for(std::chrono::duration_cast<std::chrono::steady_clock::duration>(in_.poll_interval), in_.stop);
      if (!slept) co_return std::unexpected(cancelled());
    }
  }

  // Downloads the files in turn and returns at the first failure. The transfer then stays on the
  // service's list and its id in the job, so another run can carry on; files already complete are
  // skipped by place_for.
  asio::awaitable<Outcome> fetch(const debrid::ReadyTransfer& ready, const std::string& id) {
    const std::size_t count = ready.files.size();
    std::uint64_t total = 0;
    for (const auto& file : ready.files) total += file.size;
    {
      std::lock_guard lock(job_.mu);
      job_.stage.reset();
      // When the service gives no sizes the sum is 0, and the total the job had is left alone.
      if (total > 0) job_.total = total;
    }
    push_message(job_, std::string(service_) + " has the torrent: " + std::to_string(count) + " file(s), downloading them");
    // A ready transfer without files is a service fault, never a finished job.
    if (count == 0) co_return std::unexpected(DebridError(DebridErrorKind::other(std::string(kNoFiles))));

    if (in_.account->service() != ServiceKind::premiumize) {
      // The callback holds the job's pointer and not this Flow, as the unlocker is shared with the
      // downloads. Premiumize gets no unlocker: its links are started as they are.
      unlocker_ = debrid::link_unlocker(
          in_.account, [job = in_.job](const std::string& line) { push_message(*job, line); }, in_.stop);
    }
    folder_ = download_folder(in_.folder, ready.name, count);
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (ec) co_return std::unexpected(system_error(ec));

    for (const debrid::TransferFile& file : ready.files) {
      auto done = co_await fetch_file(file, ready.name, count);
      if (!done) co_return done;
    }

    // A new token is passed so that a stop arriving now does not interrupt the clean-up. The files
    // are already on disk, so a failed removal is reported as a message and the run still
    // succeeds.
    auto removed = co_await remove_transfer(*in_.account, id, rt::CancelToken{});
    if (removed) {
      push_message(job_, "Removed from " + std::string(service_) + "'s list");
    } else {
      push_message(job_, "Not removed from " + std::string(service_) + "'s list: " +
                             debrid::display_error_kind(removed.error().as_kind()));
    }
    std::lock_guard lock(job_.mu);
    // A single downloaded file has set its own path in watch. If that one file was skipped, no
    // path may be set, and the folder is used instead.
    if (count > 1 || !job_.result_path) job_.result_path = folder_;
    co_return Outcome{};
  }

  asio::awaitable<Outcome> fetch_file(const debrid::TransferFile& file, const std::string& transfer_name, std::size_t count) {
    auto link = debrid::usable_direct_link(in_.account->hub(), file.link);
    if (!link) co_return std::unexpected(DebridError(DebridErrorKind::other(std::string(kBadLink))));

    const fs::path relative = safe_relative_path(relative_file_path(file.path, transfer_name, count));
    Place place = Fresh{};
    // An empty relative path has two causes. If the service's path was blank, the engine names the
    // file inside folder_; if it had text but nothing usable was left, the name is refused as
    // unsafe.
    if (relative.empty()) {
      if (!trim_white_space(file.path).empty()) {
        co_return std::unexpected(DebridError(DebridErrorKind::unsafe_name(debrid::shown_text(file.path))));
      }
    } else {
      const fs::path target = folder_ / relative;
      std::error_code ec;
      fs::create_directories(target.parent_path(), ec);
      if (ec) co_return std::unexpected(system_error(ec));
      place = place_for(target, file.size);
    }
    if (std::holds_alternative<Skip>(place)) {
      std::lock_guard lock(job_.mu);
      // A file that is already there counts as done, so that the bytes done can still reach the
      // total.
      job_.done_bytes += file.size;
      co_return Outcome{};
    }

    // The options are copied for each file, so the unlocker and the current speed limit don't
    // alter the inputs.
    download::DownloadOptions options = in_.options;
    options.unlocker = unlocker_;
    {
      std::lock_guard lock(job_.mu);
      if (job_.speed_limit) options.speed_limit = *job_.speed_limit;
    }
    std::optional<download::DownloadHandle> handle;
    if (const auto* resume = std::get_if<Resume>(&place)) {
      auto resumed = download::resume_from_state_file(runtime_, state::state_file_path(resume->target), {}, options);
      if (resumed) handle = std::move(*resumed);
      // If resuming failed, the file is started anew at the same target. resume points into place,
      // so it must not be used after this assignment; the path is copied out before the old value
      // is destroyed.
      place = Fresh{resume->target};
    }
    if (!handle) {
      const auto& target = std::get<Fresh>(place).target;
      download::DownloadRequest request{.target = target ? download::DownloadTarget(download::TargetFile{*target})
                                                         : download::DownloadTarget(download::TargetFolder{folder_}),
                                        .headers = {},
                                        .address = std::move(*link)};
      handle = download::start(runtime_, std::move(request), options);
    }
    {
      std::lock_guard lock(job_.mu);
      job_.download = *handle;
      // A limit set between reading it and storing the handle still reaches this file.
      if (job_.speed_limit && *job_.speed_limit != options.speed_limit) download::set_speed_limit(*handle, *job_.speed_limit);
    }
    co_return co_await watch(*handle, count);
  }

  // Follows one download until its stage is final and then books the result in the job. On a stop
  // it cancels the download but keeps looping, so it does not return while the download is still
  // running.
  asio::awaitable<Outcome> watch(download::DownloadHandle handle, std::size_t count) {
    bool stopped = false;
    std::uint64_t downloaded = 0;
    for (;;) {
      if (!stopped) {
        stopped = !co_await rt::sleep_for(kWatchInterval, in_.stop);
      } else {
        // The stop token is left out on purpose: it is already cancelled, so a sleep that used it
        // would end at once and the loop would spin.
        co_await rt::sleep_for(kWatchInterval);  // the cancelled download is given time to end
      }
      std::lock_guard lock(job_.mu);
      if (stopped) download::cancel(handle);
      download::DownloadProgress progress = download::snapshot(handle);
      // The lock belongs to one pass of the loop: continue and break both release it, so it is not
      // held during the sleep or the join below.
      if (!download::is_final(progress.stage)) continue;
      // The handle is taken out of the job once the download is final, in the same locked step
      // that adds its messages.
      job_.download.reset();
      downloaded = progress.downloaded;
      for (auto& m : progress.messages) job_.messages.push_back({.time = m.time, .text = std::move(m.text)});
      break;
    }
    auto outcome = co_await download::join(handle);
    // A stop wins even if the file was finished in the meantime, so the run does not go on to the
    // next one.
    if (stopped || in_.stop.is_cancelled()) co_return std::unexpected(cancelled());
    if (outcome) {
      std::error_code ec;
      const auto size = fs::file_size(*outcome, ec);
      std::lock_guard lock(job_.mu);
      // The size on disk is preferred; the engine's byte count stands in when the file can't be
      // measured.
      job_.done_bytes += ec ? downloaded : size;
      if (count == 1) job_.result_path = *outcome;
      co_return Outcome{};
    }
    const download::DownloadError& error = outcome.error();
    // A refusal by the service is looked for first, so that its own kind, such as a sign-in error,
    // is kept and not flattened into plain text by the cases below.
    if (auto kind = debrid::refusal_kind(error)) co_return std::unexpected(DebridError(std::move(*kind)));
    // Only this job cancels its downloads: a download that stopped by itself failed.
    if (error.is<download::DownloadError::Cancelled>()) {
      co_return std::unexpected(DebridError(DebridErrorKind::other(std::string(kStoppedAlone))));
    }
    co_return std::unexpected(DebridError(DebridErrorKind::other(download::display_error(error))));
  }

  rt::Runtime& runtime_;
  TransferInputs in_;
  TransferShared& job_;
  // A view, not a copy: the display name it refers to has to outlive the run.
  std::string_view service_;
  std::shared_ptr<download::Unlocker> unlocker_{};
  fs::path folder_{};
};

}  // namespace

// The Flow lives in this coroutine's frame, so it stays valid while run is suspended. The runtime
// is held by reference and must outlive the whole transfer.
asio::awaitable<std::expected<void, DebridError>> run_transfer(rt::Runtime& runtime, TransferInputs inputs) {
  Flow flow(runtime, std::move(inputs));
  co_return co_await flow.run();
}

}  // namespace debrid_torrents
