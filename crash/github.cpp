/*
 * Looks for an issue that already holds a crash signature and builds the address that opens a new,
 * prefilled one. find_existing_report chains search_address, an HTTP request, a size-limited read
 * of the body, read_search_answer and sort_found_issues, and returns the first result. A failure
 * on that path gives an empty optional, the same as no match. new_issue_url works apart from this
 * and sends nothing; it shortens the report when the address would grow too long.
 */
#include "crash/github.h"

#include "core/form_text.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <new>

#include "core/json_value.h"
#include "core/runtime.h"
#include "core/url.h"
#include "engine/download.h"
#include "engine/http/download_client.h"
#include "engine/http/send_request.h"

namespace github {
namespace {

constexpr std::string_view kAccept = "application/vnd.github+json";
constexpr std::string_view kUserAgent = "ZaroDownload crash reporter";
constexpr std::chrono::seconds kRequestTimeout{120};

const std::string* string_member(const json::Value& object, std::string_view key) {
  const json::Value* value = object.find(key);
  return value ? value->as_string() : nullptr;
}

std::optional<Found> read_found(const json::Value& item) {
  if (item.kind() != json::Value::Kind::Object) return std::nullopt;
  const json::Value* number = item.find("number");
  const auto* title = string_member(item, "title");
  const auto* html_url = string_member(item, "html_url");
  const auto* state = string_member(item, "state");
  if (!number || !number->as_u64() || !title || !html_url || !state) return std::nullopt;
  return Found{.number = *number->as_u64(), .title = *title, .html_url = *html_url, .state = *state};
}

// Each line of the report followed by one line feed; a CR before the LF goes with it.
std::vector<std::string_view> report_lines(std::string_view report) {
  std::vector<std::string_view> lines;
  while (!report.empty()) {
    const auto end = report.find('\n');
    std::string_view line = report.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    report.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace


std::string search_address(std::string_view signature, const crash::CodeHost& host) {
  // The quotes ask for the signature as one phrase. The query is encoded as a whole, so its spaces
  // and quotes cannot break the address.
  const std::string query =
      "repo:" + host.repository + " is:issue in:body \"" + std::string(signature) + "\"";
  return host.api_base + "/search/issues?q=" + form::encode_text(query) + "&sort=updated&per_page=5";
}

std::optional<std::vector<Found>> read_search_answer(std::string_view body) {
  const auto answer = json::parse(body);
  if (!answer || answer->kind() != json::Value::Kind::Object) return std::nullopt;
  const json::Value* items = answer->find("items");
  if (!items || items->kind() != json::Value::Kind::Array) return std::nullopt;
  std::vector<Found> found;
  for (const auto& item : items->items()) {
    auto one = read_found(item);
    // One malformed item rejects the whole answer, while an empty list is a valid result.
    if (!one) return std::nullopt;
    found.push_back(std::move(*one));
  }
  return found;
}

void sort_found_issues(std::vector<Found>& issues) {
  // Stable, so the search's order survives in each group: closed 5, open 3, open 2 becomes 3, 2,
  // 5.
  std::ranges::stable_partition(issues, [](const Found& issue) { return issue.state == "open"; });
}

// signature, options and host are taken by value because a coroutine can outlive its caller's
// arguments; runtime is a reference and must stay alive until it finishes.
asio::awaitable<std::optional<Found>> find_existing_report(rt::Runtime& runtime, std::string signature,
                                                           download::DownloadOptions options, crash::CodeHost host) {
  const auto address = url::Url::parse(search_address(signature, host));
  if (!address) co_return std::nullopt;
  options.user_agent = std::string(kUserAgent);
  options.connect_timeout = kRequestTimeout;
  options.read_timeout = kRequestTimeout;
  auto client = download::build_standalone_client(runtime, options, *address);
  if (!client) co_return std::nullopt;
  const http::HeaderList headers{{"Accept", std::string(kAccept)}, {"User-Agent", std::string(kUserAgent)}};
  rt::CancelToken token;
  auto request = download::build_request(**client, *address, nullptr, headers, kUserAgent);
  auto answer = co_await download::send_or_cancel(*client, std::move(request), token);
  if (!answer || (answer->status() >= 400 && answer->status() <= 599)) co_return std::nullopt;
  std::string body, piece;
  for (;;) {
    auto more = co_await download::next_chunk_or_cancel(*answer, piece, token);
    if (!more) co_return std::nullopt;
    if (!*more) break;
    // Checked before appending, so body never grows past kMaxSearchAnswer.
    if (body.size() + piece.size() > kMaxSearchAnswer) co_return std::nullopt;
    body += piece;
  }
  auto found = read_search_answer(body);
  if (!found || found->empty()) co_return std::nullopt;
  sort_found_issues(*found);
  co_return found->front();
}

std::string new_issue_url(std::string_view title, const std::vector<std::pair<std::string, std::string>>& fields,
                          std::string_view report, std::string_view note, const crash::CodeHost& host) {
  std::string address =
      host.web_base + "/" + host.repository + "/issues/new?template=crash.yml&title=" + form::encode_text(title);
  // The ids go in unencoded, so they must already be valid in a query.
  for (const auto& [id, value] : fields) address += "&" + id + "=" + form::encode_text(value);
  address += "&report=";
  // The subtraction is unsigned, so an address already over the limit must give 0 instead of
  // wrapping to a huge room.
  const std::size_t room = address.size() > kMaxIssueAddress ? 0 : kMaxIssueAddress - address.size();

  std::string whole = form::encode_text(report);
  if (whole.size() <= room) return address + whole;

  // Cut after the last whole line that fits beside the note.
  const std::string tail = form::encode_text("\n\n" + std::string(note) + "\n");
  const std::size_t budget = room > tail.size() ? room - tail.size() : 0;
  std::string kept;
  for (const auto line : report_lines(report)) {
    // Sizes are compared after encoding, which can lengthen text, and whole encoded lines are
    // added, so an escape is never cut. With room 100 and a tail of 30 the budget is 70: lines of
    // 40 and 25 fit, and a next one of 10 would make 75 and ends the loop.
    std::string encoded = form::encode_text(std::string(line) + "\n");
    if (kept.size() + encoded.size() > budget) break;
    kept += encoded;
  }
  return address + kept + tail;
}

}  // namespace github
