#pragma once
// The project's issue tracker: the search for an issue that already quotes a crash signature, and
// the address of the new-issue form filled in with a report. Texts sent there stay in English.

#include <asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "crash/code_host.h"

namespace rt {
class Runtime;
}
namespace download {
struct DownloadOptions;
}

namespace github {

// One issue of a search answer.
struct Found {
  std::uint64_t number = 0;
  std::string title{};
  std::string html_url{};
  std::string state{};  // only "open" counts as open
  bool operator==(const Found&) const = default;
};

inline constexpr std::size_t kMaxIssueAddress = 7000;
inline constexpr std::size_t kMaxSearchAnswer = 1u << 20;

// "<api base>/search/issues?q=repo:<repository> is:issue in:body "<signature>"&sort=updated&per_page=5".
[[nodiscard]] std::string search_address(std::string_view signature, const crash::CodeHost& host);

// The issues of a search answer's body, in its order; nothing when the body is no JSON object
// with `items`, or an item lacks `number` (a whole non-negative number), `title`, `html_url` or
// `state` of their types.
[[nodiscard]] std::optional<std::vector<Found>> read_search_answer(std::string_view body);

// Open issues first; the order within the open ones and within the others stays.
void sort_found_issues(std::vector<Found>& issues);

// Asks the issue search for the signature through a client of the engine built from `options`
// (120 s time-outs): the first open issue, else the first one. Nothing when no issue quotes it and
// on every failure (no connection, an answer of 400 to 599, a body above kMaxSearchAnswer or not
// of the search's form). Runs on `runtime`; logs nothing.
asio::awaitable<std::optional<Found>> find_existing_report(rt::Runtime& runtime, std::string signature,
                                                           download::DownloadOptions options, crash::CodeHost host);

// The new-issue form's address with the title, the fields (ids go in as given) and the report.
// A report that would make the address longer than kMaxIssueAddress is cut after its last whole
// line that fits, followed by a blank line, `note` and a line feed. Cannot fail; any thread.
[[nodiscard]] std::string new_issue_url(std::string_view title,
                                        const std::vector<std::pair<std::string, std::string>>& fields,
                                        std::string_view report, std::string_view note,
                                        const crash::CodeHost& host);

}  // namespace github
