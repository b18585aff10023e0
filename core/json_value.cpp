#include "core/json_value.h"

#include <rapidjson/error/error.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <charconv>
#include <unordered_set>

namespace json {
namespace {

// A plain pointer stream. RapidJSON reads its own StringStream through a local copy and writes the
// position back late, so Tell() inside a handler would lag; a stream without that trait is read in
// place and Tell() is exact at every event.
class TextStream {
 public:
  using Ch = char;
  explicit TextStream(const char* text) : begin_(text), cur_(text) {}
  Ch Peek() const { return *cur_; }
  Ch Take() { return *cur_++; }
  std::size_t Tell() const { return static_cast<std::size_t>(cur_ - begin_); }
  Ch* PutBegin() { return nullptr; }
  void Put(Ch) {}
  void Flush() {}
  std::size_t PutEnd(Ch*) { return 0; }

 private:
  const char* begin_;
  const char* cur_;
};

// Offsets become positions by a binary search over the line starts.
class PositionMap {
 public:
  explicit PositionMap(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') line_starts_.push_back(i + 1);
    }
  }
  [[nodiscard]] Position at(std::size_t offset) const {
    auto it = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
    const std::size_t line = static_cast<std::size_t>(it - line_starts_.begin());
    return {line, offset - line_starts_[line - 1]};
  }

 private:
  std::vector<std::size_t> line_starts_{0};
};

struct Frame {
  bool is_object = false;
  bool dropped = false;  // read for a member that is not kept (ParseOptions::only_member)
  std::vector<Value> items{};
  std::vector<Member> members{};
  std::unordered_set<std::string> keys{};  // only for objects
  std::string pending_key{};
  Position pending_key_at{};
};

class Builder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Builder> {
 public:
  Builder(const TextStream& stream, const PositionMap& positions, std::size_t max_depth,
          const std::optional<std::string>& only_member)
      : stream_(stream), positions_(positions), max_depth_(max_depth), only_member_(only_member) {}

  // A value of a member that is not kept is not made at all (dropping()).
  bool Null() { return dropping() || add(Value::null(here())); }
  bool Bool(bool b) { return dropping() || add(Value::boolean(b, here())); }
  bool RawNumber(const char* s, rapidjson::SizeType n, bool) {
    return dropping() || add(Value::number(std::string(s, n), here()));
  }
  bool String(const char* s, rapidjson::SizeType n, bool) {
    return dropping() || add(Value::string(std::string(s, n), here()));
  }

  bool StartObject() { return open(true); }
  bool StartArray() { return open(false); }

  bool Key(const char* s, rapidjson::SizeType n, bool) {
    Frame& f = frames_.back();
    std::string key(s, n);
    if (!f.keys.insert(key).second) {
      failure_ = Error{duplicate_field(key), here()};
      return false;
    }
    f.pending_key = std::move(key);
    f.pending_key_at = here();
    return true;
  }

  bool EndObject(rapidjson::SizeType) {
    Frame f = std::move(frames_.back());
    frames_.pop_back();
    return dropping() || add(Value::object(std::move(f.members), here()));
  }
  bool EndArray(rapidjson::SizeType) {
    Frame f = std::move(frames_.back());
    frames_.pop_back();
    return dropping() || add(Value::array(std::move(f.items), here()));
  }

  std::optional<Error> failure_;
  Value root_;

 private:
  Position here() const { return positions_.at(stream_.Tell()); }

  bool open(bool is_object) {
    if (frames_.size() >= max_depth_) {
      failure_ = Error{"recursion limit exceeded", here()};
      return false;
    }
    const bool dropped = dropping();
    frames_.push_back(Frame{.is_object = is_object, .dropped = dropped});
    return true;
  }

  // Whether the value read next belongs to a member that is not kept.
  [[nodiscard]] bool dropping() const {
    if (frames_.empty()) return false;
    const Frame& f = frames_.back();
    if (f.dropped) return true;
    return only_member_ && frames_.size() == 1 && f.is_object && f.pending_key != *only_member_;
  }

  bool add(Value v) {
    if (frames_.empty()) {
      root_ = std::move(v);
    } else if (frames_.back().is_object) {
      Frame& f = frames_.back();
      f.members.push_back(Member{std::move(f.pending_key), f.pending_key_at, std::move(v)});
    } else {
      frames_.back().items.push_back(std::move(v));
    }
    return true;
  }

  const TextStream& stream_;
  const PositionMap& positions_;
  std::size_t max_depth_;
  const std::optional<std::string>& only_member_;
  std::vector<Frame> frames_;
};

std::string in_quotes(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// A number as the shortest decimal that reads back as the same double, without an exponent
// ("1e3" is 1000, "1.50" is 1.5); the text as written should it not read as a double.
std::string shortest_decimal(const std::string& text) {
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return text;
  char out[400];  // the longest fixed form of a double, the smallest subnormal, has 343 characters
  const auto [last, failed] = std::to_chars(out, out + sizeof out, value, std::chars_format::fixed);
  return failed == std::errc() ? std::string(out, last) : text;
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

std::expected<Value, Error> parse(std::string_view text, ParseOptions options) {
  // RapidJSON reads NUL-terminated input.
  std::string buffer(text);
  PositionMap positions(buffer);
  TextStream stream(buffer.c_str());
  Builder builder(stream, positions, options.max_depth, options.only_member);
  rapidjson::Reader reader;
  constexpr unsigned kFlags = rapidjson::kParseValidateEncodingFlag | rapidjson::kParseNumbersAsStringsFlag;
  rapidjson::ParseResult ok = reader.Parse<kFlags>(stream, builder);
  if (builder.failure_) return std::unexpected(*builder.failure_);
  if (!ok) {
    Syntax e = syntax_error(ok.Code(), ok.Offset(), buffer);
    return std::unexpected(Error{std::move(e.what), positions.at(e.end)});
  }
  // A NUL byte inside the text ends RapidJSON's input early: what follows the value is trailing data.
  if (const std::size_t read = std::char_traits<char>::length(buffer.c_str()); read != buffer.size()) {
    return std::unexpected(Error{"trailing characters", positions.at(read + 1)});
  }
  return std::move(builder.root_);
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
