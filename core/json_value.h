#pragma once
// A strict JSON reader for the program's own files and messages: duplicate keys are errors, numbers
// keep their exact text (so the whole unsigned 64-bit range survives), nesting is bounded, and every
// value remembers the line and column where reading it ended, so that typed readers can point at
// the spot ("missing field `size` at line 3 column 1"). Writing is left to nlohmann-json.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace json {

struct Position {
  std::size_t line = 0;    // 1-based; 0 when unknown
  std::size_t column = 0;  // bytes of that line read so far
  bool operator==(const Position&) const = default;
};

struct Error {
  std::string message;
  Position position{};
  // "{message} at line {line} column {column}", or the message alone when no position is known.
  [[nodiscard]] std::string text() const;
};

struct Member;

class Value {
 public:
  enum class Kind { Null, Bool, Number, String, Array, Object };

  Value() = default;
  static Value null(Position at);
  static Value boolean(bool b, Position at);
  static Value number(std::string text, Position at);  // text as written, already valid JSON
  static Value string(std::string s, Position at);
  static Value array(std::vector<Value> items, Position at);
  static Value object(std::vector<Member> members, Position at);

  [[nodiscard]] Kind kind() const { return kind_; }
  [[nodiscard]] Position position() const { return position_; }  // where reading the value ended
  [[nodiscard]] bool is_null() const { return kind_ == Kind::Null; }

  [[nodiscard]] std::optional<bool> as_bool() const;
  // Integers written without fraction or exponent that fit the type; nullopt otherwise.
  [[nodiscard]] std::optional<std::uint64_t> as_u64() const;
  [[nodiscard]] std::optional<std::int64_t> as_i64() const;
  [[nodiscard]] std::optional<double> as_double() const;  // any number
  [[nodiscard]] const std::string* as_string() const;      // null unless a string
  [[nodiscard]] const std::string& number_text() const { return text_; }
  [[nodiscard]] const std::vector<Value>& items() const { return items_; }
  [[nodiscard]] const std::vector<Member>& members() const { return members_; }
  [[nodiscard]] const Value* find(std::string_view key) const;  // objects only

  // How an unexpected value is named in messages: `string "abc"`, `integer 5`, `map`...
  [[nodiscard]] std::string describe() const;

 private:
  Kind kind_ = Kind::Null;
  Position position_{};
  bool bool_ = false;
  std::string text_;  // string value or number text
  std::vector<Value> items_;
  std::vector<Member> members_;
};

struct Member {
  std::string key;
  Position key_position{};
  Value value;
};

struct ParseOptions {
  std::size_t max_depth = 128;  // objects and arrays nested deeper fail
  // Set: of a root object only this member is kept (the result holds it alone, or nothing); the
  // others are read and checked as strictly, but not built, so a large file is read quickly for
  // one part of it.
  std::optional<std::string> only_member;
};

// A scalar as the reader read it, handed on with no tree made for it (ElementReader::scalar).
struct Scalar {
  Value::Kind kind = Value::Kind::Null;  // Null, Bool, Number or String; Array for an empty array
  bool boolean = false;
  std::string_view text;  // a string's value, a number's text as written; valid during the call
};

// A place in the text whose line and column are counted only when asked for, during the call that
// hands it over: the reader counts the lines it passes only where a place is asked for.
class Place {
 public:
  using Count = Position (*)(void* counter, std::size_t offset);
  Place(Count count, void* counter, std::size_t offset) : count_(count), counter_(counter), offset_(offset) {}
  [[nodiscard]] Position position() const { return count_(counter_, offset_); }

 private:
  Count count_;
  void* counter_;
  std::size_t offset_;
};

// Takes the elements of a streamed array (parse_streaming) straight from the reader's events: an
// element that is an object member by member, as each is read, with no tree made for the object (a
// member whose value is an object or an array comes with that value's tree); an element of any other
// kind as its whole tree. Keys, positions and failures are those of the tree parse() would build;
// a text that fails stops the handing over where reading stopped.
class ElementReader {
 public:
  virtual ~ElementReader() = default;
  virtual void begin_object() = 0;
  // A member of the object begun last whose value is a scalar (or an empty array), offered before
  // any tree or position is made for it: true when taken as it is; false to have it come to
  // member() as its tree, with its key's and its own position. The text's lines are counted only
  // for what comes as a tree or is asked for.
  virtual bool scalar(std::string_view key, const Scalar& value) {
    (void)key;
    (void)value;
    return false;
  }
  // One member of the object begun last; `value` may be moved from.
  virtual void member(std::string_view key, Position key_at, Value&& value) = 0;
  // The object begun last ends; `at` is where its reading ended (the object's own position).
  virtual void end_object(const Place& at) = 0;
  virtual void element(Value&& tree) = 0;
};

// Parses one JSON text. Strings must be valid UTF-8; white space may surround the value; anything
// else after it fails. A key given twice in one object fails with duplicate_field's message.
std::expected<Value, Error> parse(std::string_view text, ParseOptions options = {});
// The same, but the elements of the array that is `member` of a root object go to `each` one at a
// time, as each is read, and are not kept (the result holds the member as an empty array): a long
// list is never held whole as a tree. Any other value of the member is kept as usual.
std::expected<Value, Error> parse_streaming(std::string_view text, std::string_view member,
                                            const std::function<void(Value&&)>& each, ParseOptions options = {});
// The same, the elements going to `elements` as their events are read.
std::expected<Value, Error> parse_streaming(std::string_view text, std::string_view member, ElementReader& elements,
                                            ParseOptions options = {});

// Messages of the typed readers built on Value, one wording for every file the program reads.
std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);
std::string invalid_type(const Value& got, std::string_view expected);
std::string invalid_value(const Value& got, std::string_view expected);
std::string unknown_variant(std::string_view got, std::span<const std::string_view> expected);

}  // namespace json
