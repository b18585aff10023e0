/*
 * Settles whether a file already in place is a download's finished file, either at once from a
 * known length or by probing the server in the background. Both ways end in decide(), where the
 * first verdict wins and later ones are dropped. The probe runs as a coroutine on the runtime
 * while callers read the verdict or a progress snapshot, so verdict and error text are touched
 * only under the lock.
 */
#include "app/jobs/own_file_check.h"

#include "errors/error_texts.h"
#include "core/log.h"
#include "core/runtime.h"
#include "engine/probe.h"

namespace app {
namespace {

logging::Logger& own_file_log() {
  static logging::Logger log = logging::get("zarodownload::app");
  return log;
}

// `decide` holds the check, and with it `options`, until the probe has ended.
asio::awaitable<void> ask_server(rt::Runtime& runtime, const download::DownloadOptions& options, http::HeaderList headers,
                                 url::Url address, std::uint64_t length, std::function<void()> wake,
                                 std::function<void(OwnFileCheck::Verdict, std::string)> decide) {
  // The options and the runtime are references and must outlive this wait; the other arguments
  // live in the coroutine's own frame.
  auto info = co_await download::probe_for_info(runtime, std::move(headers), address, options);
  // For a file of 1000 bytes, a server size of 1000 gives complete, while 1200 or no size at all
  // gives not_its_own. A failed probe tells nothing about the file, so it has a verdict of its
  // own.
  if (!info) {
    decide(OwnFileCheck::Verdict::failed, errors::user_error_text(info.error()));
  } else if (info->size && *info->size == length) {
    decide(OwnFileCheck::Verdict::complete, {});
  } else {
    decide(OwnFileCheck::Verdict::not_its_own, {});
  }
  // Comes after the verdict is stored, so that whoever is woken finds it.
  if (wake) wake();
}

}  // namespace

std::shared_ptr<OwnFileCheck> OwnFileCheck::found(std::filesystem::path file, std::uint64_t length) {
  auto check = std::make_shared<OwnFileCheck>(std::move(file), length);
  check->decide(Verdict::complete);
  return check;
}

std::shared_ptr<OwnFileCheck> OwnFileCheck::ask(rt::Runtime& runtime, download::DownloadOptions options,
                                                http::HeaderList headers, url::Url address,
                                                std::filesystem::path file, std::uint64_t length,
                                                std::function<void()> wake) {
  auto check = std::make_shared<OwnFileCheck>(std::move(file), length);
  // Must be set before the spawn: the coroutine refers to this member, not to the caller's
  // argument.
  check->options_ = std::move(options);
  auto decide = [check](Verdict verdict, std::string error) { check->decide(verdict, std::move(error)); };
  auto task = rt::spawn(runtime, ask_server(runtime, check->options_, std::move(headers), std::move(address),
                                            length, std::move(wake), std::move(decide)));
  (void)task;  // ends with its verdict in the check, read or not
  return check;
}

void OwnFileCheck::decide(Verdict verdict, std::string error) {
  const std::lock_guard guard(lock_);
  // A verdict is final. When stop() comes during the probe, the probe's later answer ends here and
  // the check stays stopped.
  if (verdict_ != Verdict::asking) return;
  verdict_ = verdict;
  error_ = std::move(error);
  if (verdict == Verdict::complete)
    own_file_log().info("{} is there complete, without part or state file: taken as the finished download", file_.string());
  else if (verdict == Verdict::not_its_own)
    own_file_log().info("{} is there, but the server's size is not its length: it is not the download's", file_.string());
}

OwnFileCheck::Verdict OwnFileCheck::verdict() const {
  const std::lock_guard guard(lock_);
  return verdict_;
}

download::DownloadProgress OwnFileCheck::snapshot() const {
  // Held for the whole copy, so that the verdict and its error text belong together.
  const std::lock_guard guard(lock_);
  download::DownloadProgress p;
  switch (verdict_) {
    case Verdict::complete:
      p.stage = download::DownloadStage::Complete;
      p.size = length_;
      p.downloaded = length_;
      p.path = file_;
      break;
    case Verdict::failed:
      p.stage = download::DownloadStage::Failed;
      p.error_text = error_;
      break;
    case Verdict::stopped:
      p.stage = download::DownloadStage::Stopped;
      break;
    case Verdict::asking:
    case Verdict::not_its_own:
      p.stage = download::DownloadStage::Starting;
      break;
  }
  return p;
}

// Only records the verdict; the probe runs on to its own end.
void OwnFileCheck::stop() { decide(Verdict::stopped); }

}  // namespace app
