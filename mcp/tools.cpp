/*
 * Runs the assistant's tool calls against the program and words the results. ToolServer::call
 * picks a branch by name; arguments are checked first, so a refused call sends nothing, then a
 * request goes through the AppChannel and the reply becomes a ToolOutcome. A known tool's failures
 * come back as outcomes marked as errors, while an unknown name takes the error side of the
 * result. Hand-offs need the word "ok" for a reply, whereas the list and the id actions return
 * JSON text. The list's filters, order and limit are applied here, to the reply.
 */
#include "mcp/tools.h"

#include "core/ascii.h"
#include "core/debug_quoted.h"
#include "core/json_value.h"
#include "core/lower_case.h"
#include "core/url.h"
#include "core/white_space.h"
#include "ipc/handed_address.h"
#include "mcp/answers.h"
#include "mcp/app_channel.h"

#include <algorithm>
#include <array>

namespace mcp {
namespace {

// Spelt as in the replies, since rows are compared with these exactly. An unknown status is
// answered with the names in this order.
constexpr std::array<std::string_view, 5> kStatusNames{"Queued", "Downloading", "Stopped", "Complete", "Error"};
// The schema text for limit in tool_args.cpp names the same 100.
constexpr std::uint64_t kDefaultLimit = 100;

// The test table pins the byte length of each description, 300 for this one.
constexpr std::string_view kListDescription =
    "Lists Zaro Download's downloads, newest first: id, file, url, path, status (Queued, Downloading, Stopped, "
    "Complete or Error), size and downloaded (bytes; size null while unknown), speed (bytes per second), when it was "
    "added and, for a failed one, why (error); with the total speed and how many match.";
constexpr std::string_view kAddDescription =
    "Adds a download to Zaro Download and starts it (or only queues it, with later). If the list already has the "
    "address, the app asks the user what to do.";
constexpr std::string_view kPauseDescription =
    "Pauses running downloads by id. Answers {\"done\": [ids], \"skipped\": [{\"id\", \"why\"}]}.";
constexpr std::string_view kResumeDescription =
    "Starts or resumes stopped, queued or failed downloads by id. Answers {\"done\": [ids], \"skipped\": [{\"id\", "
    "\"why\"}]}.";
constexpr std::string_view kRemoveDescription =
    "Removes downloads from Zaro Download's list by id, keeping their files, or deleting them from the disk too with "
    "delete_files. A running download is stopped first. Answers {\"done\": [ids], \"skipped\": [{\"id\", "
    "\"why\"}]}.";
constexpr std::string_view kStartQueueDescription = "Starts Zaro Download's main download queue.";

// The standard MCP tool hints; a hint left out is not sent.
constexpr std::string_view kListHints = R"({"openWorldHint":false,"readOnlyHint":true})";
constexpr std::string_view kAddHints = R"({"destructiveHint":false,"openWorldHint":true,"readOnlyHint":false})";
constexpr std::string_view kActionHints = R"({"destructiveHint":false,"idempotentHint":true,"readOnlyHint":false})";
constexpr std::string_view kRemoveHints = R"({"destructiveHint":true,"idempotentHint":true,"readOnlyHint":false})";

ToolOutcome text(std::string t) { return {std::move(t), false}; }
ToolOutcome error(std::string t) { return {std::move(t), true}; }
ToolOutcome outcome_of(std::expected<std::string, std::string> r) { return r ? text(std::move(*r)) : error(std::move(r.error())); }

// Arguments that do not read are the call's own error, worded for the assistant to correct them.
template <class Args>
std::expected<Args, ToolOutcome> arguments_or_error(std::string_view tool, std::expected<Args, std::string> read) {
  if (!read) return std::unexpected(error("Invalid arguments for " + std::string(tool) + ": " + read.error() + "."));
  return std::move(*read);
}

// A hand-off is taken only when the program answered "ok".
std::expected<void, std::string> handed_off(AppChannel& channel, const ipc::LaunchRequest& request) {
  // A failed send keeps its own wording. The check for "ok" is needed besides it, because a reply
  // such as "" arrives as a success and would otherwise be reported as a download added.
  auto reply = send_request(channel, request);
  if (!reply) return std::unexpected(std::move(reply.error()));
  if (*reply != "ok") {
    return std::unexpected("Zaro Download didn't take the request (it answered " + debug_text::quoted(*reply) + ").");
  }
  return {};
}

// The program's answer is passed on unchanged, so ids it lists as skipped do not by themselves
// make the call an error.
ToolOutcome act_on_ids(AppChannel& channel, std::string action, std::vector<std::uint64_t> ids) {
  if (ids.empty()) return error("No download ids given (list_downloads shows them).");
  return outcome_of(send_request(channel, action_request(std::move(action), std::move(ids))));
}

}  // namespace

std::expected<std::string, std::string> list_result(std::string_view reply, const ListArgs& args) {
  auto answer = read_list_answer(reply);
  if (!answer) return std::unexpected("unreadable answer: " + answer.error());

  // A view into kStatusNames, with the spelling used there: "  complete " becomes "Complete",
  // which lets rows be compared exactly. It stays unset for a blank status, which means no filter.
  std::optional<std::string_view> status;
  if (args.status) {
    const std::string_view wanted = white_space::trim(*args.status);
    if (!wanted.empty()) {
      const auto found = std::find_if(kStatusNames.begin(), kStatusNames.end(),
                                      [&](std::string_view name) { return ascii::iequals(name, wanted); });
      if (found == kStatusNames.end()) {
        std::string names;
        for (const auto name : kStatusNames) names += (names.empty() ? "" : ", ") + debug_text::quoted(name);
        return std::unexpected("Unknown status " + debug_text::quoted(wanted) + ": use one of [" + names + "].");
      }
      status = *found;
    }
  }
  // Lower-cased once, ahead of the loop. Blank text trims to "" and switches the search off.
  std::string search;
  if (args.search) search = utf8::to_lower(white_space::trim(*args.search));

  std::vector<DownloadInfo> kept;
  for (auto& row : answer->downloads) {
    if (status && row.status != *status) continue;
    if (!search.empty() && utf8::to_lower(row.file).find(search) == std::string::npos &&
        utf8::to_lower(row.url).find(search) == std::string::npos) {
      continue;
    }
    // The rows are moved out of answer, but answer->speed is untouched, so the speed written below
    // is the reply's own, whatever the filters.
    kept.push_back(std::move(row));
  }
  // A higher id counts as newer; rows with equal ids keep the reply's order.
  std::stable_sort(kept.begin(), kept.end(), [](const DownloadInfo& a, const DownloadInfo& b) { return a.id > b.id; });
  // Counted before the cut, so the assistant can tell that there is more: 150 matches under the
  // default limit give 100 rows and a matching of 150.
  const std::uint64_t matching = kept.size();
  const std::uint64_t limit = args.limit.value_or(kDefaultLimit);
  // The limit is narrowed to size_t only once it is known to be below the row count, so a huge
  // value can't wrap where size_t is smaller.
  if (kept.size() > limit) kept.resize(static_cast<std::size_t>(limit));
  return write_list_result(kept, matching, answer->speed);
}

std::expected<std::string, std::string> accepted_address(std::string_view url) {
  // The browser's extension hands addresses over by the same rule.
  auto handed = ipc::handed_address(url);
  if (!handed) return std::unexpected(debug_text::quoted(white_space::trim(url)) + " is " + handed.error() + ".");
  const std::string address = std::move(*handed);
  // Magnet links return before the parser because the check below lets through neither their
  // scheme nor an empty host. The prefix matches in any case, and the text goes back with its case
  // as given.
  if (address.size() >= 7 && ascii::iequals(std::string_view(address).substr(0, 7), "magnet:")) return address;
  if (const auto parsed = url::Url::parse(address)) {
    const std::string_view scheme = parsed->scheme();
    const bool known = scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "ftps";
    // A known scheme with an empty host falls through to the refusal. The address is returned as
    // handed over, not rebuilt from its parsed parts.
    if (known && !parsed->host().empty()) return address;
  }
  return std::unexpected(debug_text::quoted(address) +
                         " isn't an address Zaro Download downloads: it takes http, https, ftp and ftps addresses and "
                         "magnet links.");
}

// The names have to match those compared in call: a tool listed here without a branch there would
// be answered as unknown. The test pins the order too.
ToolServer::ToolServer(std::shared_ptr<AppChannel> channel)
    : channel_(std::move(channel)),
      tools_{{"list_downloads", kListDescription, list_args_schema(), kListHints},
             {"add_download", kAddDescription, add_args_schema(), kAddHints},
             {"pause_downloads", kPauseDescription, ids_args_schema(), kActionHints},
             {"resume_downloads", kResumeDescription, ids_args_schema(), kActionHints},
             {"remove_downloads", kRemoveDescription, remove_args_schema(), kRemoveHints},
             {"start_queue", kStartQueueDescription, no_args_schema(), kActionHints}} {}

std::expected<ToolOutcome, UnknownTool> ToolServer::call(std::string_view name, const json::Value& arguments) const {
  // Used without a check, so the server must be built with a channel that isn't null.
  AppChannel& channel = *channel_;
  if (name == "list_downloads") {
    auto args = arguments_or_error(name, read_list_args(arguments));
    if (!args) return std::move(args.error());
    // list_request takes none of the arguments; list_result applies them to the reply.
    auto reply = send_request(channel, list_request());
    if (!reply) return error(std::move(reply.error()));
    return outcome_of(list_result(*reply, *args));
  }
  if (name == "add_download") {
    auto args = arguments_or_error(name, read_add_args(arguments));
    if (!args) return std::move(args.error());
    auto address = accepted_address(args->url);
    if (!address) return error(std::move(address.error()));
    // Blank text counts as left out, but other text goes on untrimmed: " " becomes nothing and "
    // /d " stays as it is. The text is moved out, so args->folder and args->file_name are spent
    // after add_request.
    auto given = [](std::optional<std::string>& text) {
      return text && !white_space::is_blank(*text) ? std::move(text) : std::nullopt;
    };
    const auto request = add_request(*address, given(args->folder), given(args->file_name), args->later);
    if (auto taken = handed_off(channel, request); !taken) return error(std::move(taken.error()));
    // Comes before the magnet check, so a queued magnet link gets this answer.
    if (args->later) return text("Added " + *address + " to the main queue (not started). list_downloads shows it.");
    if (ascii::iequals(std::string_view(*address).substr(0, 7), "magnet:")) {
      return text("Added " + *address + ": list_downloads shows it once a peer sends its file list, or with the error "
                  "if none does in time.");
    }
    return text("Added " + *address + " and started it. list_downloads shows its progress.");
  }
  if (name == "pause_downloads" || name == "resume_downloads") {
    auto args = arguments_or_error(name, read_ids_args(arguments));
    if (!args) return std::move(args.error());
    return act_on_ids(channel, name == "pause_downloads" ? "pause" : "start", std::move(args->ids));
  }
  if (name == "remove_downloads") {
    auto args = arguments_or_error(name, read_remove_args(arguments));
    if (!args) return std::move(args.error());
    return act_on_ids(channel, args->delete_files ? "delete" : "remove", std::move(args->ids));
  }
  // The arguments aren't read, so surplus members can't fail the call.
  if (name == "start_queue") {
    if (auto taken = handed_off(channel, start_queue_request()); !taken) return error(std::move(taken.error()));
    return text("Started the main download queue.");
  }
  return std::unexpected(UnknownTool{"Unknown tool: " + std::string(name)});
}

}  // namespace mcp
