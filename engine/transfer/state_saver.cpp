// The segmented transfer beside its state saver: the state file is written a moment after the
// connections start (once there are bytes for it to claim), at intervals while they run and once
// more at the end (also after a pause or a failure), unless the file is complete and goes straight
// to its final name. A download that ends within that first moment never writes one, nor does one
// whose first answer brought the whole body.
#include "engine/transfer/internal/state_saver.h"

#include "core/log.h"
#include "engine/transfer/internal/transfer_context.h"
#include "engine/files/part_file.h"
#include "engine/files/state_writer.h"
#include "engine/transfer/internal/supervision.h"

#include <asio/experimental/awaitable_operators.hpp>

#include <algorithm>
#include <stdexcept>

namespace download {
namespace {

SaveContext save_context(const ContextRef& context) {
  SaveContext out;
  out.runtime = context->runtime;
  out.options = &context->options;
  out.part = context->part;
  out.shared = context->shared.get();
  out.validators = &context->validators;
  TransferContext* raw = context.get();
  out.current_request = [raw] {
    const CurrentRequest now = current_request(*raw);
    return RequestNow{now.address, now.body != nullptr};
  };
  out.size = context->size;
  return out;
}

// The state file's path, made when first needed: a download that never saves needs none.
void name_state_file(SaveRecord& record) {
  if (record.state_path.empty()) record.state_path = state::state_file_path(record.saved.dest);
}

// Ends without error only once `stop` is cancelled; a failed save ends it with that error. The
// first save is forced (`record.force` as the caller set it), the later ones write what changed.
asio::awaitable<Result<void>> save_periodically(std::chrono::milliseconds first, std::chrono::milliseconds interval,
                                                rt::CancelToken stop, SaveRecord& record, const SaveContext& saves) {
  std::chrono::milliseconds wait = first;
  for (;;) {
    if (!co_await rt::sleep_for(wait, stop)) co_return Result<void>{};
    name_state_file(record);
    auto saved = co_await save_resume_state(record, saves);
    if (!saved) co_return std::unexpected(saved.error());
    record.force = false;
    wait = interval;
  }
}

}  // namespace

asio::awaitable<Result<void>> transfer_with_saver(std::optional<Answer> first_answer, state::ResumeState record,
                                                  ContextRef context) {
  SaveRecord saving;
  saving.saved = std::move(record);
  // A body that came whole with its answer is written before any save would be due: no saver runs
  // beside it. Should work be left after it (a connection that failed and may be retried), the
  // usual transfer below goes on, saver and all.
  std::optional<Result<void>> received_whole = co_await receive_whole_first_answer(first_answer, context);
  saving.last = LastSave{0, SaveClock::now(), SaveClock::duration{}};
  saving.force = true;
  const SaveContext saves = save_context(context);
  // With a first save put off (the options' `first_state_save`), receiving starts at once instead
  // of behind a state file write and its two flushes, and a small file may finish before the wait
  // is over: it is renamed to its final name without any state file. A download stopped within
  // the wait still saves its state at the end, like any other.
  const auto interval = std::max(context->options.segment_retry_delay, std::chrono::milliseconds(1));
  auto first_save = std::min(interval, context->options.first_state_save);
  // A first answer that brought the whole body needs no server again: the file is written from
  // memory and renamed, and a state file written before would only be removed after. A run killed
  // meanwhile leaves a part file that no state file describes, which a new start takes over.
  if (first_answer && first_answer->body_received()) first_save = interval;
  // A save before the connections start would claim no bytes unless the download resumes: a run cut
  // off before the next save starts over from the file's start with or without it, in the part
  // file it left (which no state file then describes, and which the next start takes over). So a
  // new download's first state file is the first one that claims what came: a small file that
  // ends within the interval is renamed without ever having one, and a longer one has one from
  // the interval on, as before, with the same cursors.
  const bool claims_bytes = context->shared->planner && context->shared->planner->written_bytes() > 0;
  if (first_save.count() == 0 && !claims_bytes) first_save = interval;
  if (first_save.count() == 0 && !received_whole) {
    name_state_file(saving);
    if (auto first = co_await save_resume_state(saving, saves); !first) co_return std::unexpected(first.error());
    saving.force = false;
    first_save = interval;
  }
  rt::CancelToken stop;
  Result<void> outcome;
  if (received_whole) {
    outcome = std::move(*received_whole);
  } else {
    using namespace asio::experimental::awaitable_operators;
    std::optional<Result<void>> transferred;
    std::optional<Result<void>> saver_end;
    auto run_transfer = [&]() -> asio::awaitable<void> {
      transferred = co_await supervise_workers(std::move(first_answer), context);
      stop.cancel();
    };
    auto run_saver = [&]() -> asio::awaitable<void> {
      saver_end = co_await save_periodically(first_save, interval, stop, saving, saves);
    };
    // The transfer stops the saver when it ends; a periodic save that fails first drops the
    // supervision, which aborts its workers.
    co_await (run_transfer() || run_saver());
    if (saver_end && !*saver_end) {
      outcome = std::unexpected(saver_end->error());
    } else if (transferred) {
      outcome = std::move(*transferred);
    } else {
      throw std::logic_error("the saver only stops when told to");
    }
  }

  // A server that sends the file only from its start leaves nothing to resume: the state file
  // goes, and so does the part file unless the caller goes on in one stream (NoRanges). Workers
  // and saver have all ended here, so nothing writes either file again.
  const bool refused = context->ranges_state.load() == kRangesRefused;
  if (!outcome && (refused || outcome.error().is<DownloadError::NoRanges>())) {
    std::error_code ignored;
    name_state_file(saving);
    std::filesystem::remove(saving.state_path, ignored);
    if (!outcome.error().is<DownloadError::NoRanges>()) drop_part_file(context->part);
    co_return outcome;
  }
  // A complete file without a checksum is renamed next, and its state file removed: a last save
  // would only be thrown away. One to verify first keeps it, as verification may wait its turn.
  if (outcome && !saving.saved.checksum) co_return outcome;
  saving.force = true;
  name_state_file(saving);
  auto last = co_await save_resume_state(saving, saves);
  if (!last) {
    // The data is complete: a state file that could not be updated does not undo that.
    if (outcome) {
      logging::get("zarodownload::engine").warn("final state save failed: {}", display_error(last.error()));
      co_return outcome;
    }
    co_return std::unexpected(last.error());
  }
  co_return outcome;
}

}  // namespace download
