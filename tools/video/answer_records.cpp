/*
 * Reads JSON text into plain records by means of field tables. Each public reader owns a static
 * table and hands it to read_text, which parses the text and lets read_record run the table's
 * readers over the document. Formats and subtitle tracks are nested records and pass through
 * read_record too. The first failure ends the read and travels up as an error, which read_text
 * turns into a string. A table's order is also the order of the record's array form, so moving a
 * row changes what an array means.
 */
#include "tools/video/answer_records.h"

#include "core/json_read.h"
#include "core/json_value.h"

#include <functional>
#include <span>
#include <utility>

namespace video {
namespace {

using json::Value;
template <class T>
using Read = json::read::Read<T>;

// One field of a record: its key and how its value (nullptr when the key is absent) is stored.
template <class R>
struct Field {
  std::string_view key;
  // A std::function, because the field helpers below make lambdas that capture a member pointer
  // while the handwritten ones capture nothing. A JSON null arrives as a Value, not as nullptr.
  std::function<Read<void>(R&, const Value*)> read;
};

Read<void> ok() { return {}; }

// An absent key and a JSON null both leave `out` empty, so the two can't be told apart afterwards.
// A value of the wrong type is an error, not an empty field.
template <class T, class F>
Read<void> store(std::optional<T>& out, const Value* v, F read) {
  if (!v || v->is_null()) return ok();
  auto r = read(*v);
  if (!r) return std::unexpected(std::move(r.error()));
  out = std::move(*r);
  return ok();
}

// A string such as "12.5" is not converted. A number that as_double can't deliver gets the same
// error as a wrong type.
Read<double> number(const Value& v) {
  if (v.kind() == Value::Kind::Number) {
    if (auto d = v.as_double()) return *d;
  }
  return json::read::failure(json::invalid_type(v, "f64"), v);
}

// The member pointer tells the shared lambda which field of the record to fill, so a table row
// needs only a key and a member.
template <class R>
auto text_field(std::string_view key, std::optional<std::string> R::*member) {
  return Field<R>{key, [member](R& r, const Value* v) { return store(r.*member, v, json::read::text); }};
}
template <class R>
auto f64_field(std::string_view key, std::optional<double> R::*member) {
  return Field<R>{key, [member](R& r, const Value* v) { return store(r.*member, v, number); }};
}
// T sets the accepted range: a height read as uint32_t may be at most 4294967295, and 4294967296
// fails the whole answer.
template <class R, class T>
auto int_field(std::string_view key, std::optional<T> R::*member) {
  return Field<R>{key, [member](R& r, const Value* v) {
                    return store(r.*member, v, [](const Value& x) { return json::read::integer<T>(x); });
                  }};
}

// A record from an object (keys matched byte for byte, others skipped) or from an array holding
// every field in order.
template <class R>
Read<R> read_record(const Value& v, std::span<const Field<R>> fields) {
  R out{};
  if (v.kind() == Value::Kind::Array) {
    auto items = json::read::tuple(v, fields.size());
    if (!items) return std::unexpected(std::move(items.error()));
    for (std::size_t i = 0; i < fields.size(); ++i) {
      // In an array the readers get a real value, not nullptr, so an optional field without a
      // value has to be written as null.
      if (auto r = fields[i].read(out, &(**items)[i]); !r) return std::unexpected(std::move(r.error()));
    }
    return out;
  }
  if (v.kind() != Value::Kind::Object) return json::read::failure(json::invalid_type(v, "a map"), v);
  // The JSON reader has already refused a key given twice in one object.
  for (const auto& field : fields) {
    // Fields are read in table order, not in the order of the text. If two are bad, the error
    // names the one that comes first in the table.
    if (auto r = field.read(out, v.find(field.key)); !r) return std::unexpected(std::move(r.error()));
  }
  return out;
}

// The name may be missing: {} gives a track without one, while {"name":"English"} and ["English"]
// give the same named track.
Read<RawSub> read_sub(const Value& v) {
  static const Field<RawSub> fields[] = {text_field<RawSub>("name", &RawSub::name)};
  return read_record<RawSub>(v, fields);
}

// The keys are data here, not a fixed set, so there is no table and no array form.
// {"en":[{"name":"English"}],"de":[]} gives two entries, the second with no tracks. One bad track
// fails the whole map.
Read<LanguageMap> read_language_map(const Value& v) {
  if (v.kind() != Value::Kind::Object) return json::read::failure(json::invalid_type(v, "a map"), v);
  LanguageMap out;
  for (const auto& member : v.members()) {
    auto tracks = json::read::list(member.value, read_sub);
    if (!tracks) return std::unexpected(std::move(tracks.error()));
    out[member.key] = std::move(*tracks);
  }
  return out;
}

Read<RawFormat> read_format(const Value& v) {
  static const Field<RawFormat> fields[] = {
      {"format_id",
       [](RawFormat& r, const Value* x) -> Read<void> {
         // The one required field: null counts as missing, unlike in store. The error is built by
         // hand because an absent key leaves no value to pass to json::read::failure.
         if (!x || x->is_null()) return std::unexpected(json::Error{json::missing_field("format_id"), {}});
         auto t = json::read::text(*x);
         if (!t) return std::unexpected(std::move(t.error()));
         r.format_id = std::move(*t);
         return ok();
       }},
      text_field<RawFormat>("ext", &RawFormat::ext),
      int_field<RawFormat, std::uint32_t>("height", &RawFormat::height),
      f64_field<RawFormat>("fps", &RawFormat::fps),
      text_field<RawFormat>("vcodec", &RawFormat::vcodec),
      text_field<RawFormat>("acodec", &RawFormat::acodec),
      int_field<RawFormat, std::uint64_t>("filesize", &RawFormat::filesize),
      int_field<RawFormat, std::uint64_t>("filesize_approx", &RawFormat::filesize_approx),
      f64_field<RawFormat>("tbr", &RawFormat::tbr),
  };
  return read_record<RawFormat>(v, fields);
}

// A parse error and a record error both come out as text, so the caller can't tell which stage
// failed. The records own their strings, so the result may outlive `doc`.
template <class R>
std::expected<R, std::string> read_text(std::string_view text, std::span<const Field<R>> fields) {
  auto doc = json::parse(text);
  if (!doc) return std::unexpected(doc.error().text());
  auto r = read_record<R>(*doc, fields);
  if (!r) return std::unexpected(r.error().text());
  return std::move(*r);
}

}  // namespace

// {"_type":"playlist","title":null,"playlist_count":12} gives the type "playlist", no title and a
// count of 12. Keys outside this table are skipped, so the same text can be read again by
// read_raw_video.
std::expected<RawKind, std::string> read_raw_kind(std::string_view text) {
  static const Field<RawKind> fields[] = {
      text_field<RawKind>("_type", &RawKind::type),
      text_field<RawKind>("title", &RawKind::title),
      int_field<RawKind, std::uint64_t>("playlist_count", &RawKind::playlist_count),
  };
  return read_text<RawKind>(text, fields);
}

std::expected<RawVideo, std::string> read_raw_video(std::string_view text) {
  static const Field<RawVideo> fields[] = {
      text_field<RawVideo>("title", &RawVideo::title),
      f64_field<RawVideo>("duration", &RawVideo::duration),
      {"formats",
       [](RawVideo& r, const Value* x) -> Read<void> {
         // Only absence is excused here, leaving the list empty; a null is passed on to
         // json::read::list, whereas store would skip it.
         if (!x) return ok();
         auto list = json::read::list(*x, read_format);
         if (!list) return std::unexpected(std::move(list.error()));
         r.formats = std::move(*list);
         return ok();
       }},
      {"subtitles", [](RawVideo& r, const Value* x) { return store(r.subtitles, x, read_language_map); }},
      {"automatic_captions",
       [](RawVideo& r, const Value* x) { return store(r.automatic_captions, x, read_language_map); }},
      text_field<RawVideo>("language", &RawVideo::language),
      {"direct",
       [](RawVideo& r, const Value* x) -> Read<void> {
         // An absent key keeps the record's default of false; a null goes to json::read::boolean.
         if (!x) return ok();
         auto b = json::read::boolean(*x);
         if (!b) return std::unexpected(std::move(b.error()));
         r.direct = *b;
         return ok();
       }},
      text_field<RawVideo>("thumbnail", &RawVideo::thumbnail),
  };
  return read_text<RawVideo>(text, fields);
}

std::expected<RawEntry, std::string> read_raw_entry(std::string_view text) {
  // "_type" stands last here although `type` is the second member of RawEntry; the array form
  // follows this table, not the struct.
  static const Field<RawEntry> fields[] = {
      text_field<RawEntry>("id", &RawEntry::id),
      text_field<RawEntry>("url", &RawEntry::url),
      text_field<RawEntry>("webpage_url", &RawEntry::webpage_url),
      text_field<RawEntry>("title", &RawEntry::title),
      f64_field<RawEntry>("duration", &RawEntry::duration),
      int_field<RawEntry, std::uint64_t>("playlist_index", &RawEntry::playlist_index),
      int_field<RawEntry, std::uint64_t>("playlist_count", &RawEntry::playlist_count),
      text_field<RawEntry>("playlist_title", &RawEntry::playlist_title),
      text_field<RawEntry>("availability", &RawEntry::availability),
      text_field<RawEntry>("_type", &RawEntry::type),
  };
  return read_text<RawEntry>(text, fields);
}

}  // namespace video
