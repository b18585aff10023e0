/*
 * Converts JSON replies into typed records and builds the list result as JSON text. A reader
 * parses the text, then read_struct walks the value with a table of field names and a callback
 * that stores each field by its index; lists of downloads, queues and categories go through the
 * same path. Name tables, required lists and callbacks are tied together only by these indexes, so
 * they must change together. Failures travel up as json::Error and become text in read_text.
 * Nothing mutable is shared between calls.
 */
#include "mcp/answers.h"

#include "core/json_read.h"
#include "core/json_text.h"
#include "core/json_value.h"
#include "mcp/internal/record_reader.h"

#include <array>

namespace mcp {
namespace {

using json::Value;
using internal::assign;
using internal::Field;
using internal::optional_text;
// Inner readers keep the structured error; only read_text flattens it to a string.
template <class T>
using Read = std::expected<T, json::Error>;

// A named function, so that the optional and list readers can take it as their element reader.
Read<std::uint64_t> u64(const Value& v) { return json::read::integer<std::uint64_t>(v); }
Read<std::optional<std::uint64_t>> optional_u64(const Value& v) { return json::read::optional(v, u64); }

// Reads the record; the fields listed in `required` must have been met.
template <class Record, class ReadField>
Read<Record> read_struct(const Value& v, const internal::RecordShape& shape, std::span<const std::size_t> required,
                         ReadField read_field) {
  // Fields that are not met keep their defaults: an empty string or list, zero, or no value.
  Record record;
  // The index passed on is the field's position in shape.fields, and the result tells by the same
  // index which fields were met.
  auto met = internal::read_record(v, shape, [&](std::size_t i, const Value& field) { return read_field(record, i, field); });
  if (!met) return std::unexpected(std::move(met.error()));
  // Checked only after the whole record was read, so an error inside a field is reported before a
  // missing one. Of several missing fields, the first in `required` is named.
  for (std::size_t index : required) {
    if (!(*met)[index]) return std::unexpected(internal::missing(v, shape.fields[index]));
  }
  return record;
}

// The position of a name here is the index used by the required list and by the switch in
// read_download. Inserting a name in the middle shifts both.
constexpr std::array<std::string_view, 11> kDownloadFields{"id",       "file",  "url",   "path",     "status", "size",
                                                           "downloaded", "speed", "added", "category", "error"};
// Leaves out 5, 8, 9 and 10: size, added, category and error may be absent. An absent category
// stays an empty string.
constexpr std::array<std::size_t, 7> kDownloadRequired{0, 1, 2, 3, 4, 6, 7};
constexpr std::array<std::string_view, 3> kQueueFields{"name", "running", "ids"};
constexpr std::array<std::size_t, 3> kQueueRequired{0, 1, 2};
constexpr std::array<std::string_view, 2> kCategoryFields{"key", "name"};
constexpr std::array<std::size_t, 2> kCategoryRequired{0, 1};
constexpr std::array<std::string_view, 5> kListAnswerFields{"downloads", "speed", "queues", "categories", "free"};
// Only downloads and speed must be there; a reply without queues, categories or free is still
// accepted.
constexpr std::array<std::size_t, 2> kListAnswerRequired{0, 1};
constexpr std::array<std::string_view, 2> kErrorFields{"error", "code"};
constexpr std::array<std::size_t, 1> kErrorRequired{0};

Read<DownloadInfo> read_download(const Value& v) {
  // In the array form `size` and `added` are required positions too.
  return read_struct<DownloadInfo>(v, {"DownloadInfo", kDownloadFields, 9, false, true}, kDownloadRequired,
                                   [](DownloadInfo& r, std::size_t i, const Value& f) -> Field {
                                     // Index 10, `error`, is handled by the default branch, so a
                                     // name added to the table needs its own case above it.
                                     switch (i) {
                                       case 0: return assign(u64(f), r.id);
                                       case 1: return assign(json::read::text(f), r.file);
                                       case 2: return assign(json::read::text(f), r.url);
                                       case 3: return assign(json::read::text(f), r.path);
                                       case 4: return assign(json::read::text(f), r.status);
                                       case 5: return assign(optional_u64(f), r.size);
                                       case 6: return assign(u64(f), r.downloaded);
                                       case 7: return assign(u64(f), r.speed);
                                       case 8: return assign(optional_text(f), r.added);
                                       case 9: return assign(json::read::text(f), r.category);
                                       default: return assign(optional_text(f), r.error);
                                     }
                                   });
}

Read<QueueInfo> read_queue(const Value& v) {
  return read_struct<QueueInfo>(v, {"QueueInfo", kQueueFields, 3, false, true}, kQueueRequired,
                                [](QueueInfo& r, std::size_t i, const Value& f) -> Field {
                                  if (i == 0) return assign(json::read::text(f), r.name);
                                  if (i == 1) return assign(json::read::boolean(f), r.running);
                                  return assign(json::read::list(f, u64), r.ids);
                                });
}

Read<CategoryInfo> read_category(const Value& v) {
  return read_struct<CategoryInfo>(v, {"CategoryInfo", kCategoryFields, 2, false, true}, kCategoryRequired,
                                   [](CategoryInfo& r, std::size_t i, const Value& f) -> Field {
                                     // Both fields are text, so the index only selects the
                                     // destination.
                                     return assign(json::read::text(f), i == 0 ? r.key : r.name);
                                   });
}

// Runs both stages, syntax first and then structure, and gives either failure as plain text. The
// parsed value dies on return, which is fine because the records own their strings.
template <class Record, class F>
std::expected<Record, std::string> read_text(std::string_view text, F read) {
  auto value = json::parse(text);
  if (!value) return std::unexpected(value.error().text());
  auto record = read(*value);
  if (!record) return std::unexpected(record.error().text());
  return std::move(*record);
}

// Integers are written digit by digit and never pass through a double, so even
// 18446744073709551615 stays exact.
void append_u64(std::string& out, std::uint64_t n) { out += std::to_string(n); }

// Keeps the key present with null when there is no text; a member that should vanish instead must
// be skipped by the caller.
void append_optional_text(std::string& out, const std::optional<std::string>& text) {
  if (text) json::append_string(out, *text);
  else out += "null";
}

}  // namespace

std::expected<ListAnswer, std::string> read_list_answer(std::string_view text) {
  return read_text<ListAnswer>(text, [](const Value& v) {
    return read_struct<ListAnswer>(v, {"ListAnswer", kListAnswerFields, 2, false, true}, kListAnswerRequired,
                                   [](ListAnswer& r, std::size_t i, const Value& f) -> Field {
                                     switch (i) {
                                       // Nested records use the same kind of reader, so their
                                       // errors come back through this one.
                                       case 0: return assign(json::read::list(f, read_download), r.downloads);
                                       case 1: return assign(u64(f), r.speed);
                                       case 2: return assign(json::read::list(f, read_queue), r.queues);
                                       case 3: return assign(json::read::list(f, read_category), r.categories);
                                       default: return assign(optional_u64(f), r.free);
                                     }
                                   });
  });
}

// Also serves to tell replies apart: a list answer has no `error`, which is required, so reading
// it fails and read_reply passes the line on unchanged.
std::expected<ErrorAnswer, std::string> read_error_answer(std::string_view text) {
  return read_text<ErrorAnswer>(text, [](const Value& v) {
    return read_struct<ErrorAnswer>(v, {"ErrorAnswer", kErrorFields, 1, false, true}, kErrorRequired,
                                    [](ErrorAnswer& r, std::size_t i, const Value& f) -> Field {
                                      if (i == 0) return assign(json::read::text(f), r.error);
                                      return assign(optional_text(f), r.code);
                                    });
  });
}

// The members are written by hand in key order, so a new one has to be placed by its name.
// `matching` comes from the caller and isn't derived from the vector. With no downloads and zeros
// the result is {"downloads":[],"matching":0,"speed":0}.
std::string write_list_result(const std::vector<DownloadInfo>& downloads, std::uint64_t matching, std::uint64_t speed) {
  std::string out = "{\"downloads\":[";
  for (std::size_t i = 0; i < downloads.size(); ++i) {
    const DownloadInfo& d = downloads[i];
    if (i) out += ',';
    out += "{\"added\":";
    append_optional_text(out, d.added);
    out += ",\"category\":";
    json::append_string(out, d.category);
    out += ",\"downloaded\":";
    append_u64(out, d.downloaded);
    // The only member that can be missing. Its comma is inside the condition, so the text stays
    // valid either way.
    if (d.error) {
      out += ",\"error\":";
      json::append_string(out, *d.error);
    }
    out += ",\"file\":";
    json::append_string(out, d.file);
    out += ",\"id\":";
    append_u64(out, d.id);
    out += ",\"path\":";
    json::append_string(out, d.path);
    out += ",\"size\":";
    // Tests for presence, not for zero: a known size of 0 is written as 0, an unknown one as null.
    if (d.size) append_u64(out, *d.size);
    else out += "null";
    out += ",\"speed\":";
    append_u64(out, d.speed);
    out += ",\"status\":";
    json::append_string(out, d.status);
    out += ",\"url\":";
    json::append_string(out, d.url);
    out += '}';
  }
  out += "],\"matching\":";
  append_u64(out, matching);
  out += ",\"speed\":";
  append_u64(out, speed);
  return out + "}";
}

}  // namespace mcp
