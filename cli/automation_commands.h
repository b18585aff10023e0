#pragma once
// The automation client: `status`, `pause`, `start`, `remove`, `delete`, `api` and `pair` send one
// request over the channel to the running program and print its answer. Only the answer the
// command expects is success; an error answer, a refusal of the channel ("timeout", "denied",
// "gone", "too-large") or an unreadable line fail the command (exit status 1).

#include "cli/command_result.h"
#include "cli/console.h"
#include "ipc/launch_request.h"

#include <expected>
#include <functional>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace cli {

// Sends one request and gives the answer line, or the failure worded "not running: …" /
// "refused: …". The real one is ipc::send_envelope_text; tests put a fake in its place.
using EnvelopeSender = std::function<std::expected<std::string, std::string>(const ipc::LaunchRequest&)>;

// The pieces of one answer line as they arrive (ipc::AnswerStream): empty at its end.
using AnswerPieces = std::function<std::expected<std::string_view, std::string>()>;
// Sends one request and gives its answer's pieces; the failure worded as EnvelopeSender's.
using AnswerOpener = std::function<std::expected<AnswerPieces, std::string>(const ipc::LaunchRequest&)>;

// The real AnswerOpener: ipc::open_answer_stream.
[[nodiscard]] std::expected<AnswerPieces, std::string> open_answer_pieces(const ipc::LaunchRequest& request);

// The record a command waits for.
enum class ExpectedAnswer { list, action, api };

// `status`, the four actions and `api`: the expected record or an error answer goes to standard
// output as it came; an error answer then fails the command without another word. An action that
// was not done on an id the program does not know, or (remove, delete) on one still running, fails
// the command with an error naming each such id.
[[nodiscard]] CommandResult send_automation_request(const ipc::LaunchRequest& request, ExpectedAnswer expected,
                                                    Console& console, const EnvelopeSender& send);

// `status`: as send_automation_request for a list, but an answer longer than `held` bytes (the whole
// list of a large instance) is written out as it arrives while RapidJSON's reader checks it,
// instead of being held and parsed whole; a fault found at its end then fails the command with the
// text already written.
[[nodiscard]] CommandResult stream_list_answer(const ipc::LaunchRequest& request, Console& console,
                                               const AnswerOpener& open, std::size_t held = 256 * 1024);

// `pair`: the QR drawing, the addresses and the code in two groups; with `json` the answer's own
// JSON line. An error answer goes to standard error (as {"error": …} on standard output with
// `json`) and fails the command.
[[nodiscard]] CommandResult show_pairing(bool json, Console& console, const EnvelopeSender& send);

// The code of a pairing answer as the two groups the user types: the first four bytes and the
// rest; both empty when the code is shorter than four bytes or would be cut inside a character.
[[nodiscard]] std::pair<std::string, std::string> code_groups(const std::string& code);

}  // namespace cli
