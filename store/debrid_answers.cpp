/*
 * Maps the JSON answers of three debrid services onto plain structs by means of constant field
 * tables, one per record, that pair a key with its presence rule and a small reader. Real-Debrid
 * and Premiumize bodies go through `answer_from_body`, which parses and reads in one step and
 * takes objects only. AllDebrid needs two steps: `read_envelope` parses the body, then the caller
 * passes the envelope's `data` to the reader that fits the request. Records nest by handing one
 * table's reader to `list` or `optional` inside another. The code keeps no state between calls,
 * and failures come back as json::Error values.
 */
#include "store/debrid_answers.h"

#include <array>

#include "store/internal/record_reader.h"

namespace {

using namespace store::detail;
using FC = FieldClass;

// Used by every parse of a body here. It also bounds the recursion of `read_node`, which can go no
// deeper than the parsed tree.
constexpr json::ParseOptions kAnswerDepth{.max_depth = 127};

// Parses a whole body and reads it as one record, for the services whose answers have no envelope.
// A parse error is returned before any field is looked at. A top-level array fails here even if
// its values would fit the fields in order.
template <class R, std::size_t N>
Read<R> answer_from_body(std::string_view body, std::string_view name, const std::array<Field<R>, N>& fields) {
  auto tree = json::parse(body, kAnswerDepth);
  if (!tree) return std::unexpected(std::move(tree.error()));
  return read_record(*tree, name, fields, Forms::object_only);
}

// Any JSON number; an integer is converted.
Read<double> f64(const json::Value& v) {
  if (v.kind() != json::Value::Kind::Number) return failure(json::invalid_type(v, "f64"), v);
  auto d = v.as_double();
  // The value is known to be a number by now, so a failed conversion is reported as a bad value
  // and not as a wrong type.
  if (!d) return failure(json::invalid_value(v, "f64"), v);
  return *d;
}

// Gives the reader the one-argument shape that `optional` takes. The envelope, each uploaded
// magnet and each magnet's file list can all carry this error record; Real-Debrid's `ErrorBody` is
// a different type with its own table.
Read<alldebrid::ErrorBody> ad_error(const json::Value& v) { return alldebrid::read_error_body(v); }

// ---- AllDebrid ----
constexpr std::array<Field<alldebrid::Envelope>, 3> kEnvelope = {{
    {"status", FC::required, [](alldebrid::Envelope& e, const json::Value& v) { return assign(e.status, text(v)); }},
    {"data", FC::optional,
     [](alldebrid::Envelope& e, const json::Value& v) -> Read<void> {
       // Without this test a JSON null would be stored as a present value, and callers could no
       // longer take a set `data` to mean there is a record to read.
       if (!v.is_null()) e.data = v;
       return {};
     }},
    {"error", FC::optional,
     [](alldebrid::Envelope& e, const json::Value& v) { return assign(e.error, optional(v, ad_error)); }},
}};
// No key is required, so an answer that has only `delayed` still reads: {"delayed": 7} gives an
// empty link, a filesize of 0 and delayed 7. Callers have to look at the members to see which kind
// of answer they got.
constexpr std::array<Field<alldebrid::Unlock>, 4> kUnlock = {{
    {"link", FC::defaulted, [](alldebrid::Unlock& u, const json::Value& v) { return assign(u.link, text(v)); }},
    {"filename", FC::optional,
     [](alldebrid::Unlock& u, const json::Value& v) { return assign(u.filename, optional(v, text)); }},
    {"filesize", FC::defaulted,
     [](alldebrid::Unlock& u, const json::Value& v) { return assign(u.filesize, integer<std::int64_t>(v)); }},
    {"delayed", FC::optional,
     [](alldebrid::Unlock& u, const json::Value& v) { return assign(u.delayed, optional(v, integer<std::int64_t>)); }},
}};
// `status` is required because its default of 0 would otherwise pass for a link that is still
// being prepared.
constexpr std::array<Field<alldebrid::Delayed>, 3> kDelayed = {{
    {"status", FC::required,
     [](alldebrid::Delayed& d, const json::Value& v) { return assign(d.status, integer<std::int64_t>(v)); }},
    {"time_left", FC::defaulted,
     [](alldebrid::Delayed& d, const json::Value& v) { return assign(d.time_left, integer<std::int64_t>(v)); }},
    {"link", FC::optional, [](alldebrid::Delayed& d, const json::Value& v) { return assign(d.link, optional(v, text)); }},
}};
// Neither key is required, so an entry that holds just an error reads as well as one that holds
// just an id, and a refused magnet does not make the whole upload answer unreadable.
constexpr std::array<Field<alldebrid::One>, 2> kOne = {{
    {"id", FC::optional, [](alldebrid::One& o, const json::Value& v) { return assign(o.id, optional(v, integer<std::int64_t>)); }},
    {"error", FC::optional, [](alldebrid::One& o, const json::Value& v) { return assign(o.error, optional(v, ad_error)); }},
}};
// A missing `magnets` reads as an empty list. The lambda binds record name and table so that
// `list` gets a reader of one argument; it leaves the forms at their default, which lets each
// entry be an array too.
constexpr std::array<Field<alldebrid::Uploaded>, 1> kUploaded = {{
    {"magnets", FC::defaulted,
     [](alldebrid::Uploaded& u, const json::Value& v) {
       return assign(u.magnets, list(v, [](const json::Value& x) { return read_record(x, "One", kOne); }));
     }},
}};
// The order of the entries is part of the format, as in the other AllDebrid tables: an array is
// matched by position, so ["a.mkv", 700, "Ready", 4, 650] gives filename, size, status, statusCode
// and downloaded in turn. Add or move entries with that in mind.
constexpr std::array<Field<alldebrid::AdMagnet>, 5> kAdMagnet = {{
    {"filename", FC::defaulted,
     [](alldebrid::AdMagnet& m, const json::Value& v) { return assign(m.filename, text(v)); }},
    {"size", FC::defaulted,
     [](alldebrid::AdMagnet& m, const json::Value& v) { return assign(m.size, integer<std::uint64_t>(v)); }},
    {"status", FC::defaulted, [](alldebrid::AdMagnet& m, const json::Value& v) { return assign(m.status, text(v)); }},
    {"statusCode", FC::defaulted,
     [](alldebrid::AdMagnet& m, const json::Value& v) { return assign(m.statusCode, integer<std::int64_t>(v)); }},
    {"downloaded", FC::defaulted,
     [](alldebrid::AdMagnet& m, const json::Value& v) { return assign(m.downloaded, integer<std::uint64_t>(v)); }},
}};

// A list of magnets when the value reads as one, else a single magnet, else unreadable.
Read<std::vector<alldebrid::AdMagnet>> one_or_many(const json::Value& v) {
  // An array is ambiguous, since it may be a list of magnets or one magnet given as its values, so
  // the list is tried first. For ["a.mkv", 700] the list fails at the text "a.mkv", which is no
  // record, and control falls through to the single read below.
  if (v.kind() == json::Value::Kind::Array) {
    if (auto many = list(v, alldebrid::read_ad_magnet)) return many;
  }
  if (auto one = alldebrid::read_ad_magnet(v)) return std::vector<alldebrid::AdMagnet>{std::move(*one)};
  // The errors of both attempts are dropped in favour of this one message, placed at the value as
  // a whole.
  return failure("data did not match any variant of untagged enum OneOrMany", v);
}

// Unlike in the upload and files answers, `magnets` is required: an answer without it is an error,
// not an empty list.
constexpr std::array<Field<alldebrid::Magnets>, 1> kMagnets = {{
    {"magnets", FC::required,
     [](alldebrid::Magnets& m, const json::Value& v) { return assign(m.magnets, one_or_many(v)); }},
}};

// Declared ahead because the table and the function need each other: the `e` entry reads child
// nodes with `read_node`, which in turn reads with the table.
Read<alldebrid::AdNode> read_node(const json::Value& v);
// A node's children are nodes again, under `e`. Each folder level costs two levels of JSON
// nesting, the list and the node in it, so the depth limit allows a chain of about sixty folders.
constexpr std::array<Field<alldebrid::AdNode>, 4> kAdNode = {{
    {"n", FC::defaulted, [](alldebrid::AdNode& n, const json::Value& v) { return assign(n.n, text(v)); }},
    {"s", FC::defaulted, [](alldebrid::AdNode& n, const json::Value& v) { return assign(n.s, integer<std::uint64_t>(v)); }},
    {"l", FC::optional, [](alldebrid::AdNode& n, const json::Value& v) { return assign(n.l, optional(v, text)); }},
    {"e", FC::defaulted, [](alldebrid::AdNode& n, const json::Value& v) { return assign(n.e, list(v, read_node)); }},
}};
Read<alldebrid::AdNode> read_node(const json::Value& v) { return read_record(v, "AdNode", kAdNode); }

// The error belongs to one magnet, so the files of the others in the same answer can still be
// used.
constexpr std::array<Field<alldebrid::FilesOf>, 2> kFilesOf = {{
    {"files", FC::defaulted, [](alldebrid::FilesOf& f, const json::Value& v) { return assign(f.files, list(v, read_node)); }},
    {"error", FC::optional,
     [](alldebrid::FilesOf& f, const json::Value& v) { return assign(f.error, optional(v, ad_error)); }},
}};
constexpr std::array<Field<alldebrid::Files>, 1> kFiles = {{
    {"magnets", FC::defaulted,
     [](alldebrid::Files& f, const json::Value& v) {
       return assign(f.magnets, list(v, [](const json::Value& x) { return read_record(x, "FilesOf", kFilesOf); }));
     }},
}};

// ---- Real-Debrid ----
constexpr std::array<Field<realdebrid::Added>, 1> kAdded = {{
    {"id", FC::required, [](realdebrid::Added& a, const json::Value& v) { return assign(a.id, text(v)); }},
}};
// A file without `selected` gets 0 and so counts as not chosen.
constexpr std::array<Field<realdebrid::RdFile>, 3> kRdFile = {{
    {"path", FC::defaulted, [](realdebrid::RdFile& f, const json::Value& v) { return assign(f.path, text(v)); }},
    {"bytes", FC::defaulted,
     [](realdebrid::RdFile& f, const json::Value& v) { return assign(f.bytes, integer<std::uint64_t>(v)); }},
    {"selected", FC::defaulted,
     [](realdebrid::RdFile& f, const json::Value& v) { return assign(f.selected, integer<std::int64_t>(v)); }},
}};
// Every key may be missing, so an answer without files or links reads with empty lists. `progress`
// goes through `f64` because it may be written as 45 or as 45.5.
constexpr std::array<Field<realdebrid::RdInfo>, 5> kRdInfo = {{
    {"filename", FC::defaulted, [](realdebrid::RdInfo& i, const json::Value& v) { return assign(i.filename, text(v)); }},
    {"status", FC::defaulted, [](realdebrid::RdInfo& i, const json::Value& v) { return assign(i.status, text(v)); }},
    {"progress", FC::defaulted, [](realdebrid::RdInfo& i, const json::Value& v) { return assign(i.progress, f64(v)); }},
    {"files", FC::defaulted,
     [](realdebrid::RdInfo& i, const json::Value& v) {
       // The object-only form is passed again because this is a separate `read_record` call, which
       // would otherwise accept arrays.
       return assign(i.files, list(v, [](const json::Value& x) { return read_record(x, "RdFile", kRdFile, Forms::object_only); }));
     }},
    {"links", FC::defaulted, [](realdebrid::RdInfo& i, const json::Value& v) { return assign(i.links, list(v, text)); }},
}};
// An answer without `download` still reads, so a successful read does not mean that there is an
// address to fetch.
constexpr std::array<Field<realdebrid::Unrestricted>, 4> kUnrestricted = {{
    {"filename", FC::optional,
     [](realdebrid::Unrestricted& u, const json::Value& v) { return assign(u.filename, optional(v, text)); }},
    {"filesize", FC::defaulted,
     [](realdebrid::Unrestricted& u, const json::Value& v) { return assign(u.filesize, integer<std::int64_t>(v)); }},
    {"chunks", FC::defaulted,
     [](realdebrid::Unrestricted& u, const json::Value& v) { return assign(u.chunks, integer<std::int64_t>(v)); }},
    {"download", FC::optional,
     [](realdebrid::Unrestricted& u, const json::Value& v) { return assign(u.download, optional(v, text)); }},
}};
// Any JSON object fits this table, {} included, which gives an empty text and no code. A
// successful read therefore does not prove that the body was an error answer.
constexpr std::array<Field<realdebrid::ErrorBody>, 2> kRdError = {{
    {"error", FC::defaulted, [](realdebrid::ErrorBody& e, const json::Value& v) { return assign(e.error, text(v)); }},
    {"error_code", FC::optional,
     [](realdebrid::ErrorBody& e, const json::Value& v) {
       return assign(e.error_code, optional(v, integer<std::int64_t>));
     }},
}};

// ---- Premiumize ----
constexpr std::array<Field<premiumize::PmTransfer>, 7> kPmTransfer = {{
    {"id", FC::defaulted, [](premiumize::PmTransfer& t, const json::Value& v) { return assign(t.id, text(v)); }},
    {"name", FC::defaulted, [](premiumize::PmTransfer& t, const json::Value& v) { return assign(t.name, text(v)); }},
    {"status", FC::defaulted, [](premiumize::PmTransfer& t, const json::Value& v) { return assign(t.status, text(v)); }},
    {"progress", FC::defaulted,
     [](premiumize::PmTransfer& t, const json::Value& v) { return assign(t.progress, optional(v, f64)); }},
    {"message", FC::defaulted,
     [](premiumize::PmTransfer& t, const json::Value& v) { return assign(t.message, optional(v, text)); }},
    {"folder_id", FC::optional,
     [](premiumize::PmTransfer& t, const json::Value& v) { return assign(t.folder_id, optional(v, text)); }},
    {"file_id", FC::optional,
     [](premiumize::PmTransfer& t, const json::Value& v) { return assign(t.file_id, optional(v, text)); }},
}};
// The status word is not in this table, nor in those of the folder and direct-download answers.
// {"status": "error"} reads here as an empty list, so an empty result alone does not tell success
// from refusal.
constexpr std::array<Field<premiumize::List>, 1> kList = {{
    {"transfers", FC::defaulted,
     [](premiumize::List& l, const json::Value& v) {
       return assign(l.transfers,
                     list(v, [](const json::Value& x) { return read_record(x, "PmTransfer", kPmTransfer, Forms::object_only); }));
     }},
}};
// Serves both the entries of a folder and the answer for a single item. A missing `type` stays
// empty and so does not count as a folder.
constexpr std::array<Field<premiumize::PmItem>, 5> kPmItem = {{
    {"name", FC::defaulted, [](premiumize::PmItem& i, const json::Value& v) { return assign(i.name, text(v)); }},
    {"size", FC::defaulted, [](premiumize::PmItem& i, const json::Value& v) { return assign(i.size, integer<std::uint64_t>(v)); }},
    {"link", FC::defaulted, [](premiumize::PmItem& i, const json::Value& v) { return assign(i.link, text(v)); }},
    {"id", FC::defaulted, [](premiumize::PmItem& i, const json::Value& v) { return assign(i.id, text(v)); }},
    {"type", FC::defaulted, [](premiumize::PmItem& i, const json::Value& v) { return assign(i.type, text(v)); }},
}};
constexpr std::array<Field<premiumize::Folder>, 1> kFolder = {{
    {"content", FC::defaulted,
     [](premiumize::Folder& f, const json::Value& v) {
       return assign(f.content, list(v, [](const json::Value& x) { return read_record(x, "PmItem", kPmItem, Forms::object_only); }));
     }},
}};
// `id` must be present, but its reader accepts any kind of value and keeps it as JSON; telling a
// usable string or number from the rest is left to the caller.
constexpr std::array<Field<premiumize::Created>, 1> kCreated = {{
    {"id", FC::required,
     [](premiumize::Created& c, const json::Value& v) -> Read<void> {
       c.id = v;
       return {};
     }},
}};
// `size` is signed here, while a folder item's size is unsigned.
constexpr std::array<Field<premiumize::Entry>, 3> kEntry = {{
    {"path", FC::defaulted, [](premiumize::Entry& e, const json::Value& v) { return assign(e.path, text(v)); }},
    {"size", FC::defaulted, [](premiumize::Entry& e, const json::Value& v) { return assign(e.size, integer<std::int64_t>(v)); }},
    {"link", FC::defaulted, [](premiumize::Entry& e, const json::Value& v) { return assign(e.link, text(v)); }},
}};
constexpr std::array<Field<premiumize::DirectDl>, 1> kDirectDl = {{
    {"content", FC::defaulted,
     [](premiumize::DirectDl& d, const json::Value& v) {
       return assign(d.content, list(v, [](const json::Value& x) { return read_record(x, "Entry", kEntry, Forms::object_only); }));
     }},
}};

}  // namespace

namespace alldebrid {
// Parses by itself instead of using `answer_from_body`, because that helper takes objects only and
// the envelope may also be an array.
std::expected<Envelope, json::Error> read_envelope(std::string_view body) {
  auto tree = json::parse(body, kAnswerDepth);
  if (!tree) return std::unexpected(std::move(tree.error()));
  return read_record(*tree, "AdEnvelope", kEnvelope);
}
// This and the readers below work on a value that is already parsed, normally the envelope's
// `data`, which must be checked for presence first.
std::expected<Unlock, json::Error> read_unlock(const json::Value& data) { return read_record(data, "Unlock", kUnlock); }
std::expected<Delayed, json::Error> read_delayed(const json::Value& data) { return read_record(data, "Delayed", kDelayed); }
std::expected<Uploaded, json::Error> read_uploaded(const json::Value& data) {
  return read_record(data, "Uploaded", kUploaded);
}
std::expected<Magnets, json::Error> read_magnets(const json::Value& data) { return read_record(data, "Magnets", kMagnets); }
std::expected<Files, json::Error> read_files(const json::Value& data) { return read_record(data, "Files", kFiles); }
// Also the element reader of `one_or_many`, so a change here affects `read_magnets` as well.
std::expected<AdMagnet, json::Error> read_ad_magnet(const json::Value& value) {
  return read_record(value, "AdMagnet", kAdMagnet);
}
}  // namespace alldebrid

namespace realdebrid {
std::expected<Added, json::Error> read_added(std::string_view body) { return answer_from_body(body, "Added", kAdded); }
std::expected<RdInfo, json::Error> read_info(std::string_view body) { return answer_from_body(body, "RdInfo", kRdInfo); }
std::expected<Unrestricted, json::Error> read_unrestricted(std::string_view body) {
  return answer_from_body(body, "Unrestricted", kUnrestricted);
}
std::expected<ErrorBody, json::Error> read_error_body(std::string_view body) {
  return answer_from_body(body, "ErrorBody", kRdError);
}
}  // namespace realdebrid

namespace premiumize {
std::expected<List, json::Error> read_list(std::string_view body) { return answer_from_body(body, "List", kList); }
std::expected<Folder, json::Error> read_folder(std::string_view body) { return answer_from_body(body, "Folder", kFolder); }
std::expected<PmItem, json::Error> read_item(std::string_view body) { return answer_from_body(body, "PmItem", kPmItem); }
std::expected<Created, json::Error> read_created(std::string_view body) { return answer_from_body(body, "Created", kCreated); }
std::expected<DirectDl, json::Error> read_direct_dl(std::string_view body) {
  return answer_from_body(body, "DirectDl", kDirectDl);
}
// Checks only that the body is well-formed JSON within the depth limit. An empty body fails, while
// {}, null or an error answer all succeed.
std::expected<void, json::Error> read_any(std::string_view body) {
  auto tree = json::parse(body, kAnswerDepth);
  if (!tree) return std::unexpected(std::move(tree.error()));
  return {};
}
}  // namespace premiumize
