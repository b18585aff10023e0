/*
 * Starts a magnet transfer as a coroutine on the runtime and lets other threads read and steer it
 * through one shared record. start_transfer_job fills the record, hands it to transfer_task
 * together with the stop token, and returns a handle with the same record and token. transfer_task
 * awaits run_transfer and then writes how the job ended; the handle functions lock the record's
 * mutex to read or change it. Task and handle share ownership of the record, so it stays valid
 * whichever of them goes first.
 */
#include "debrid/transfer_job.h"

#include "core/runtime.h"
#include "debrid/engine_fault.h"
#include "debrid/transfer_flow.h"

namespace debrid_torrents {

namespace {

using debrid::DebridErrorKind;

asio::awaitable<void> transfer_task(rt::Runtime& runtime, TransferRequest request, std::shared_ptr<TransferShared> shared,
                                    rt::CancelToken stop, std::shared_ptr<debrid::AccountClient> account) {
  // This starting value is the result for a null account: run_transfer is skipped and the job ends
  // Failed with SignIn.
  std::expected<void, debrid::DebridError> outcome = std::unexpected(debrid::DebridError(DebridErrorKind::of(DebridErrorKind::Code::SignIn)));
  if (account) {
    TransferInputs inputs{.account = std::move(account),
                          .magnet = request.address,
                          .folder = std::move(request.folder),
                          .poll_interval = request.poll_interval,
                          .options = std::move(request.options),
                          .job = shared,
                          .stop = stop};
    outcome = co_await run_transfer(runtime, std::move(inputs));
  }
  // Taken only after the last co_await, so the mutex is never held across a suspension. The end
  // state and the error fields change under one lock, and a reader can't see Failed without its
  // error.
  std::lock_guard lock(shared->mu);
  shared->download.reset();
  // Success is tested before the token: a stop that arrives after the work is done still ends as
  // Completed. An error with the token cancelled counts as Stopped and records no error.
  if (outcome) {
    shared->end = EndState::Completed;
  } else if (stop.is_cancelled()) {
    shared->end = EndState::Stopped;
  } else {
    shared->end = EndState::Failed;
    shared->error_kind = outcome.error().as_kind();
    shared->error_text = debrid::display_error_kind(*shared->error_kind);
  }
}

// An end state wins over a running file. While the job runs, having no file download gives
// Starting, which covers the wait at the service.
download::DownloadStage stage_of(EndState end, bool file_running) {
  switch (end) {
    case EndState::Completed: return download::DownloadStage::Complete;
    case EndState::Failed: return download::DownloadStage::Failed;
    case EndState::Stopped: return download::DownloadStage::Stopped;
    case EndState::Running: break;
  }
  return file_running ? download::DownloadStage::Downloading : download::DownloadStage::Starting;
}

}  // namespace

TransferJob start_transfer_job(rt::Runtime& runtime, const debrid::AccountRegistry& accounts, TransferRequest request) {
  auto shared = std::make_shared<TransferShared>();
  shared->transfer = request.transfer;
  rt::CancelToken stop;
  std::shared_ptr<debrid::AccountClient> account = accounts.account_by_id(request.account);
  if (account) {
    std::lock_guard lock(shared->mu);
    shared->service_name = debrid::service_display_name(account->service());
  }
  // The address is copied here because the next statement moves the request into the task.
  TransferJob job{.address = request.address, .shared = shared, .stop = stop};
  (void)rt::spawn(runtime, transfer_task(runtime, std::move(request), shared, stop, std::move(account)));
  return job;
}

void stop_transfer_job(const TransferJob& job) {
  // The token goes first: if the file download ended before it was set, transfer_task could take
  // the resulting error for a real one and record Failed instead of Stopped.
  job.stop.cancel();
  std::lock_guard lock(job.shared->mu);
  if (job.shared->download) download::cancel(*job.shared->download);
}

void set_speed_limit(const TransferJob& job, std::optional<std::uint64_t> bytes_per_second) {
  std::lock_guard lock(job.shared->mu);
  if (job.shared->end != EndState::Running) return;
  // Storing an empty limit still fills the outer optional, so "set to no value" stays distinct
  // from "never set".
  job.shared->speed_limit = bytes_per_second;
  if (job.shared->download) download::set_speed_limit(*job.shared->download, bytes_per_second);
}

download::DownloadProgress snapshot(const TransferJob& job) {
  const TransferShared& s = *job.shared;
  std::lock_guard lock(job.shared->mu);
  download::DownloadProgress out;
  if (s.download) {
    download::DownloadProgress file = download::snapshot(*s.download);
    out.connections = std::move(file.connections);
    out.server = std::move(file.server);
    out.resumable = file.resumable;
    out.downloaded = file.downloaded;
    out.messages = std::move(file.messages);
  }
  // Finished files plus the running one: 700 bytes done and 200 in the current file show as 900.
  // With a total of 1000, the single segment then runs from 0 to 1000 with its cursor at 900.
  out.downloaded += s.done_bytes;
  if (s.total) {
    out.size = s.total;
    out.segments.push_back({.start = 0, .cursor = std::min(out.downloaded, *s.total), .end = *s.total});
  }
  out.stage = stage_of(s.end, s.download.has_value());
  std::vector<download::DownloadMessage> messages;
  messages.reserve(s.messages.size() + out.messages.size());
  for (const TransferMessage& m : s.messages) messages.push_back({.text = m.text, .seq = 0, .time = m.time});
  for (download::DownloadMessage& m : out.messages) messages.push_back(std::move(m));
  // Both lists are numbered anew from 1: two job messages and three file messages get 1 to 5,
  // whatever numbers the file's messages had.
  for (std::size_t i = 0; i < messages.size(); ++i) messages[i].seq = i + 1;
  out.messages = std::move(messages);
  out.path = s.result_path;
  out.error_text = s.error_text;
  if (s.error_kind) out.error = debrid::refused_by(s.service_name, *s.error_kind);
  return out;
}

std::optional<ServiceStage> service_stage(const TransferJob& job) {
  std::lock_guard lock(job.shared->mu);
  const TransferShared& s = *job.shared;
  if (s.end != EndState::Running || !s.stage) return std::nullopt;
  return ServiceStage{.service = s.service_name, .fraction_known = s.stage->fraction_known, .fraction = s.stage->fraction};
}

std::optional<std::string> transfer_id(const TransferJob& job) {
  std::lock_guard lock(job.shared->mu);
  return job.shared->transfer;
}

EndState end_state(const TransferJob& job) {
  std::lock_guard lock(job.shared->mu);
  return job.shared->end;
}

void push_message(TransferShared& shared, std::string text) {
  std::lock_guard lock(shared.mu);
  shared.messages.push_back({.time = std::chrono::system_clock::now(), .text = std::move(text)});
}

}  // namespace debrid_torrents
