#include "cli/automation_commands.h"

#include "core/utf8.h"
#include "core/white_space.h"
#include "ipc/channel_client.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

namespace cli {

namespace {

using Json = nlohmann::json;

std::optional<Json> parse_object(const std::string& line) {
  auto value = Json::parse(line, nullptr, false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  return value;
}

bool is_error_answer(const Json& answer) {
  const auto error = answer.find("error");
  if (error == answer.end() || !error->is_string()) return false;
  const auto code = answer.find("code");
  return code == answer.end() || code->is_string() || code->is_null();
}

bool is_array_member(const Json& answer, std::string_view key) {
  const auto member = answer.find(key);
  return member != answer.end() && member->is_array();
}

bool is_expected(const Json& answer, ExpectedAnswer expected) {
  switch (expected) {
    case ExpectedAnswer::list:
      return is_array_member(answer, "downloads") && is_array_member(answer, "queues");
    case ExpectedAnswer::action:
      return is_array_member(answer, "done") && is_array_member(answer, "skipped");
    case ExpectedAnswer::api: {
      const auto api = answer.find("api");
      return api != answer.end() && api->is_boolean();
    }
  }
  return false;
}

// The channel's own one-word answers, in words a user can act on.
std::optional<std::string> refusal_text(std::string_view line) {
  if (line == "timeout") return "ZARO Download did not answer in time (timeout)";
  if (line == "denied") return "ZARO Download refused the request: the token in ipc.json is not the running one's (denied)";
  if (line == "gone") return "ZARO Download is closing and took no more requests (gone)";
  if (line == "too-large") return "the request was too large for ZARO Download (too-large)";
  return std::nullopt;
}

std::string unexpected_answer(std::string_view why, const std::string& line) {
  return fmt::format("unexpected answer ({}): {}", why, line);
}

CommandError automation_failure(std::string message) { return CommandError{std::move(message), {}, false}; }

// The ids an action answer skipped that the user must hear about: unknown ones, and for remove and
// delete every one (the download stays in the list). Skips where the wanted state already holds
// (pausing a stopped download, starting a running one) are no failure.
std::optional<std::string> actions_not_done(const Json& answer, std::string_view action) {
  std::string out;
  for (const auto& entry : answer.at("skipped")) {
    const auto id = entry.find("id");
    const auto why = entry.find("why");
    if (id == entry.end() || !id->is_number_unsigned() || why == entry.end() || !why->is_string()) continue;
    const std::string reason = why->get<std::string>();
    const bool unknown = reason == "no such download";
    if (!unknown && action != "remove" && action != "delete") continue;
    if (!out.empty()) out += "; ";
    out += unknown ? fmt::format("no download has the id {}", id->get<std::uint64_t>())
                   : fmt::format("download {} was not {}: {}", id->get<std::uint64_t>(),
                                 action == "remove" ? "removed" : "deleted", reason);
  }
  if (out.empty()) return std::nullopt;
  return out;
}

std::expected<std::string, CommandError> ask_program(const ipc::LaunchRequest& request, const EnvelopeSender& send) {
  auto answer = send(request);
  if (!answer) return std::unexpected(automation_failure(fmt::format("ZARO Download isn't running ({})", answer.error())));
  return std::move(*answer);
}

CommandResult judge_answer(const std::string& line, const ipc::LaunchRequest& request, ExpectedAnswer expected,
                           Console& console) {
  if (auto refusal = refusal_text(line)) return std::unexpected(automation_failure(std::move(*refusal)));
  const auto answer = parse_object(line);
  if (!answer) return std::unexpected(automation_failure(unexpected_answer("not a JSON object", line)));
  if (is_error_answer(*answer)) {
    console.out(line + "\n");
    return std::unexpected(CommandError::reported_error());
  }
  if (!is_expected(*answer, expected)) return std::unexpected(automation_failure(unexpected_answer("not the answer asked for", line)));
  console.out(line + "\n");
  if (expected == ExpectedAnswer::action && request.action) {
    if (auto not_done = actions_not_done(*answer, *request.action)) return std::unexpected(automation_failure(*not_done));
  }
  return {};
}

// The shape of a list answer as RapidJSON's reader goes through it, without keeping its values:
// the members of the top object that the verdict reads (is_error_answer, is_expected).
struct ListShape : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, ListShape> {
  enum class Code { absent, text_or_null, other };
  int depth = 0;
  bool object = false;
  std::string key;
  bool downloads = false, queues = false, error_text = false;
  Code code = Code::absent;
  std::size_t kept = 0;

  explicit ListShape(std::size_t kept_bytes) : kept(kept_bytes) {}

  bool Default() {
    if (depth == 1) member(false, false, false);
    return true;
  }
  bool Null() {
    if (depth == 1) member(false, false, true);
    return true;
  }
  bool String(const char*, rapidjson::SizeType, bool) {
    if (depth == 1) member(false, true, true);
    return true;
  }
  bool StartObject() {
    if (depth == 0) object = true;
    if (depth == 1) member(false, false, false);
    ++depth;
    return true;
  }
  // `text` holds the key's first `kept` bytes (all of the keys looked for).
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    if (depth == 1) key.assign(text, std::min<std::size_t>(length, kept));
    return true;
  }
  bool EndObject(rapidjson::SizeType) {
    --depth;
    return true;
  }
  bool StartArray() {
    if (depth == 1) member(true, false, false);
    ++depth;
    return true;
  }
  bool EndArray(rapidjson::SizeType) {
    --depth;
    return true;
  }

 private:
  void member(bool array, bool text, bool text_or_null) {
    if (key == "downloads") downloads = array;
    if (key == "queues") queues = array;
    if (key == "error") error_text = text;
    if (key == "code") code = text_or_null ? Code::text_or_null : Code::other;
  }
};

// The UTF-8 of an answer that comes in pieces, checked a piece at a time (most of it eight ASCII
// bytes at once): a character cut between two pieces is checked whole once its end came.
class PiecesUtf8 {
 public:
  void add(std::string_view piece) {
    if (!valid_) return;
    if (!cut_.empty()) {
      const std::size_t wanted = sequence_bytes(cut_[0]) - cut_.size();
      const std::size_t now = std::min(wanted, piece.size());
      cut_.append(piece.substr(0, now));
      piece.remove_prefix(now);
      if (now < wanted) return;
      valid_ = utf8::valid(cut_);
      cut_.clear();
      if (!valid_) return;
    }
    const std::size_t whole = whole_characters(piece);
    valid_ = utf8::valid(piece.substr(0, whole));
    cut_.assign(piece.substr(whole));
  }
  // Whether everything added so far is valid UTF-8, ending with a whole character.
  bool valid() const { return valid_ && cut_.empty(); }

 private:
  // The bytes of the sequence that `lead` begins (1 for a byte no sequence begins with).
  static std::size_t sequence_bytes(char lead) {
    const auto byte = static_cast<unsigned char>(lead);
    if ((byte & 0xE0) == 0xC0) return 2;
    if ((byte & 0xF0) == 0xE0) return 3;
    if ((byte & 0xF8) == 0xF0) return 4;
    return 1;
  }
  // The length of `piece` without the start of a character that goes on in the next piece.
  static std::size_t whole_characters(std::string_view piece) {
    for (std::size_t back = 1; back <= std::min<std::size_t>(3, piece.size()); ++back) {
      const char byte = piece[piece.size() - back];
      if ((static_cast<unsigned char>(byte) & 0xC0) == 0x80) continue;
      return sequence_bytes(byte) > back ? piece.size() - back : piece.size();
    }
    return piece.size();
  }

  bool valid_ = true;
  std::string cut_;
};

// The pieces of an answer as a RapidJSON input stream; each piece goes to standard output as it is
// taken in, so the answer is never held whole, and its UTF-8 is checked apart. A piece is read
// where the answer stream holds it (until the next one is asked for), and the reader's calls for
// each byte stay small enough to be made inline: the next piece is fetched out of line. The reader
// goes through it in place: a text it reads is kept only as far as a key needs (the rest counted),
// not copied whole.
class PiecesStream {
 public:
  using Ch = char;
  // The longest text kept whole: the keys the verdict reads are shorter.
  static constexpr std::size_t kKept = 16;

  PiecesStream(std::string first, const AnswerPieces& next, Console& console)
      : first_(std::move(first)), piece_(first_), next_(next), console_(console) {
    console_.out(piece_);
    utf8_.add(piece_);
  }
  [[gnu::always_inline]] Ch Peek() {
    if (at_ < piece_.size()) [[likely]]
      return piece_[at_];
    return fill() ? piece_[at_] : '\0';
  }
  [[gnu::always_inline]] Ch Take() {
    if (at_ < piece_.size() || fill()) [[likely]]
      return piece_[at_++];
    return '\0';
  }
  std::size_t Tell() const { return before_ + at_; }
  // The text being read: its first kKept bytes, and its length.
  Ch* PutBegin() {
    put_ = 0;
    return kept_;
  }
  [[gnu::always_inline]] void Put(Ch c) {
    if (put_ < kKept) kept_[put_] = c;
    ++put_;
  }
  void Flush() {}
  std::size_t PutEnd(Ch*) { return put_; }
  // Takes the bytes of a text up to its next quote, backslash or control byte within this piece,
  // at once rather than a call each (the reader's hook for a run of plain bytes; their UTF-8 is
  // checked apart).
  void take_plain_run() {
    const char* const data = piece_.data();
    const std::size_t size = piece_.size();
    std::size_t at = at_;
    while (at < size) {
      const auto byte = static_cast<unsigned char>(data[at]);
      if (byte == '"' || byte == '\\' || byte < 0x20) break;
      ++at;
    }
    const std::size_t run = at - at_;
    if (put_ < kKept) std::memcpy(kept_ + put_, data + at_, std::min(run, kKept - put_));
    put_ += run;
    at_ = at;
  }

  // The read failure that ended the stream early, if any.
  const std::optional<std::string>& failure() const { return failure_; }
  // Whether the bytes taken in so far are valid UTF-8.
  bool valid_utf8() const { return utf8_.valid(); }

 private:
  // The next piece that holds a byte; false once the stream ended.
  [[gnu::noinline]] bool fill() {
    while (at_ >= piece_.size() && !ended_) {
      auto got = next_();
      if (!got) {
        failure_ = std::move(got.error());
        ended_ = true;
        break;
      }
      if (got->empty()) {
        ended_ = true;
        break;
      }
      before_ += piece_.size();
      piece_ = *got;
      at_ = 0;
      console_.out(piece_);
      utf8_.add(piece_);
    }
    return at_ < piece_.size();
  }

  std::string first_;
  std::string_view piece_;
  std::size_t at_ = 0, before_ = 0;
  bool ended_ = false;
  std::optional<std::string> failure_;
  PiecesUtf8 utf8_;
  char kept_[kKept];
  std::size_t put_ = 0;
  const AnswerPieces& next_;
  Console& console_;
};

}  // namespace
}  // namespace cli

// The reader's hook for a run of a text's plain bytes, given to the stream above: without it the
// reader takes each byte of each text on its own.
template <>
template <>
inline void rapidjson::Reader::ScanCopyUnescapedString(cli::PiecesStream& is, cli::PiecesStream&) {
  is.take_plain_run();
}

namespace cli {

CommandResult send_automation_request(const ipc::LaunchRequest& request, ExpectedAnswer expected, Console& console,
                                      const EnvelopeSender& send) {
  auto line = ask_program(request, send);
  if (!line) return std::unexpected(std::move(line.error()));
  return judge_answer(*line, request, expected, console);
}

std::expected<AnswerPieces, std::string> open_answer_pieces(const ipc::LaunchRequest& request) {
  auto stream = ipc::open_answer_stream(request);
  if (!stream) return std::unexpected(std::move(stream.error()));
  auto shared = std::make_shared<ipc::AnswerStream>(std::move(*stream));
  return AnswerPieces([shared] { return shared->next(); });
}

CommandResult stream_list_answer(const ipc::LaunchRequest& request, Console& console, const AnswerOpener& open,
                                 std::size_t held) {
  auto pieces = open(request);
  if (!pieces) return std::unexpected(automation_failure(fmt::format("ZARO Download isn't running ({})", pieces.error())));
  // An answer that ends within `held` bytes is judged whole, as every other command's.
  std::string head;
  for (;;) {
    auto got = (*pieces)();
    if (!got) return std::unexpected(automation_failure(fmt::format("ZARO Download isn't running ({})", got.error())));
    if (got->empty()) {
      if (!utf8::valid(head)) {
        return std::unexpected(automation_failure("ZARO Download isn't running (refused: stream did not contain valid UTF-8)"));
      }
      return judge_answer(std::string(white_space::trim_end(head)), request, ExpectedAnswer::list, console);
    }
    head.append(got->data(), got->size());
    if (head.size() > held) break;
  }
  // A longer one is passed on as it comes while the reader checks its shape; a fault found at its
  // end fails the command after the text went out.
  PiecesStream stream(std::move(head), *pieces, console);
  ListShape shape(PiecesStream::kKept);
  rapidjson::Reader reader;
  const auto parsed = reader.Parse<rapidjson::kParseInsituFlag>(stream, shape);
  if (stream.failure()) {
    console.out("\n");
    return std::unexpected(automation_failure(fmt::format("ZARO Download isn't running ({})", *stream.failure())));
  }
  console.out("\n");
  if (!stream.valid_utf8()) {
    return std::unexpected(automation_failure("ZARO Download isn't running (refused: stream did not contain valid UTF-8)"));
  }
  if (parsed.IsError()) {
    return std::unexpected(automation_failure(fmt::format("unexpected answer (not JSON: {} at byte {})",
                                                          rapidjson::GetParseError_En(parsed.Code()), parsed.Offset())));
  }
  if (!shape.object) return std::unexpected(automation_failure("unexpected answer (not a JSON object)"));
  if (shape.error_text && shape.code != ListShape::Code::other) return std::unexpected(CommandError::reported_error());
  if (!shape.downloads || !shape.queues) return std::unexpected(automation_failure("unexpected answer (not the answer asked for)"));
  return {};
}

std::pair<std::string, std::string> code_groups(const std::string& code) {
  if (code.size() < 4) return {};
  if (code.size() > 4 && (static_cast<unsigned char>(code[4]) & 0xC0) == 0x80) return {};
  return {code.substr(0, 4), code.substr(4)};
}

CommandResult show_pairing(bool json, Console& console, const EnvelopeSender& send) {
  ipc::LaunchRequest request;
  request.pair = true;
  auto line = ask_program(request, send);
  if (!line) return std::unexpected(std::move(line.error()));
  if (auto refusal = refusal_text(*line)) return std::unexpected(automation_failure(std::move(*refusal)));
  const auto answer = parse_object(*line);
  if (!answer) return std::unexpected(automation_failure(unexpected_answer("not a JSON object", *line)));
  if (is_error_answer(*answer)) {
    if (json) {
      console.out(*line + "\n");
    } else {
      console.err(answer->at("error").get<std::string>() + "\n");
    }
    return std::unexpected(CommandError::reported_error());
  }
  const auto code = answer->find("code");
  const auto minutes = answer->find("minutes");
  const auto urls = answer->find("urls");
  const auto qr = answer->find("qr");
  const bool readable = code != answer->end() && code->is_string() && minutes != answer->end() &&
                        minutes->is_number_unsigned() && minutes->get<std::uint64_t>() <= 0xFFFFFFFFu &&
                        urls != answer->end() && urls->is_array() && qr != answer->end() && qr->is_string();
  bool all_texts = readable;
  if (readable)
    for (const auto& entry : *urls) all_texts = all_texts && entry.is_string();
  if (!all_texts) return std::unexpected(automation_failure(unexpected_answer("not a pairing answer", *line)));
  if (json) {
    console.out(*line + "\n");
    return {};
  }
  std::string addresses;
  for (const auto& entry : *urls) {
    if (!addresses.empty()) addresses += "  or  ";
    addresses += entry.get<std::string>();
  }
  const auto [head, rest] = code_groups(code->get<std::string>());
  console.out(fmt::format("{}\nOpen {} on the phone (or scan the code above),\nthen enter the code {} {} (it works once, "
                          "for {} minutes).\n",
                          qr->get<std::string>(), addresses, head, rest, minutes->get<std::uint64_t>()));
  return {};
}

}  // namespace cli
