// A new HTTP(S) download from its first request to the finished file: the first answer judged,
// the part file made, the data moved (several connections with a state file, or one stream) and
// the file verified and given its final name.
#include "engine/transfer/internal/http_download.h"

#include "core/ascii.h"
#include "engine/http/answer.h"
#include "engine/http/http_date.h"
#include "engine/transfer/internal/transfer_context.h"
#include "engine/files/naming.h"
#include "engine/files/naming_disposition.h"
#include "engine/sites/response_inspect.h"
#include "engine/http/send_request.h"
#include "engine/files/verify.h"
#include "engine/transfer/scheme_table.h"
#include "engine/transfer/internal/first_request.h"
#include "engine/transfer/internal/part_writes.h"
#include "engine/transfer/internal/state_saver.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace download {
namespace {

constexpr std::chrono::milliseconds kLeastLatency{20};

std::string_view reason_phrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 203: return "Non-Authoritative Information";
    case 206: return "Partial Content";
    default: return "";
  }
}

// What the first answer tells the rest of the download.
struct FirstFacts {
  std::optional<std::uint64_t> size{};
  bool partial = false;
  bool ranges_accepted = false;
  std::chrono::milliseconds latency{0};
  http::HeaderList later_headers{};
  std::shared_ptr<const std::string> later_body{};
  bool post_whole = false;
  std::optional<verify::Hash> checksum{};
  state::Validators validators{};
  std::optional<std::chrono::system_clock::time_point> file_time{};
  std::optional<std::string> content_type{};
};

// What the first answer tells about resuming: a partial answer proves ranges; a whole one that
// does not offer them says no, whatever a later connection may still find; one that offers them
// leaves the question to the connections that ask for ranges.
ResumeCapability first_resume_capability(const FirstFacts& facts) {
  if (facts.partial) return ResumeCapability::Yes;
  if (facts.size && facts.ranges_accepted) return ResumeCapability::Unknown;
  return ResumeCapability::No;
}

Result<FirstFacts> judge_first_answer(const RequestAnswer& first, std::chrono::nanoseconds took,
                                      const DownloadOptions& options, const RedirectSet& redirects,
                                      const url::Url& asked, DownloadShared& shared) {
  FirstFacts facts;
  const Answer& answer = first.answer;
  const auto& headers = answer.headers();
  facts.latency = std::max(std::chrono::duration_cast<std::chrono::milliseconds>(took * 2), kLeastLatency);
  const int status = answer.status();
  if (status == 206) {
    auto range = parse_content_range(headers);
    if (!range) return std::unexpected(range.error());
    if (range->first != 0) {
      return std::unexpected(DownloadError(DownloadError::BadRange{"probe started at " + std::to_string(range->first)}));
    }
    facts.size = range->total;
    facts.partial = true;
    facts.ranges_accepted = true;
  } else if (status == 200) {
    facts.size = http::content_length(headers);
    facts.ranges_accepted = offers_byte_ranges(headers);
  } else {
    return std::unexpected(DownloadError(DownloadError::Status{static_cast<std::uint16_t>(status)}));
  }
  const url::Url& final_address = answer.address();
  const std::string host = final_address.host().empty() ? "?" : std::string(final_address.host());
  const std::string redirected = final_address.href() != asked.href() ? " (redirected)" : "";
  std::string status_text = std::to_string(status);
  if (auto phrase = reason_phrase(status); !phrase.empty()) status_text += " " + std::string(phrase);
  // Shown with the part file's path and the size, published next (or with the outcome when the
  // part file cannot be made): a publication of its own would copy the progress for nothing.
  add_message_unpublished(shared, "Connected to " + host + redirected + ": " + status_text + ", size " +
                                      (facts.size ? size_text(*facts.size) : std::string("unknown")));

  facts.later_headers = first.headers;
  facts.later_body = request_body_for(options, redirects.contains(final_address), facts.later_headers);
  facts.post_whole = facts.later_body && !facts.partial;
  if (options.checksum) {
    facts.checksum = options.checksum;
  } else if (status == 200) {
    facts.checksum = verify::server_digest(headers);
  }
  auto etag = header_text_if_visible(headers, "etag");
  auto last_modified = header_text_if_visible(headers, "last-modified");
  auto date = header_text_if_visible(headers, "date");
  const std::string final_host(final_address.host());
  facts.validators = state::validators_from_answer(etag, last_modified, date, final_host);
  if (options.keep_server_time && last_modified) {
    if (auto parsed = http_date::parse(*last_modified)) facts.file_time = *parsed;
  }
  facts.content_type = header_text_if_visible(headers, "content-type");
  return facts;
}

}  // namespace

asio::awaitable<Result<Completion>> finish_download(rt::Runtime& runtime, DownloadShared& shared, PartFileRef part,
                                           const std::filesystem::path& target, std::uint64_t size,
                                           const std::optional<verify::Hash>& checksum,
                                           std::optional<std::chrono::system_clock::time_point> file_time) {
  // The data is in: the next download may have the connection.
  shared.turn.give_back();
  if (checksum) {
    verify::VerifyHooks hooks;
    hooks.verifying = [&shared] { set_stage(shared, DownloadStage::Verifying); };
    hooks.push_message = [&shared](std::string text) { push_message(shared, std::move(text)); };
    auto verified = co_await verify::verify_part_file(runtime, target, checksum, std::move(hooks));
    if (!verified) co_return std::unexpected(verified.error());
  }
  auto finished = co_await finish_part_file(runtime, shared, std::move(part), target, size, file_time);
  if (!finished) co_return std::unexpected(finished.error());
  co_return Completion{std::move(finished->path), size};
}

asio::awaitable<Result<std::uint64_t>> receive_again_from_start(rt::Runtime& runtime,
                                                               std::shared_ptr<DownloadShared> shared,
                                                               CurrentRequest request,
                                                               std::shared_ptr<DownloadClient> client,
                                                               const DownloadOptions& options, PartFileRef part,
                                                               rt::CancelToken token, std::optional<Answer> whole) {
  shared->planner.reset();
  shared->progress.resumable = ResumeCapability::No;
  shared->publish();
  push_message(*shared, "The server sends no parts of the file: receiving it whole, from its start");
  if (!whole) {
    auto again = co_await send_request(request.headers, request.address, client, options.user_agent, token, request.body);
    if (!again) {
      drop_part_file(part);
      co_return std::unexpected(again.error());
    }
    whole.emplace(std::move(again->answer));
  }
  auto written = co_await receive_into_file(runtime, *whole, part, shared, options.global_limiter.get(), token);
  whole.reset();
  if (!written) {
    // Without ranges nothing can continue from what arrived, and no state file describes it.
    drop_part_file(part);
    co_return std::unexpected(written.error());
  }
  co_return *written;
}

asio::awaitable<Result<Completion>> http_download(rt::Runtime& runtime, DownloadRequest request,
                                                  DownloadOptions options, std::shared_ptr<DownloadShared> shared,
                                                  rt::CancelToken token) {
  return http_download(runtime, std::move(request), std::move(options), std::nullopt, std::move(shared),
                       std::move(token));
}

asio::awaitable<Result<Completion>> http_download(rt::Runtime& runtime, DownloadRequest request,
                                                  DownloadOptions options, std::optional<KeptAnswer> kept,
                                                  std::shared_ptr<DownloadShared> shared, rt::CancelToken token) {
  shared->limiter.set_rate(options.speed_limit);
  touch_connection(*shared, 0);

  url::Url address = request.address;
  http::HeaderList headers = request.headers;
  std::optional<std::string> unlocked_name;
  // A kept answer skips the unlock step, the client and the first request.
  std::optional<KeptAnswer> taken = take_over_kept_answer(std::move(kept), request.address, *shared);
  if (taken && taken->unlocked) unlocked_name = taken->unlocked->file_name;
  const bool web_scheme = transfer_for(address.scheme()) == TransferKind::Http;
  if (!taken && options.unlocker && *options.unlocker && !options.post_body && web_scheme) {
    const Unlocker unlock = *options.unlocker;
    Result<std::optional<UnlockInfo>> answer = co_await unlock(address);
    if (token.is_cancelled()) co_return std::unexpected(DownloadError(DownloadError::Cancelled{}));
    if (!answer) co_return std::unexpected(answer.error());
    std::optional<UnlockInfo>& info = *answer;
    if (info) {
      address = info->address;
      headers.clear();  // the caller's headers were meant for the original address
      unlocked_name = info->file_name;
    }
  }

  // The room on the target's drive is asked while the first request is under way: after the
  // answer only the part file's creation is left before the first write.
  PartFileEnv part_env;
  part_env.early_volume = start_room_query(runtime, request.target);
  part_env.found_free = request.found_free;
  part_env.claim = std::move(request.claim);
  part_env.held_names = std::move(request.held_names);

  auto redirects = taken ? taken->redirects : std::make_shared<RedirectSet>();
  // A download that goes on with the probe's answer keeps the probe's record of the server, which
  // that answer's client goes on filling: its progress window shows what File Info showed.
  if (!shared->server()) shared->set_server(taken && taken->server ? taken->server : std::make_shared<server::ServerState>());
  auto client = taken ? Result<std::shared_ptr<DownloadClient>>(taken->client)
                      : build_download_client(runtime, options, address, redirects, shared->server());
  if (!client) co_return std::unexpected(client.error());
  report_proxy_script_failure(**client, *shared);

  bool asked_as_vorq = false;
  Result<TimedAnswer> first = std::unexpected(DownloadError(DownloadError::Cancelled{}));
  if (taken) {
    first = TimedAnswer{std::move(taken->answer), taken->took};
  } else {
    first = co_await first_request_with_retries(*client, address, headers, options, shared, token);
  }
  if (!taken && !first && first.error().is<DownloadError::Status>() && first.error().get_if<DownloadError::Status>()->status == 403 &&
      options.own_user_agent) {
    options.user_agent = *options.own_user_agent;
    options.own_user_agent.reset();
    asked_as_vorq = true;
    push_message(*shared, "The server refused the browser's User-Agent; asking as Zaro Download");
    client = build_download_client(runtime, options, address, redirects, shared->server());
    if (!client) co_return std::unexpected(client.error());
    first = co_await first_request_with_retries(*client, address, headers, options, shared, token);
  }
  if (!first) co_return std::unexpected(first.error());
  const auto answered_at = std::chrono::steady_clock::now();
  if (!taken) shared->server()->note_identity(first->answer.answer.identity());

  auto judged = judge_first_answer(first->answer, first->took, options, *redirects, request.address, *shared);
  if (!judged) co_return std::unexpected(judged.error());
  FirstFacts facts = std::move(*judged);
  const url::Url final_address = first->answer.answer.address();

  // Target name and part file.
  auto disposition = header_string(first->answer.answer.headers(), "content-disposition");
  std::optional<std::string_view> unlocked_view;
  if (unlocked_name) unlocked_view = *unlocked_name;
  const std::string first_name = naming::choose_file_name(disposition, final_address, unlocked_view);
  auto prepared =
      co_await create_part_file(runtime, request.target, first_name, facts.size, options, std::move(part_env));
  if (!prepared) co_return std::unexpected(prepared.error());
  const std::filesystem::path target = std::move(prepared->target);
  naming::NameGuard guard = std::move(prepared->guard);
  PartFileRef part = std::move(prepared->file);
  // A known size publishes the probe's result with the segment table below.
  if (facts.size) {
    set_probe_result(*shared, target.string(), facts.size, first_resume_capability(facts));
  } else {
    publish_probe_result(*shared, target.string(), facts.size, first_resume_capability(facts));
  }

  std::optional<Answer> first_answer(std::move(first->answer.answer));
  std::uint64_t size = 0;
  const bool one_stream = !facts.size.has_value();
  if (facts.size) {
    size = *facts.size;
    {
      shared->planner = planner::Planner::single(size, std::max<std::uint64_t>(options.min_split, 1));
      // The planner sees a connection's bytes only as the client hands them over: a shorter
      // wait would count the gaps between hand-overs as stalls.
      shared->planner->set_steal_after(
          std::max<std::chrono::steady_clock::duration>(facts.latency, 2 * kBodyHandOverDelay));
      shared->planner->set_quiet_gap(facts.latency / 4);
      shared->publish();
    }
    state::ResumeState record;
    record.url = request.address;
    record.final_url = final_address;
    record.dest = target;
    record.size = size;
    record.validators = facts.validators;
    record.content_type = facts.content_type;
    const bool page_target = looks_like_html_page(target, facts.content_type);
    record.checksum = facts.checksum;
    record.asked_as_vorq = asked_as_vorq;
    record.final_get = options.post_body && !facts.later_body;

    // The rest of this road reads the options from the context, which keeps them until the block's end.
    const ContextRef context = new_transfer_context(runtime, std::move(options), shared, token, part, target, size);
    context->client = *client;
    context->redirects = redirects;
    if (final_address.href() != request.address.href()) {
      context->original = OriginalRequest{request.address, request.headers};
    }
    context->validators.validators = std::move(facts.validators);
    context->request = CurrentRequest{final_address, facts.later_headers, facts.later_body, 0};
    context->ranges_accepted = facts.ranges_accepted;
    context->post_answered_whole = facts.post_whole;
    context->page_target = page_target;
    context->ranges_state = facts.partial ? kRangesServed : kRangesUndecided;
    const auto whole = std::make_shared<std::optional<Answer>>();
    context->whole_answer = whole;
    context->answered_at = answered_at;
    context->new_connection_time = facts.latency;

    auto transferred = co_await transfer_with_saver(std::move(first_answer), std::move(record), context);
    first_answer.reset();
    if (!transferred) {
      if (!transferred.error().is<DownloadError::NoRanges>()) co_return std::unexpected(transferred.error());
      const CurrentRequest asked{final_address, facts.later_headers, facts.later_body, 0};
      auto again = co_await receive_again_from_start(runtime, shared, asked, *client, context->options, part, token,
                                                     std::exchange(*whole, std::nullopt));
      if (!again) co_return std::unexpected(again.error());
      size = *again;
    }
  }
  if (one_stream) {
    auto written = co_await receive_into_file(runtime, *first_answer, part, shared, options.global_limiter.get(), token);
    first_answer.reset();
    if (!written) {
      // Without ranges nothing can continue from what arrived, and no state file describes it.
      drop_part_file(part);
      co_return std::unexpected(written.error());
    }
    size = *written;
  }
  // The next download in line may find this one's connection in its transport.
  shared->turn.give_back(*client);
  auto done = co_await finish_download(runtime, *shared, std::move(part), target, size, facts.checksum, facts.file_time);
  co_return done;
}

}  // namespace download
