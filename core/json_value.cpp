#include "core/json_value.h"

#include <rapidjson/error/error.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <unordered_set>
#include <utility>

#include "core/utf8.h"

namespace json {
namespace {

// A plain pointer stream. RapidJSON reads its own StringStream through a local copy and writes the
// position back late, so Tell() inside a handler would lag; a stream without that trait is read in
// place and Tell() is exact at every event. Past the end it reads NUL bytes, as RapidJSON expects of
// its input's end, so the text need not be copied to end in one.
class TextStream {
 public:
  using Ch = char;
  explicit TextStream(std::string_view text) : begin_(text.data()), cur_(text.data()), end_(text.data() + text.size()) {}
  Ch Peek() const { return cur_ < end_ ? *cur_ : '\0'; }
  Ch Take() { return cur_ < end_ ? *cur_++ : '\0'; }
  std::size_t Tell() const { return static_cast<std::size_t>(cur_ - begin_); }
  Ch* PutBegin() { return nullptr; }
  void Put(Ch) {}
  void Flush() {}
  std::size_t PutEnd(Ch*) { return 0; }

  // White space passed over in place, without peeking and taking each byte through the stream.
  void skip_white_space() {
    while (cur_ < end_ && (*cur_ == ' ' || *cur_ == '\n' || *cur_ == '\r' || *cur_ == '\t')) ++cur_;
  }

 private:
  const char* begin_;
  const char* cur_;
  const char* end_;
};

// Found by the reader through the stream's own namespace in place of its generic one (which
// peeks and takes each byte through the stream): a written list is mostly indentation.
[[maybe_unused]] void SkipWhitespace(TextStream& stream) { stream.skip_white_space(); }

// Where the text's byte `offset` lies: the newlines before it are counted.
Position position_at(std::string_view text, std::size_t offset) {
  const std::string_view before = text.substr(0, std::min(offset, text.size()));
  const std::size_t line_start = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
  return {static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')) + 1, offset - line_start};
}

// The newlines in [p, end), eight bytes at a time: places are asked for seldom, so one may lie
// far past the last.
std::size_t newlines(const char* p, const char* end) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  constexpr std::uint64_t kNewlines = 0x0A0A0A0A0A0A0A0AULL;
  std::size_t count = 0;
  for (; end - p >= 8; p += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, 8);
    const std::uint64_t x = word ^ kNewlines;  // a zero byte where a newline was
    // The high bit of each byte that is zero, with no carry between bytes, summed in the top byte.
    const std::uint64_t zero = ~(((x & kLow7) + kLow7) | x) & kHigh;
    count += static_cast<std::size_t>(((zero >> 7) * 0x0101010101010101ULL) >> 56);
  }
  for (; p < end; ++p) count += *p == '\n' ? 1 : 0;
  return count;
}

// Positions of the reader's events: each is asked at an offset no smaller than the last, so the
// newlines of the text are counted once, as reading passes them.
class PositionCursor {
 public:
  explicit PositionCursor(std::string_view text) : text_(text) {}
  [[nodiscard]] Position at(std::size_t offset) {
    const char* const begin = text_.data();
    const char* const end = begin + std::min(offset, text_.size());
    if (const char* p = begin + counted_; p < end) {
      if (const std::size_t passed = newlines(p, end); passed != 0) {
        line_ += passed;
        const void* last = ::memrchr(p, '\n', static_cast<std::size_t>(end - p));
        line_start_ = static_cast<std::size_t>(static_cast<const char*>(last) - begin) + 1;
      }
    }
    counted_ = std::max(counted_, static_cast<std::size_t>(end - begin));
    return {line_, offset - line_start_};
  }

 private:
  std::string_view text_;
  std::size_t counted_ = 0;
  std::size_t line_ = 1;
  std::size_t line_start_ = 0;
};

// Objects with up to this many keys find a repeated key by going through the keys read so far;
// larger ones keep a hash set of them.
constexpr std::size_t kKeysScanned = 32;
// Room made for an object's members at its first: records of a dozen fields grow once or twice.
constexpr std::size_t kMembersAtFirst = 8;

struct Frame {
  bool is_object = false;
  bool dropped = false;   // read for a member that is not kept (ParseOptions::only_member)
  bool streamed = false;  // the array whose elements are handed on one by one (parse_streaming)
  bool handed_out = false;  // an object element of that array: its members are handed on one by one
  std::vector<Value> items{};
  std::vector<Member> members{};
  std::vector<std::string> unkept_keys{};  // keys whose values are not kept (ParseOptions::only_member)
  std::unordered_set<std::string> keys{};  // every key, once the object has more than kKeysScanned
  std::string pending_key{};
  Position pending_key_at{};

  // Whether the object had the key already; a key first met is noted in the set, once there is one.
  bool repeats(std::string_view key) {
    if (keys.empty() && members.size() + unkept_keys.size() >= kKeysScanned) {
      for (const Member& m : members) keys.insert(m.key);
      for (const std::string& k : unkept_keys) keys.insert(k);
    }
    if (!keys.empty()) return !keys.emplace(key).second;
    const auto same = [key](const std::string& k) {
      return k.size() == key.size() && (key.empty() || (k.front() == key.front() && k.back() == key.back())) &&
             k == key;
    };
    for (const Member& m : members)
      if (same(m.key)) return true;
    for (const std::string& k : unkept_keys)
      if (same(k)) return true;
    return false;
  }
  // A key whose value is not kept (and so not found among the members later).
  void note_unkept(std::string_view key) {
    if (keys.empty()) unkept_keys.emplace_back(key);
  }
};

class Builder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Builder> {
 public:
  // `streamed`: the member whose array's elements go to `elements` (parse_streaming).
  Builder(const TextStream& stream, PositionCursor& positions, const ParseOptions& options,
          std::optional<std::string_view> streamed, ElementReader* elements)
      : stream_(stream), positions_(positions), options_(options), streamed_(streamed), elements_(elements) {}

  // A value of a member that is not kept is not made at all (dropping()), nor one that a streamed
  // element's reader takes as it is (handed()).
  bool Null() { return dropping() || handed({}) || add(Value::null(here())); }
  bool Bool(bool b) { return dropping() || handed({Value::Kind::Bool, b, {}}) || add(Value::boolean(b, here())); }
  bool RawNumber(const char* s, rapidjson::SizeType n, bool) {
    return dropping() || handed({Value::Kind::Number, false, {s, n}}) || add(Value::number(std::string(s, n), here()));
  }
  bool String(const char* s, rapidjson::SizeType n, bool) {
    return dropping() || handed({Value::Kind::String, false, {s, n}}) || add(Value::string(std::string(s, n), here()));
  }

  bool StartObject() { return open(true); }
  bool StartArray() { return open(false); }

  bool Key(const char* s, rapidjson::SizeType n, bool) {
    Frame& f = frames_.back();
    const std::string_view key(s, n);
    if (f.repeats(key)) {
      failure_ = Error{duplicate_field(key), here()};
      return false;
    }
    f.pending_key.assign(key);
    if (f.handed_out) {
      // Its place is counted only should the member come as a tree.
      element_key_offset_ = stream_.Tell();
      element_key_counted_ = false;
    } else {
      f.pending_key_at = here();
    }
    if (dropping() || f.handed_out) {
      f.note_unkept(key);
    } else if (f.members.empty()) {
      f.members.reserve(kMembersAtFirst);
    }
    return true;
  }

  bool EndObject(rapidjson::SizeType) {
    Frame f = std::move(frames_.back());
    frames_.pop_back();
    if (f.handed_out) {
      spare_keys_ = std::move(f.unkept_keys);
      element_key_counted_ = true;  // the element's keys are not asked for again
      elements_->end_object(Place(&Builder::count, &positions_, stream_.Tell()));
      return true;
    }
    return dropping() || add(Value::object(std::move(f.members), here()));
  }
  bool EndArray(rapidjson::SizeType) {
    Frame f = std::move(frames_.back());
    frames_.pop_back();
    if (dropping()) return true;
    if (f.items.empty() && handed({Value::Kind::Array, false, {}})) return true;
    return add(Value::array(std::move(f.items), here()));
  }

  std::optional<Error> failure_;
  Value root_;

 private:
  static Position count(void* positions, std::size_t offset) {
    return static_cast<PositionCursor*>(positions)->at(offset);
  }

  // Places are counted in the order of the text: a streamed element's key not counted yet comes first.
  Position here() {
    count_element_key();
    return positions_.at(stream_.Tell());
  }
  void count_element_key() {
    if (element_key_counted_) return;
    element_key_at_ = positions_.at(element_key_offset_);
    element_key_counted_ = true;
  }

  // Whether a scalar member of a streamed element was taken as it is by the element's reader.
  bool handed(const Scalar& value) {
    return !frames_.empty() && frames_.back().handed_out && elements_->scalar(frames_.back().pending_key, value);
  }

  bool open(bool is_object) {
    if (frames_.size() >= options_.max_depth) {
      failure_ = Error{"recursion limit exceeded", here()};
      return false;
    }
    const bool dropped = dropping();
    const bool streamed = !dropped && !is_object && frames_.size() == 1 && frames_.back().is_object &&
                          streamed_ && frames_.back().pending_key == *streamed_;
    const bool handed_out = !dropped && is_object && !frames_.empty() && frames_.back().streamed;
    frames_.push_back(Frame{.is_object = is_object, .dropped = dropped, .streamed = streamed, .handed_out = handed_out});
    if (handed_out) {
      // One element's keys after another's in the same room.
      frames_.back().unkept_keys = std::move(spare_keys_);
      frames_.back().unkept_keys.clear();
      elements_->begin_object();
    }
    return true;
  }

  // Whether the value read next belongs to a member that is not kept.
  [[nodiscard]] bool dropping() const {
    if (frames_.empty()) return false;
    const Frame& f = frames_.back();
    if (f.dropped) return true;
    return options_.only_member && frames_.size() == 1 && f.is_object && f.pending_key != *options_.only_member;
  }

  bool add(Value v) {
    if (frames_.empty()) {
      root_ = std::move(v);
    } else if (frames_.back().is_object) {
      Frame& f = frames_.back();
      if (f.handed_out) {
        count_element_key();
        elements_->member(f.pending_key, element_key_at_, std::move(v));
      } else {
        f.members.push_back(Member{std::move(f.pending_key), f.pending_key_at, std::move(v)});
      }
    } else if (frames_.back().streamed) {
      elements_->element(std::move(v));
    } else {
      frames_.back().items.push_back(std::move(v));
    }
    return true;
  }

  const TextStream& stream_;
  PositionCursor& positions_;
  const ParseOptions& options_;
  std::optional<std::string_view> streamed_;
  ElementReader* elements_;
  std::vector<Frame> frames_;
  std::vector<std::string> spare_keys_;
  // The key read last in a streamed element, and its place once counted.
  std::size_t element_key_offset_ = 0;
  bool element_key_counted_ = true;
  Position element_key_at_{};
};

std::string in_quotes(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// A number as the shortest decimal that reads back as the same double ("1.50" is 1.5), written
// without an exponent where that is no longer ("1e3" is 1000, "2.5E-3" is 0.0025) and else with
// a plain one ("1e23", "1e-7"); the text as written should it not read as a double.
std::string shortest_decimal(const std::string& text) {
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return text;
  char out[32];  // the shortest form of any double is at most 24 characters
  const auto [last, failed] = std::to_chars(out, out + sizeof out, value);
  if (failed != std::errc()) return text;
  std::string shortest(out, last);
  // to_chars writes the exponent as "e+23" or "e-07".
  if (const std::size_t e = shortest.find('e'); e != std::string::npos) {
    std::size_t digits = e + 1;
    if (shortest[digits] == '+') shortest.erase(digits, 1);
    else if (shortest[digits] == '-') ++digits;
    while (digits + 1 < shortest.size() && shortest[digits] == '0') shortest.erase(digits, 1);
  }
  return shortest;
}

bool is_plain_integer(std::string_view text) {
  return text.find_first_of(".eE") == std::string_view::npos;
}

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// What a syntax error says, and the byte it points at: the offending byte is counted in the column
// (the first byte of a line is column 1); at the end of the text the column is the bytes read on the
// last line. Callers answer these fixed wordings to the extension and to MCP clients.
struct Syntax {
  std::string what;
  std::size_t end = 0;  // offset just past the byte the message points at
};

Syntax syntax_error(rapidjson::ParseErrorCode code, std::size_t offset, std::string_view text) {
  const std::size_t size = text.size();
  // RapidJSON stops at a NUL byte as at the end of the text; a NUL inside the text is a byte like any other.
  const bool at_end = offset >= size;
  const auto at = [&](std::string what) { return Syntax{std::move(what), at_end ? size : offset + 1}; };
  const auto eof = [&](const char* what) { return Syntax{what, size}; };
  const char c = at_end ? '\0' : text[offset];
  const auto previous_sign = [&] {
    std::size_t i = offset;
    while (i > 0 && (text[i - 1] == ' ' || text[i - 1] == '\t' || text[i - 1] == '\n' || text[i - 1] == '\r')) --i;
    return i > 0 ? text[i - 1] : '\0';
  };
  switch (code) {
    case rapidjson::kParseErrorDocumentEmpty: return at_end ? eof("EOF while parsing a value") : at("expected value");
    case rapidjson::kParseErrorDocumentRootNotSingular: return at("trailing characters");
    case rapidjson::kParseErrorValueInvalid:
      if (at_end) return eof("EOF while parsing a value");
      if (c == ']' && previous_sign() == ',') return at("trailing comma");
      // `nul`, `tru`, `fals`: the start of a literal that is not one
      if (offset > 0 && is_letter(text[offset - 1])) return at("expected ident");
      if (offset > 0 && text[offset - 1] == '-') return at("invalid number");
      return at("expected value");
    case rapidjson::kParseErrorObjectMissName:
      if (at_end) return eof("EOF while parsing an object");
      return at(c == '}' ? "trailing comma" : "key must be a string");
    case rapidjson::kParseErrorObjectMissColon: return at_end ? eof("EOF while parsing an object") : at("expected `:`");
    case rapidjson::kParseErrorObjectMissCommaOrCurlyBracket:
      return at_end ? eof("EOF while parsing an object") : at("expected `,` or `}`");
    case rapidjson::kParseErrorArrayMissCommaOrSquareBracket:
      return at_end ? eof("EOF while parsing a list") : at("expected `,` or `]`");
    case rapidjson::kParseErrorStringUnicodeEscapeInvalidHex: {
      // The offset is the backslash of `\uXXXX`: point at the first byte that is not a hex digit.
      std::size_t i = offset + 2;
      while (i < size && i < offset + 6 && is_hex_digit(text[i])) ++i;
      if (i >= size) return eof("EOF while parsing a string");
      return {"invalid escape", i + 1};
    }
    case rapidjson::kParseErrorStringUnicodeSurrogateInvalid:
      return {"invalid unicode code point", std::min(offset + 6, size)};
    case rapidjson::kParseErrorStringEscapeInvalid:
      // Either a control byte written as it is, or a backslash followed by a letter that is no escape.
      if (c != '\\') return at("control character (\\u0000-\\u001F) found while parsing a string");
      if (offset + 1 >= size) return eof("EOF while parsing a string");
      return {"invalid escape", offset + 2};
    case rapidjson::kParseErrorStringMissQuotationMark:
      return at_end ? eof("EOF while parsing a string") : at("control character (\\u0000-\\u001F) found while parsing a string");
    case rapidjson::kParseErrorStringInvalidEncoding: return at("invalid unicode code point");
    case rapidjson::kParseErrorNumberTooBig: return at("number out of range");
    case rapidjson::kParseErrorNumberMissFraction:
    case rapidjson::kParseErrorNumberMissExponent:
      return at_end ? eof("EOF while parsing a value") : at("invalid number");
    default: return at("expected value");
  }
}

}  // namespace

std::string Error::text() const {
  if (position.line == 0) return message;
  return message + " at line " + std::to_string(position.line) + " column " + std::to_string(position.column);
}

Value Value::null(Position at) {
  Value v;
  v.position_ = at;
  return v;
}

Value Value::boolean(bool b, Position at) {
  Value v;
  v.kind_ = Kind::Bool;
  v.bool_ = b;
  v.position_ = at;
  return v;
}

Value Value::number(std::string text, Position at) {
  Value v;
  v.kind_ = Kind::Number;
  v.text_ = std::move(text);
  v.position_ = at;
  return v;
}

Value Value::string(std::string s, Position at) {
  Value v;
  v.kind_ = Kind::String;
  v.text_ = std::move(s);
  v.position_ = at;
  return v;
}

Value Value::array(std::vector<Value> items, Position at) {
  Value v;
  v.kind_ = Kind::Array;
  v.items_ = std::move(items);
  v.position_ = at;
  return v;
}

Value Value::object(std::vector<Member> members, Position at) {
  Value v;
  v.kind_ = Kind::Object;
  v.members_ = std::move(members);
  v.position_ = at;
  return v;
}

std::optional<bool> Value::as_bool() const {
  if (kind_ != Kind::Bool) return std::nullopt;
  return bool_;
}

std::optional<std::uint64_t> Value::as_u64() const {
  if (kind_ != Kind::Number || !is_plain_integer(text_) || text_.starts_with('-')) return std::nullopt;
  std::uint64_t out = 0;
  auto [end, ec] = std::from_chars(text_.data(), text_.data() + text_.size(), out);
  if (ec != std::errc() || end != text_.data() + text_.size()) return std::nullopt;
  return out;
}

std::optional<std::int64_t> Value::as_i64() const {
  if (kind_ != Kind::Number || !is_plain_integer(text_)) return std::nullopt;
  std::int64_t out = 0;
  auto [end, ec] = std::from_chars(text_.data(), text_.data() + text_.size(), out);
  if (ec != std::errc() || end != text_.data() + text_.size()) return std::nullopt;
  return out;
}

std::optional<double> Value::as_double() const {
  if (kind_ != Kind::Number) return std::nullopt;
  double out = 0;
  auto [end, ec] = std::from_chars(text_.data(), text_.data() + text_.size(), out);
  if (ec == std::errc::result_out_of_range) return std::nullopt;
  if (ec != std::errc()) return std::nullopt;
  return out;
}

const std::string* Value::as_string() const { return kind_ == Kind::String ? &text_ : nullptr; }

const Value* Value::find(std::string_view key) const {
  for (const auto& m : members_) {
    if (m.key == key) return &m.value;
  }
  return nullptr;
}

std::string Value::describe() const {
  switch (kind_) {
    case Kind::Null: return "null";
    case Kind::Bool: return std::string("boolean `") + (bool_ ? "true" : "false") + "`";
    case Kind::Number:
      if (is_plain_integer(text_)) return "integer `" + text_ + "`";
      return "floating point `" + shortest_decimal(text_) + "`";
    case Kind::String: return "string " + in_quotes(text_);
    case Kind::Array: return "sequence";
    case Kind::Object: return "map";
  }
  return "value";
}

namespace {

// The elements as whole trees, for the callers that take them so.
class WholeElements final : public ElementReader {
 public:
  explicit WholeElements(const std::function<void(Value&&)>& each) : each_(each) {}
  void begin_object() override { members_.clear(); }
  void member(std::string_view key, Position key_at, Value&& value) override {
    if (members_.empty()) members_.reserve(kMembersAtFirst);
    members_.push_back(Member{std::string(key), key_at, std::move(value)});
  }
  void end_object(const Place& at) override { each_(Value::object(std::exchange(members_, {}), at.position())); }
  void element(Value&& tree) override { each_(std::move(tree)); }

 private:
  const std::function<void(Value&&)>& each_;
  std::vector<Member> members_;
};

std::expected<Value, Error> parse_with(std::string_view text, const ParseOptions& options,
                                       std::optional<std::string_view> streamed, ElementReader* elements) {
  PositionCursor positions(text);
  TextStream stream(text);
  Builder builder(stream, positions, options, streamed, elements);
  rapidjson::Reader reader;
  // The reader's own check of the encoding goes byte by byte through every string; a text found
  // valid beforehand (eight ASCII bytes at a time) is read without it. Only a text with a bad byte
  // is read with it, so that the error and its place are the same either way.
  constexpr unsigned kFlags = rapidjson::kParseNumbersAsStringsFlag;
  const rapidjson::ParseResult ok =
      utf8::valid(text) ? reader.Parse<kFlags>(stream, builder)
                        : reader.Parse<kFlags | rapidjson::kParseValidateEncodingFlag>(stream, builder);
  if (builder.failure_) return std::unexpected(*builder.failure_);
  if (!ok) {
    Syntax e = syntax_error(ok.Code(), ok.Offset(), text);
    return std::unexpected(Error{std::move(e.what), position_at(text, e.end)});
  }
  // A NUL byte inside the text ends RapidJSON's input early: what follows the value is trailing data.
  if (const std::size_t read = std::min(text.find('\0'), text.size()); read != text.size()) {
    return std::unexpected(Error{"trailing characters", position_at(text, read + 1)});
  }
  return std::move(builder.root_);
}

}  // namespace

std::expected<Value, Error> parse(std::string_view text, ParseOptions options) {
  return parse_with(text, options, std::nullopt, nullptr);
}

std::expected<Value, Error> parse_streaming(std::string_view text, std::string_view member,
                                            const std::function<void(Value&&)>& each, ParseOptions options) {
  WholeElements elements(each);
  return parse_with(text, options, member, &elements);
}

std::expected<Value, Error> parse_streaming(std::string_view text, std::string_view member, ElementReader& elements,
                                            ParseOptions options) {
  return parse_with(text, options, member, &elements);
}

std::string missing_field(std::string_view key) { return "missing field `" + std::string(key) + "`"; }

std::string duplicate_field(std::string_view key) { return "duplicate field `" + std::string(key) + "`"; }

std::string invalid_type(const Value& got, std::string_view expected) {
  return "invalid type: " + got.describe() + ", expected " + std::string(expected);
}

std::string invalid_value(const Value& got, std::string_view expected) {
  return "invalid value: " + got.describe() + ", expected " + std::string(expected);
}

std::string unknown_variant(std::string_view got, std::span<const std::string_view> expected) {
  std::string out = "unknown variant `" + std::string(got) + "`, expected ";
  if (expected.empty()) return out + "nothing";
  out += expected.size() == 1 ? "" : "one of ";
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (i) out += ", ";
    out += "`" + std::string(expected[i]) + "`";
  }
  return out;
}

}  // namespace json
