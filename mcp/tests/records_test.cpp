// The tool argument records and the program's automation answers, read from JSON: kinds, missing
// and unknown members, positions in the messages; and the list result written back.
#include "core/json_value.h"
#include "mcp/answers.h"
#include "mcp/tool_args.h"

#include <gtest/gtest.h>

namespace {

// A text that does not parse marks the test as failed but still yields a default Value, so callers
// always have something to read. ASSERT_TRUE cannot be used here, as it needs a function returning
// void.
json::Value parsed(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? *v : json::Value();
}

struct ArgsCase {
  const char* name;
  const char* tool;  // list, add, ids, remove
  const char* arguments;
  const char* error;  // empty: reads
};

// Runs the reader for the tool and reduces its result to text: empty on success, the message
// otherwise. The lambda is generic because the readers return different record types. A tool name
// that matches none of the three tests falls through to the remove reader, so a misspelt name in
// the table is not noticed here.
std::string read_error(std::string_view tool, const json::Value& v) {
  auto message = [](auto r) { return r ? std::string() : r.error(); };
  if (tool == "list") return message(mcp::read_list_args(v));
  if (tool == "add") return message(mcp::read_add_args(v));
  if (tool == "ids") return message(mcp::read_ids_args(v));
  return message(mcp::read_remove_args(v));
}

// Rows differ in what they let pass. A null limit reads, but a null later is refused although
// later may be left out. With both status and limit wrong, limit is named, since it sorts first,
// even though status is written first. Arguments may also be an array, taken by position: three
// elements are enough for add because later can be missing, one is too short and five too long.
// Repeated ids such as [4,4] are accepted by the reader.
const ArgsCase kArgsCases[] = {
    {"empty list arguments", "list", "{}", ""},
    {"limit null", "list", R"({"limit":null})", ""},
    {"limit 0", "list", R"({"limit":0})", ""},
    {"limit -1", "list", R"({"limit":-1})", "`limit`: invalid value: integer `-1`, expected u64"},
    {"status a number", "list", R"({"status":5})", "`status`: invalid type: integer `5`, expected a string"},
    {"first wrong member in key order", "list", R"({"status":5,"limit":-1})", "`limit`: invalid value: integer `-1`, expected u64"},
    {"add without url", "add", R"({"folder":"/tmp"})", "missing field `url`"},
    {"later null", "add", R"({"url":"http://a/b","later":null})", "`later`: invalid type: null, expected a boolean"},
    {"add array of three", "add", R"(["http://a/b",null,null])", ""},
    {"add array too short", "add", R"(["http://a/b"])", "invalid length 1, expected struct AddArgs with 3 elements"},
    {"add array too long", "add", R"(["u",null,null,false,1])", "invalid length 5, expected fewer elements in array"},
    {"add a string", "add", R"("http://a/b")", R"(invalid type: string "http://a/b", expected struct AddArgs)"},
    {"empty ids", "ids", R"({"ids":[]})", ""},
    {"ids a number", "ids", R"({"ids":3})", "`ids`: invalid type: integer `3`, expected a sequence"},
    {"id with a fraction", "ids", R"({"ids":[1.5]})", "`ids`: invalid type: floating point `1.5`, expected u64"},
    {"negative id", "ids", R"({"ids":[-2]})", "`ids`: invalid value: integer `-2`, expected u64"},
    {"unknown members ignored", "ids", R"({"ids":[1],"x":{"y":[null]}})", ""},
    {"names are case-sensitive", "ids", R"({"IDS":[1]})", "missing field `ids`"},
    {"remove with ids only", "remove", R"({"ids":[4,4]})", ""},
    {"delete_files a string", "remove", R"({"ids":[1],"delete_files":"yes"})",
     R"(`delete_files`: invalid type: string "yes", expected a boolean)"},
};

TEST(ToolArgs, ReadOrRefuse) {
  for (const auto& c : kArgsCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_error(c.tool, parsed(c.arguments)), c.error);
  }
}

// Strings arrive exactly as given: the spaces around the url stay, and a blank folder is kept as
// two spaces instead of being treated as absent.
TEST(ToolArgs, DefaultsAndValues) {
  const auto add = mcp::read_add_args(parsed(R"({"url":" magnet:?xt=1 ","folder":"  ","later":true})"));
  ASSERT_TRUE(add);
  EXPECT_EQ(add->url, " magnet:?xt=1 ");
  EXPECT_EQ(add->folder, "  ");
  EXPECT_FALSE(add->file_name);
  EXPECT_TRUE(add->later);
  // 18446744073709551615 is the largest 64-bit unsigned value; going through a double or a signed
  // integer would change it. The ids also keep their order, with 0 allowed.
  const auto remove = mcp::read_remove_args(parsed(R"({"ids":[18446744073709551615,0,3]})"));
  ASSERT_TRUE(remove);
  EXPECT_EQ(remove->ids, (std::vector<std::uint64_t>{18446744073709551615ULL, 0, 3}));
  // A missing delete_files must read as false, or a plain remove would delete files from the disk.
  EXPECT_FALSE(remove->delete_files);
}

TEST(ToolArgs, PublishedSchemas) {
  const auto list = parsed(mcp::list_args_schema());
  EXPECT_EQ(list.find("required"), nullptr);
  EXPECT_EQ(*list.find("title")->as_string(), "ListArgs");
  EXPECT_EQ(*list.find("$schema")->as_string(), "https://json-schema.org/draft/2020-12/schema");
  // The whole text is compared, so the sorted keys, the lack of spaces and the wording are all
  // fixed by this test.
  EXPECT_EQ(std::string(mcp::remove_args_schema()),
            R"({"$schema":"https://json-schema.org/draft/2020-12/schema","properties":{"delete_files":{"default":false,)"
            R"("description":"true: delete the downloaded files from the disk too; false (the default): keep them.",)"
            R"("type":"boolean"},"ids":{"description":"Download ids, from list_downloads. A running download is )"
            R"(stopped first.","items":{"minimum":0,"type":"integer"},"type":"array"}},)"
            R"("required":["ids"],"title":"RemoveArgs","type":"object"})");
  const auto add = parsed(mcp::add_args_schema());
  const auto* url = add.find("properties")->find("url");
  // Pins only the length of the description: a rewording fails here unless it happens to have 122
  // characters too.
  EXPECT_EQ(url->find("description")->as_string()->size(), 122u);

  // Every argument has one type, and an optional one is simply not required: clients that build
  // arguments from the schema (the inspector's command line, name=value) can give each of them.
  for (const auto text : {mcp::list_args_schema(), mcp::add_args_schema(), mcp::ids_args_schema(),
                          mcp::remove_args_schema()}) {
    const auto schema = parsed(text);
    SCOPED_TRACE(*schema.find("title")->as_string());
    for (const auto& property : schema.find("properties")->members()) {
      SCOPED_TRACE(property.key);
      ASSERT_NE(property.value.find("type"), nullptr);
      // A type given as a list, such as ["integer","null"], is not a string, so as_string gives
      // null and the check fails.
      EXPECT_TRUE(property.value.find("type")->as_string()) << "a list of types";
    }
  }
  // The schema offers only integer here, although the reader also takes null for limit.
  const auto* limit = list.find("properties")->find("limit")->find("type")->as_string();
  EXPECT_TRUE(limit && *limit == "integer");
}

struct AnswerCase {
  const char* name;
  const char* text;
  bool is_error_answer;
};

// What decides is a string under error in a single JSON value. Other members beside it do not
// matter, and white space may follow, but a second value after it makes the text unreadable as an
// error answer.
TEST(Answers, ErrorAnswerOrNot) {
  const AnswerCase cases[] = {
      {"with code", R"({"error":"no such queue","code":"unknown-queue"})", true},
      {"action answer", R"({"done":[3],"skipped":[]})", false},
      {"error beside other members", R"({"done":[],"error":"x"})", true},
      {"error null", R"({"error":null})", false},
      {"error a number", R"({"error":5})", false},
      {"followed by a line feed", "{\"error\":\"x\"}\n", true},
      {"followed by a second value", R"({"error":"x"} {})", false},
      {"bare ok", "ok", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mcp::read_error_answer(c.text).has_value(), c.is_error_answer);
  }
  // A null code reads the same as a missing one.
  EXPECT_EQ(mcp::read_error_answer(R"({"error":"off","code":null})")->code, std::nullopt);
}

// Only downloads and speed are needed in the object form; without the others, queues is empty and
// free has no value.
TEST(Answers, ListAnswerReadsOrNamesTheFault) {
  const auto minimal = mcp::read_list_answer(R"({"downloads":[],"speed":7})");
  ASSERT_TRUE(minimal);
  EXPECT_TRUE(minimal->queues.empty());
  EXPECT_FALSE(minimal->free);

  // Columns count from 1 and point at where the fault was noticed. The object with only downloads
  // is 16 characters long, and its missing speed is reported at column 16, the closing brace. In
  // the nested array case, column 9 is the bracket closing the inner record.
  const struct {
    const char* text;
    const char* error;
  } faults[] = {
      {"ok", "expected value at line 1 column 1"},
      {R"({"downloads":[]})", "missing field `speed` at line 1 column 16"},
      {R"({"downloads":[{"id":1,"file":"f","url":"u","path":"p","status":"Queued","size":null,"downloaded":-1,"speed":0}],"speed":0})",
       "invalid value: integer `-1`, expected u64 at line 1 column 99"},
      {R"({"downloads":[],"speed":0,"queues":[{"name":"Main"}]})", "missing field `running` at line 1 column 51"},
      // A short array form is named with the count of every field of its record.
      {"[]", "invalid length 0, expected struct ListAnswer with 5 elements at line 1 column 2"},
      {R"([[[1,"f"]],0])", "invalid length 2, expected struct DownloadInfo with 11 elements at line 1 column 9"},
      {R"([[],0,[["Main",true]]])", "invalid length 2, expected struct QueueInfo with 3 elements at line 1 column 20"},
      {R"([[],0,[],[["k"]]])", "invalid length 1, expected struct CategoryInfo with 2 elements at line 1 column 15"},
  };
  for (const auto& f : faults) {
    SCOPED_TRACE(f.text);
    const auto read = mcp::read_list_answer(f.text);
    // Stops the test if the text was read after all, since the next line takes the error, which
    // exists only on failure.
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), f.error);
  }
  // Both fields count in the array form, although an object may leave code out.
  const auto short_error = mcp::read_error_answer("[]");
  ASSERT_FALSE(short_error);
  EXPECT_EQ(short_error.error(), "invalid length 0, expected struct ErrorAnswer with 2 elements at line 1 column 2");
}

TEST(Answers, ListResultWritesMembersSortedByKey) {
  // Leaves size, added, category and error unset to show how each is written: size and added as
  // null, category as an empty string, and error not at all.
  mcp::DownloadInfo plain;
  plain.id = 2;
  plain.file = "a\"b.zip";
  plain.url = "http://h/a";
  plain.path = "/d/a";
  plain.status = "Queued";
  // Designated initialisers must follow the order in which DownloadInfo declares its fields, so
  // reordering that struct breaks this line.
  mcp::DownloadInfo failed{.id = 1, .file = "ü.bin", .url = "u", .path = "p", .status = "Error", .size = 10,
                           .downloaded = 5, .speed = 0, .added = "Jan 01", .category = "General", .error = "gone"};
  // Sorting applies to the keys, not the downloads: id 2 stays ahead of id 1, as passed. The 9 for
  // matching is written as given, not counted from the two records. The quote in the file name is
  // escaped, while ü goes out unescaped.
  EXPECT_EQ(mcp::write_list_result({plain, failed}, 9, 3),
            R"({"downloads":[{"added":null,"category":"","downloaded":0,"file":"a\"b.zip","id":2,"path":"/d/a",)"
            R"("size":null,"speed":0,"status":"Queued","url":"http://h/a"},{"added":"Jan 01","category":"General",)"
            R"("downloaded":5,"error":"gone","file":"ü.bin","id":1,"path":"p","size":10,"speed":0,"status":"Error",)"
            R"("url":"u"}],"matching":9,"speed":3})");
  EXPECT_EQ(mcp::write_list_result({}, 0, 12), R"({"downloads":[],"matching":0,"speed":12})");
}

}  // namespace
