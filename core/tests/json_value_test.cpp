#include "core/json_value.h"
#include "testing/text_case.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Whether a member's value is one an element reader is offered as it is (ElementReader::scalar).
bool offered(const json::Value& v) {
  return v.kind() != json::Value::Kind::Object && (v.kind() != json::Value::Kind::Array || v.items().empty());
}

// What an element reader is handed, written down event by event. With `taken`, the members whose
// value is offered as it is and whose key is not `left` are taken so, without their places.
class EventLog final : public json::ElementReader {
 public:
  EventLog() = default;
  EventLog(bool taken, std::string left) : taken_(taken), left_(std::move(left)) {}
  void begin_object() override { events.push_back("{"); }
  bool scalar(std::string_view key, const json::Scalar& v) override {
    if (!taken_ || key == left_) return false;
    json::Value tree;
    switch (v.kind) {
      case json::Value::Kind::Bool: tree = json::Value::boolean(v.boolean, {}); break;
      case json::Value::Kind::Number: tree = json::Value::number(std::string(v.text), {}); break;
      case json::Value::Kind::String: tree = json::Value::string(std::string(v.text), {}); break;
      case json::Value::Kind::Array: tree = json::Value::array({}, {}); break;
      default: break;
    }
    events.push_back(std::string(key) + "=" + tree.describe());
    return true;
  }
  void member(std::string_view key, json::Position key_at, json::Value&& value) override {
    events.push_back(std::string(key) + "@" + at(key_at) + "=" + value.describe() + "@" + at(value.position()));
  }
  void end_object(const json::Place& at_end) override { events.push_back("}@" + at(at_end.position())); }
  void element(json::Value&& tree) override { events.push_back(tree.describe() + "@" + at(tree.position())); }

  static std::string at(json::Position p) { return std::to_string(p.line) + ":" + std::to_string(p.column); }
  std::vector<std::string> events;

 private:
  bool taken_ = false;
  std::string left_;
};

// The same events, made from the whole tree's elements (with `taken` and `left` as EventLog's).
std::vector<std::string> events_of(const json::Value& array, bool taken = false, std::string_view left = {}) {
  std::vector<std::string> events;
  for (const json::Value& e : array.items()) {
    if (e.kind() != json::Value::Kind::Object) {
      events.push_back(e.describe() + "@" + EventLog::at(e.position()));
      continue;
    }
    events.push_back("{");
    for (const json::Member& m : e.members()) {
      if (taken && m.key != left && offered(m.value)) {
        events.push_back(m.key + "=" + m.value.describe());
        continue;
      }
      events.push_back(m.key + "@" + EventLog::at(m.key_position) + "=" + m.value.describe() + "@" +
                       EventLog::at(m.value.position()));
    }
    events.push_back("}@" + EventLog::at(e.position()));
  }
  return events;
}

// An object of 40 keys k0..k39 followed by `repeated` again (more keys than are compared one by one).
std::string many_keys_then(std::string_view repeated) {
  std::string text = "{";
  for (int i = 0; i < 40; ++i) text += "\"k" + std::to_string(i) + "\": 0, ";
  return text + "\"" + std::string(repeated) + "\": 1}";
}

TEST(JsonParse, ErrorsNameTheProblemAndWhereReadingStopped) {
  // The column counts the offending byte; at the end of the text it is the bytes read on that line.
  const fixture::TextCase<> cases[] = {
      {"duplicate key", "{\n  \"a\": 1,\n  \"a\": 2\n}", "duplicate field `a` at line 3 column 5"},
      {"duplicate in nested object", R"({"x": {"k": 1, "k": 1}})", "duplicate field `k` at line 1 column 18"},
      {"empty text", "", "EOF while parsing a value at line 1 column 0"},
      {"only white space", " \n  ", "EOF while parsing a value at line 2 column 2"},
      {"not a value", "x", "expected value at line 1 column 1"},
      {"trailing data", "{} {}", "trailing characters at line 1 column 4"},
      {"NUL after the value", std::string("{}\0{}", 5), "trailing characters at line 1 column 3"},
      {"trailing comma in a list", "[1,]", "trailing comma at line 1 column 4"},
      {"trailing comma in an object", "{\n  \"a\": 1,\n}", "trailing comma at line 3 column 1"},
      {"comma then brace in a list", R"({"future": [1, }})", "expected value at line 1 column 16"},
      {"broken literal", "{\"a\": nope}", "expected ident at line 1 column 8"},
      {"list cut short", "[1", "EOF while parsing a list at line 1 column 2"},
      {"object cut short", "{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"missing colon", "{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"missing comma in a list", "[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"missing comma in an object", "{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"key not a string", "{1:2}", "key must be a string at line 1 column 2"},
      {"string cut short", "\"abc", "EOF while parsing a string at line 1 column 4"},
      {"bad escape", "\"a\\qb\"", "invalid escape at line 1 column 4"},
      {"bad hex escape", "\"\\u12x4\"", "invalid escape at line 1 column 6"},
      {"control byte in a string", "\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"invalid UTF-8", "\"\xff\"", "invalid unicode code point at line 1 column 2"},
      {"fraction cut short", "1.", "EOF while parsing a value at line 1 column 2"},
      {"fraction not a digit", "1.x", "invalid number at line 1 column 3"},
      {"too deep", std::string(129, '[') + std::string(129, ']'), "recursion limit exceeded at line 1 column 129"},
      {"duplicate among many keys", many_keys_then("k7"), "duplicate field `k7` at line 1 column 395"},
      {"duplicate in a streamed element", R"({"items": [{"a": 1}, {"b": 1, "b": 2}]})", "duplicate field `b` at line 1 column 33"},
      {"duplicate in the next streamed element", R"({"items": [{"b": 1}, {"a": 1, "b": 2, "a": 3}]})",
       "duplicate field `a` at line 1 column 41"},
      {"duplicate deep in a streamed element", R"({"items": [{"a": {"b": [{"c": 1, "c": 2}]}}]})",
       "duplicate field `c` at line 1 column 36"},
      {"duplicate among many keys of a streamed element", R"({"items": [)" + many_keys_then("k39") + "]}",
       "duplicate field `k39` at line 1 column 407"},
      {"too deep in a streamed element", R"({"items": [{"a": )" + std::string(126, '[') + std::string(126, ']') + "}]}",
       "recursion limit exceeded at line 1 column 143"},
  };
  // Members that are not kept (only_member) are checked as strictly: the same failures.
  json::ParseOptions keep_one;
  keep_one.only_member = "kept";
  // Nor does handing the elements of a member on one by one change any.
  const std::function<void(json::Value&&)> ignore = [](json::Value&&) {};
  for (const auto& options : {json::ParseOptions{}, keep_one}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (options.only_member ? ", one member kept" : ""));
      auto r = json::parse(c.text, options);
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error().text(), c.want);
      auto streamed = json::parse_streaming(c.text, "items", ignore, options);
      ASSERT_FALSE(streamed.has_value());
      EXPECT_EQ(streamed.error().text(), c.want) << "streamed";
      EventLog log;
      auto by_member = json::parse_streaming(c.text, "items", log, options);
      ASSERT_FALSE(by_member.has_value());
      EXPECT_EQ(by_member.error().text(), c.want) << "streamed member by member";
    }
  }
  EXPECT_TRUE(json::parse(many_keys_then("k40")).has_value()) << "40 different keys";
  EXPECT_TRUE(json::parse(std::string(128, '[') + std::string(128, ']')).has_value()) << "128 levels are fine";
  EXPECT_TRUE(json::parse(" \t\r\n{}\n ").has_value()) << "white space around the value";
}

TEST(JsonParse, OnlyTheKeptMemberOfTheRootIsBuilt) {
  json::ParseOptions options;
  options.only_member = "settings";
  const std::string text = R"({"downloads": [{"a": 1}, {"settings": 2}], "settings": {"on": true}, "x": {}})";
  const auto r = json::parse(text, options);
  ASSERT_TRUE(r.has_value()) << r.error().text();
  ASSERT_EQ(r->members().size(), 1u);
  EXPECT_EQ(r->members()[0].key, "settings");
  const json::Value* on = r->find("settings")->find("on");
  ASSERT_NE(on, nullptr);
  EXPECT_EQ(on->as_bool(), true);
  // Without the member, an object with nothing in it; any other root is built whole.
  EXPECT_TRUE(json::parse(R"({"downloads": []})", options)->members().empty());
  EXPECT_EQ(json::parse("[1, 2]", options)->items().size(), 2u);
}

TEST(JsonParse, StreamedElementsComeOneByOneInOrderWithTheirPositions) {
  const std::string text = "{\n  \"version\": 3,\n  \"items\": [\n    {\"a\": [1]},\n    \"two\"\n  ],\n  \"rest\": {\"items\": [5]}\n}";
  std::vector<json::Value> seen;
  const std::function<void(json::Value&&)> keep = [&](json::Value&& v) { seen.push_back(std::move(v)); };
  const auto r = json::parse_streaming(text, "items", keep);
  ASSERT_TRUE(r.has_value()) << r.error().text();
  ASSERT_EQ(seen.size(), 2u) << "only the root's member is handed on, not one deeper down";
  EXPECT_EQ(seen[0].find("a")->items()[0].as_u64(), 1u);
  EXPECT_EQ(*seen[1].as_string(), "two");
  // The same positions as in the whole tree.
  const auto whole = json::parse(text);
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(seen[0].position(), whole->find("items")->items()[0].position());
  EXPECT_EQ(seen[1].position(), whole->find("items")->items()[1].position());
  EXPECT_EQ(seen[0].find("a")->position(), whole->find("items")->items()[0].find("a")->position());
  // The member stays, empty; everything else is built as by parse.
  ASSERT_NE(r->find("items"), nullptr);
  EXPECT_EQ(r->find("items")->kind(), json::Value::Kind::Array);
  EXPECT_TRUE(r->find("items")->items().empty());
  EXPECT_EQ(r->find("items")->position(), whole->find("items")->position());
  EXPECT_EQ(r->find("rest")->find("items")->items().size(), 1u);
  EXPECT_EQ(r->find("version")->as_u64(), 3u);

  // A member that is not an array, and a root that is not an object, are built whole.
  seen.clear();
  EXPECT_EQ(*json::parse_streaming(R"({"items": "x"})", "items", keep)->find("items")->as_string(), "x");
  EXPECT_EQ(json::parse_streaming(R"([{"items": [1]}, 2])", "items", keep)->items().size(), 2u);
  EXPECT_TRUE(seen.empty());
}

// Handed over member by member, an element's members come with the keys, values and positions of
// the whole tree, in order; elements that are no objects come whole.
TEST(JsonParse, StreamedElementsComeMemberByMemberAsInTheTree) {
  const std::string text =
      "{\n  \"items\": [\n    {\"a\": 1, \"b\": \"caf\\u00e9\",\n     \"c\": {\"d\": [true, null]}, \"e\": []},\n"
      "    {},\n    [1, {\"x\": 2}],\n    \"two\",\n    18446744073709551616,\n    {\"a\": 1.5e3}\n  ],\n  \"rest\": 1\n}";
  EventLog log;
  const auto r = json::parse_streaming(text, "items", log);
  ASSERT_TRUE(r.has_value()) << r.error().text();
  const auto whole = json::parse(text);
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(log.events, events_of(*whole->find("items")));
  EXPECT_EQ(log.events.size(), 14u);
  EXPECT_EQ(log.events[2], "b@3:16=string \"caf\u00e9\"@3:29");
  EXPECT_EQ(r->find("rest")->as_u64(), 1u);
  EXPECT_TRUE(r->find("items")->items().empty());
  // Scalars taken as they are leave the places of everything else as they were, whichever member
  // comes as a tree among them, and the elements' ends and what follows them too.
  for (const char* left : {"", "a", "b", "c", "e"}) {
    SCOPED_TRACE(left);
    EventLog taking(true, left);
    const auto read = json::parse_streaming(text, "items", taking);
    ASSERT_TRUE(read.has_value()) << read.error().text();
    EXPECT_EQ(taking.events, events_of(*whole->find("items"), true, left));
    EXPECT_EQ(read->find("rest")->position(), whole->find("rest")->position());
  }
  // Lines counted only at a failure far into the text, past lines of every length and CR LF ends.
  std::string long_text = "{\"items\": [";
  for (int i = 0; i < 500; ++i) {
    long_text += (i ? ",\r\n" : "\n") + std::string(static_cast<std::size_t>(i % 23), ' ') + "{\"a\": " + std::to_string(i) +
                 (i % 7 == 0 ? ",\n\n \"b\":\n\"x\"}" : "}");
  }
  for (const std::string& tail : {std::string("\n], \"rest\": 1,\n  \"rest\": 2}"), std::string("\n  ,]}"),
                                  std::string("\n], {\"no\": 1}}")}) {
    SCOPED_TRACE(tail);
    EventLog all(true, "");
    const auto far = json::parse_streaming(long_text + tail, "items", all);
    const auto tree = json::parse(long_text + tail);
    ASSERT_FALSE(far.has_value());
    ASSERT_FALSE(tree.has_value());
    EXPECT_EQ(far.error().text(), tree.error().text());
  }
  // A repeated key is named at its place though the first was taken without one.
  EventLog taking(true, "");
  const auto repeated = json::parse_streaming("{\"items\": [{\"a\": 1,\n \"a\": 2}]}", "items", taking);
  ASSERT_FALSE(repeated.has_value());
  EXPECT_EQ(repeated.error().text(), "duplicate field `a` at line 2 column 4");
}

TEST(JsonParse, NumbersKeepTheirExactValue) {
  struct Case {
    const char* text;
    std::optional<std::uint64_t> u64;
    std::optional<std::int64_t> i64;
    std::optional<double> dbl;
  };
  const Case cases[] = {
      {"0", 0, 0, 0.0},
      {"18446744073709551615", 18446744073709551615ull, std::nullopt, 18446744073709551615.0},
      {"18446744073709551616", std::nullopt, std::nullopt, 18446744073709551616.0},
      {"-1", std::nullopt, -1, -1.0},
      {"1.0", std::nullopt, std::nullopt, 1.0},
      {"1e3", std::nullopt, std::nullopt, 1000.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto v = json::parse(c.text);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->as_u64(), c.u64);
    EXPECT_EQ(v->as_i64(), c.i64);
    EXPECT_EQ(v->as_double(), c.dbl);
    EXPECT_EQ(v->number_text(), c.text);
  }
}

// A number of the wrong kind is named as the shortest decimal that reads back as the same double,
// however it was written.
TEST(JsonParse, FoundNumbersAreNamedInTheirShortestDecimalForm) {
  const struct {
    const char* text;
    const char* named;
  } cases[] = {
      {"1.5", "floating point `1.5`"},       {"1.50", "floating point `1.5`"},
      {"1e3", "floating point `1000`"},      {"2.5E-3", "floating point `0.0025`"},
      {"-0.0", "floating point `-0`"},       {"1E+2", "floating point `100`"},
      {"0.1", "floating point `0.1`"},       {"12", "integer `12`"},
      {"-7", "integer `-7`"},
      // Not the double's exact binary value ("99999999999999991611392"), nor 301 digits for 1e300.
      {"1e23", "floating point `1e23`"},     {"1E300", "floating point `1e300`"},
      {"1e-7", "floating point `1e-7`"},     {"0.30000000000000004", "floating point `0.30000000000000004`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto v = json::parse(c.text);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->describe(), c.named);
  }
}

TEST(JsonParse, TreeKeepsOrderAndPositions) {
  auto v = json::parse("{\n  \"b\": [true, null, \"x\\u0000y\"],\n  \"a\": {}\n}");
  ASSERT_TRUE(v.has_value());
  ASSERT_EQ(v->members().size(), 2u);
  EXPECT_EQ(v->members()[0].key, "b");
  EXPECT_EQ(v->members()[1].key, "a");
  const json::Value* b = v->find("b");
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->items().size(), 3u);
  EXPECT_EQ(b->items()[0].as_bool(), true);
  EXPECT_TRUE(b->items()[1].is_null());
  EXPECT_EQ(*b->items()[2].as_string(), std::string("x\0y", 3));
  EXPECT_EQ(b->position(), (json::Position{2, 31}));
  EXPECT_EQ(v->position(), (json::Position{4, 1}));
  EXPECT_EQ(v->find("missing"), nullptr);
}

TEST(JsonMessages, OneWordingForEveryReader) {
  auto s = json::parse("\"abc\"");
  auto n = json::parse("-7");
  auto m = json::parse("{}");
  EXPECT_EQ(json::invalid_type(*s, "u64"), "invalid type: string \"abc\", expected u64");
  EXPECT_EQ(json::invalid_type(*n, "a boolean"), "invalid type: integer `-7`, expected a boolean");
  EXPECT_EQ(json::invalid_type(*m, "a sequence"), "invalid type: map, expected a sequence");
  EXPECT_EQ(json::missing_field("url"), "missing field `url`");
  const std::string_view algos[] = {"crc32", "md5", "sha1"};
  EXPECT_EQ(json::unknown_variant("sha3", algos), "unknown variant `sha3`, expected one of `crc32`, `md5`, `sha1`");
}

}  // namespace
