// Continues an unfinished download from its state file and part file through the same transfer
// machinery as a new one.
#include "engine/transfer/internal/resume_task.h"

#include "engine/ftp/target.h"
#include "engine/http/http_date.h"
#include "engine/ftp/internal/ftp_leg.h"
#include "engine/transfer/internal/transfer_context.h"
#include "engine/files/naming.h"
#include "engine/sites/response_inspect.h"
#include "engine/http/send_request.h"
#include "engine/files/verify.h"
#include "engine/transfer/internal/final_address_probe.h"
#include "engine/transfer/internal/http_download.h"
#include "engine/transfer/internal/state_saver.h"

#include <utility>

namespace download {
namespace {

constexpr std::chrono::milliseconds kResumeStealAfter{20};

DownloadError bad_state(const std::filesystem::path& state_path, std::string_view text) {
  return DownloadError::BadState{state_path.string() + ": " + std::string(text)};
}

// A target that is already complete: its stored checksum, when there is one, must match.
asio::awaitable<Result<void>> check_finished_file(rt::Runtime& runtime, const std::filesystem::path& target,
                                                  std::optional<verify::Hash> checksum, DownloadShared& shared) {
  if (!checksum) co_return Result<void>{};
  set_stage(shared, DownloadStage::Verifying);
  auto hash = [target, algo = checksum->algo] { return verify::file_digest(target, algo); };
  auto digest = co_await rt::run_blocking(runtime, std::move(hash));
  if (!digest) co_return std::unexpected(disk::error_from_io(digest.error()));
  if (*digest != checksum->value) {
    co_return std::unexpected(DownloadError(DownloadError::ChecksumMismatch{verify::display_name(checksum->algo)}));
  }
  push_message(shared, "Checksum verified (" + std::string(verify::display_name(checksum->algo)) + ")");
  co_return Result<void>{};
}

// The same file however it is written: relative to the working folder, with "." or ".." parts,
// or through a link.
bool same_file_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec_a, ec_b;
  const auto normal_a = std::filesystem::weakly_canonical(std::filesystem::absolute(a, ec_a), ec_a);
  const auto normal_b = std::filesystem::weakly_canonical(std::filesystem::absolute(b, ec_b), ec_b);
  if (ec_a || ec_b) return a.lexically_normal() == b.lexically_normal();
  return normal_a == normal_b;
}

}  // namespace

asio::awaitable<Result<Completion>> resume_download(rt::Runtime& runtime, std::shared_ptr<DownloadShared> shared,
                                                    DownloadOptions options, state::ResumeState record,
                                                    std::filesystem::path state_path, http::HeaderList headers,
                                                    rt::CancelToken token) {
  const std::filesystem::path target = record.dest;
  if (!same_file_path(state_path, state::state_file_path(target))) {
    co_return std::unexpected(bad_state(state_path, "does not belong to the file it names"));
  }
  if (record.asked_as_vorq && options.own_user_agent) {
    options.user_agent = *options.own_user_agent;
    options.own_user_agent.reset();
  }
  shared->limiter.set_rate(options.speed_limit);
  auto guard = naming::reserve_name(target);
  if (!guard) co_return std::unexpected(DownloadError(DownloadError::InUse{target}));

  const std::optional<verify::Hash> checksum = options.checksum ? options.checksum : record.checksum;
  const std::filesystem::path part_path = state::part_file_path(target);
  {
    std::error_code part_ec, target_ec;
    (void)std::filesystem::status(part_path, part_ec);
    const bool part_missing = part_ec || !std::filesystem::exists(part_path, part_ec);
    const auto target_size = std::filesystem::file_size(target, target_ec);
    if (part_missing && !target_ec && target_size == record.size) {
      auto checked = co_await check_finished_file(runtime, target, checksum, *shared);
      if (!checked) co_return std::unexpected(checked.error());
      std::error_code ignored;
      std::filesystem::remove(state_path, ignored);
      set_stage(*shared, DownloadStage::Finishing);
      co_return Completion{target, record.size};
    }
  }

  auto redirects = std::make_shared<RedirectSet>();
  if (!shared->server()) shared->set_server(std::make_shared<server::ServerState>());
  // FTP addresses are asked over FTP only: no HTTP client, no proxy, no final-address probe.
  const bool ftp_address = ftp::is_ftp_scheme(record.final_url);
  Result<std::shared_ptr<DownloadClient>> client = std::shared_ptr<DownloadClient>();
  if (!ftp_address) client = build_download_client(runtime, options, record.url, redirects, shared->server());
  if (!client) co_return std::unexpected(client.error());
  if (*client) report_proxy_script_failure(**client, *shared);

  url::Url address = record.final_url;
  http::HeaderList effective_headers;
  bool final_get = record.final_get;
  std::optional<ProbedAddress> probed;
  if (!ftp_address && (record.url.href() != record.final_url.href() || (options.unlocker && *options.unlocker))) {
    probed = co_await probe_final_address(options, record.url, headers, record.size, *client, token);
  }
  if (probed) {
    address = probed->address;
    effective_headers = std::move(probed->headers);
    final_get = redirects->contains(address);
  } else {
    effective_headers = headers_for_new_address(headers, record.url, address);
  }
  std::optional<OriginalRequest> original;
  if (address.href() != record.url.href()) original = OriginalRequest{record.url, headers};
  auto body = request_body_for(options, final_get, effective_headers);

  auto opened = PartFile::open_existing(part_path);
  if (!opened && opened.error() == PartFileError::Locked) {
    co_return std::unexpected(DownloadError(DownloadError::InUse{target}));
  }
  if (!opened) co_return std::unexpected(bad_state(state_path, "part file: " + strip_os_error_code(opened.error().message())));
  PartFileRef part = std::move(*opened);
  auto length = part->length();
  if (!length) co_return std::unexpected(disk::error_from_io(length.error(), "read", part_path));
  // A state file that claims no bytes is written without flushing the part file, so after a crash
  // the part file may have lost its length: it holds nothing the download needs, and is sized again.
  if (*length < record.size && state::downloaded_bytes(record) == 0) {
    if (auto ec = part->set_length(record.size)) co_return std::unexpected(disk::error_from_io(ec, "write", part_path));
    length = record.size;
  }
  if (*length != record.size) co_return std::unexpected(bad_state(state_path, "part file has the wrong size"));

  std::shared_ptr<FtpLeg> ftp_leg;
  if (ftp_address) {
    auto checked = co_await check_ftp_resume(runtime, address, effective_headers, options, record, shared->server(), token);
    if (!checked) co_return std::unexpected(checked.error());
    ftp_leg = std::move(*checked);
  }

  const std::string host = address.host().empty() ? "?" : std::string(address.host());
  push_message(*shared, "Resuming: " + size_text(state::downloaded_bytes(record)) + " of " + size_text(record.size) +
                            " on disk, from " + host);

  auto table = planner::Planner::from_segments(record.size, std::max<std::uint64_t>(options.min_split, 1), record.segments);
  if (!table) co_return std::unexpected(bad_state(state_path, "segments do not cover the file"));
  table->set_steal_after(kResumeStealAfter);
  if (!ftp_address) table->set_quiet_gap(kResumeStealAfter / 4);
  shared->planner = std::move(*table);
  // Over HTTP only an answer of this run tells whether the server still sends parts (a 206 does);
  // the FTP check above has asked already.
  publish_probe_result(*shared, target.string(), record.size,
                       ftp_address ? ResumeCapability::Yes : ResumeCapability::Unknown);

  state::Validators validators = record.validators;
  if (options.ignore_last_modified) validators.last_modified.reset();
  std::optional<std::chrono::system_clock::time_point> file_time;
  if (options.keep_server_time && validators.last_modified) {
    if (auto parsed = http_date::parse(*validators.last_modified)) file_time = *parsed;
  }

  auto context = new_transfer_context(runtime, options, shared, token, part, target, record.size);
  context->client = *client;
  context->redirects = redirects;
  context->original = std::move(original);
  context->validators.validators = std::move(validators);
  context->request = CurrentRequest{address, std::move(effective_headers), std::move(body), 0};
  const CurrentRequest asked = context->request;
  context->ranges_accepted = true;
  context->resumed = true;
  // The part file may hold only what one stream brought from a server that sends no parts: over
  // HTTP this run's answers decide. FTP has been asked already.
  context->ranges_state = ftp_address ? kRangesServed : kRangesUndecided;
  context->page_target = looks_like_html_page(target, record.content_type);
  context->ftp = std::move(ftp_leg);
  const auto whole = std::make_shared<std::optional<Answer>>();
  context->whole_answer = whole;

  auto client_now = context->client;
  auto transferred = co_await transfer_with_saver(std::nullopt, record, std::move(context));
  std::uint64_t size = record.size;
  if (!transferred) {
    if (!transferred.error().is<DownloadError::NoRanges>() || ftp_address) {
      // An FTP server that no longer restarts transfers: the saver has removed the state file,
      // and the part file goes with it.
      if (transferred.error().is<DownloadError::NoRanges>()) drop_part_file(part);
      co_return std::unexpected(transferred.error());
    }
    // The server can only send the file from its start: the saver has removed the state file,
    // and the file is received again, whole.
    auto again = co_await receive_again_from_start(runtime, shared, asked, client_now, options, part, token,
                                                   std::exchange(*whole, std::nullopt));
    if (!again) co_return std::unexpected(again.error());
    size = *again;
  }
  shared->turn.give_back(client_now);
  co_return co_await finish_download(runtime, *shared, std::move(part), target, size, checksum, file_time);
}

}  // namespace download
