/*
 * Turns a tool call's parsed JSON arguments into typed records and builds the JSON Schemas that
 * describe them. The four readers share read_args, which goes through the object with
 * internal::read_record, hands a field to the tool's lambda by its index, and then checks the
 * required names. The name tables tie this together: the index a lambda switches on is a position
 * in its table, and reader and schema take the same required list. The schemas made from
 * properties are built on first use and kept.
 */
#include "mcp/tool_args.h"

#include "core/json_read.h"
#include "core/json_value.h"
#include "mcp/internal/record_reader.h"

#include <nlohmann/json.hpp>

#include <array>

namespace mcp {
namespace {

using json::Value;
using internal::assign;
using internal::Field;
using internal::optional_text;

constexpr std::string_view kSchemaDraft = "https://json-schema.org/draft/2020-12/schema";

// Ids and sizes: the parsed arguments hold integers beyond 64 bits as floating point.
json::read::Read<std::uint64_t> unsigned_integer(const Value& v) {
  return json::read::integer<std::uint64_t>(v, json::read::Beyond64::wrong_type);
}

// read_field gets the record, a field's index in shape.fields and its value, and stores it. On
// failure the half-filled record is dropped and the message alone is returned; fields that did not
// come keep the record's defaults.
template <class Record, class Read>
std::expected<Record, std::string> read_args(const Value& arguments, const internal::RecordShape& shape,
                                             std::span<const std::string_view> required, Read read_field) {
  Record record;
  const auto met = internal::read_record(arguments, shape, [&](std::size_t i, const Value& v) -> internal::Field {
    auto read = read_field(record, i, v);
    // The assistant is told which of its arguments to correct.
    if (!read) read.error().message = "`" + std::string(shape.fields[i]) + "`: " + read.error().message;
    return read;
  });
  if (!met) return std::unexpected(met.error().message);
  for (const std::string_view name : required) {
    // A name's position is also its flag's position in met: "url" in kAddFields gives 0. A
    // required name has to be one of shape.fields, or the index would lie past the end.
    const auto index = static_cast<std::size_t>(std::find(shape.fields.begin(), shape.fields.end(), name) - shape.fields.begin());
    if (!(*met)[index]) return std::unexpected(json::missing_field(name));
  }
  return record;
}

// The readers' switches count on the order in these tables: limit is index 2 in the list reader,
// later index 3 in the add reader. Both are handled by default, so a field appended here needs a
// case of its own.
constexpr std::array<std::string_view, 3> kListFields{"status", "search", "limit"};
constexpr std::array<std::string_view, 4> kAddFields{"url", "folder", "file_name", "later"};
constexpr std::array<std::string_view, 1> kIdsFields{"ids"};
constexpr std::array<std::string_view, 2> kRemoveFields{"ids", "delete_files"};
constexpr std::array<std::string_view, 1> kUrl{"url"};
constexpr std::array<std::string_view, 1> kIds{"ids"};

// The kind has to be spelt as in the tests below, because any other word ends in the last branch
// and becomes a boolean.
nlohmann::json property(std::string_view kind, std::string_view description) {
  nlohmann::json p;
  p["description"] = description;
  if (kind == "text") {
    p["type"] = "string";
  } else if (kind == "optional text") {
    // An optional argument is one left out: a single type, which clients that build arguments from
    // the schema (a command line's name=value) can fill. The readers still take null for absent.
    p["type"] = "string";
  } else if (kind == "optional size") {
    // Plain integer bounds: strict validators refuse formats the standard does not define.
    p["type"] = "integer";
    p["minimum"] = 0;
  } else if (kind == "ids") {
    p["type"] = "array";
    // nlohmann::json makes an object, not an array, from a list of pairs that start with a string.
    p["items"] = {{"type", "integer"}, {"minimum", 0}};
  } else {  // boolean, default false
    p["type"] = "boolean";
    // Has to agree with the false that later and delete_files start with in their records.
    p["default"] = false;
  }
  return p;
}

std::string schema(std::string_view title, nlohmann::json properties, std::span<const std::string_view> required) {
  nlohmann::json s;
  s["$schema"] = kSchemaDraft;
  s["title"] = title;
  s["type"] = "object";
  s["properties"] = std::move(properties);
  // ListArgs passes no names, and its schema then has no required member at all.
  if (!required.empty()) {
    s["required"] = nlohmann::json::array();
    for (auto name : required) s["required"].push_back(name);
  }
  return s.dump();
}

const std::string_view kIdsDescription = "Download ids, from list_downloads.";

}  // namespace

std::expected<ListArgs, std::string> read_list_args(const Value& arguments) {
  const internal::RecordShape shape{"ListArgs", kListFields, 3, true};
  return read_args<ListArgs>(arguments, shape, {}, [](ListArgs& r, std::size_t i, const Value& v) -> Field {
    switch (i) {
      case 0: return assign(optional_text(v), r.status);
      case 1: return assign(optional_text(v), r.search);
      default: return assign(json::read::optional(v, unsigned_integer), r.limit);
    }
  });
}

// An empty url reads well here; accepted_address refuses it later. A null for later is an error,
// as it is read as a plain boolean and not as an optional.
std::expected<AddArgs, std::string> read_add_args(const Value& arguments) {
  const internal::RecordShape shape{"AddArgs", kAddFields, 3, true};
  return read_args<AddArgs>(arguments, shape, kUrl, [](AddArgs& r, std::size_t i, const Value& v) -> Field {
    switch (i) {
      case 0: return assign(json::read::text(v), r.url);
      case 1: return assign(optional_text(v), r.folder);
      case 2: return assign(optional_text(v), r.file_name);
      default: return assign(json::read::boolean(v), r.later);
    }
  });
}

// An empty list and repeated ids pass; act_on_ids turns the empty one down.
std::expected<IdsArgs, std::string> read_ids_args(const Value& arguments) {
  const internal::RecordShape shape{"IdsArgs", kIdsFields, 1, true};
  return read_args<IdsArgs>(arguments, shape, kIds, [](IdsArgs& r, std::size_t, const Value& v) -> Field {
    return assign(json::read::list(v, unsigned_integer), r.ids);
  });
}

std::expected<RemoveArgs, std::string> read_remove_args(const Value& arguments) {
  const internal::RecordShape shape{"RemoveArgs", kRemoveFields, 1, true};
  return read_args<RemoveArgs>(arguments, shape, kIds, [](RemoveArgs& r, std::size_t i, const Value& v) -> Field {
    if (i == 0) return assign(json::read::list(v, unsigned_integer), r.ids);
    return assign(json::read::boolean(v), r.delete_files);
  });
}

// The static keeps the text alive after the return, so the view stays valid, and C++ lets one
// thread build it while others calling at the same time wait. The three builders below work the
// same way.
std::string_view list_args_schema() {
  static const std::string text = schema(
      "ListArgs",
      {{"status", property("optional text",
                           "Only downloads with this status: Queued, Downloading, Stopped, Complete or Error.")},
       {"search", property("optional text", "Only downloads whose file name or address contains this text (any case).")},
       {"limit", property("optional size", "At most this many, newest first (default 100).")}},
      {});
  return text;
}

std::string_view add_args_schema() {
  static const std::string text = schema(
      "AddArgs",
      {{"url", property("text",
                        "The address: http, https, ftp or ftps, or a magnet link (the app then asks the user\n"
                        "which of the torrent's files to take).")},
       {"folder", property("optional text", "The folder to save it in (default: the app's folder for that kind of file).")},
       {"file_name",
        property("optional text", "The file name to save it as (default: from the address or the server).")},
       {"later", property("boolean", "true: only add it to the main queue, without starting it now.")}},
      kUrl);
  return text;
}

std::string_view ids_args_schema() {
  static const std::string text = schema("IdsArgs", {{"ids", property("ids", kIdsDescription)}}, kIds);
  return text;
}

std::string_view remove_args_schema() {
  static const std::string text = schema(
      "RemoveArgs",
      {{"ids", property("ids", "Download ids, from list_downloads. A running download is stopped first.")},
       {"delete_files",
        property("boolean", "true: delete the downloaded files from the disk too; false (the default): keep them.")}},
      kIds);
  return text;
}

// Points at a literal, so no static string is needed. The members are sorted by hand, as dump()
// would give them.
std::string_view no_args_schema() { return R"({"properties":{},"type":"object"})"; }

}  // namespace mcp
