// JSON form of a download `Item` and its parts.
#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

#include "settings/settings_json.h"
#include "core/json_text.h"
#include "core/utf8.h"
#include "store/category_model.h"
#include "store/failure_json.h"
#include "store/internal/item_fields.h"
#include "store/internal/record_reader.h"
#include "store/internal/stored_text.h"
#include "store/internal/value_builders.h"
#include "store/list_json.h"

namespace store {
namespace {

using namespace detail;
using FC = FieldClass;

// Spelling and position both count. read_status casts the index found here to DownloadStatus and
// the writers index by the enum's value, so the order must stay that of the enum: "Stopped" is
// index 2 and reads as the status whose value is 2. With a changed spelling, lists already stored
// would no longer read.
constexpr std::array<std::string_view, 5> kStatusNames = {"Queued", "Downloading", "Stopped", "Complete", "Error"};
// The same rule holds for verify::HashAlgo: "Sha256", index 3, is cast to the enum. Writing uses
// verify::record_name and not this table, so the spellings of the two have to match for a checksum
// to read back.
constexpr std::array<std::string_view, 5> kAlgoNames = {"Crc32", "Md5", "Sha1", "Sha256", "Sha512"};

// Through named this takes "Queued" and {"Queued": null} alike, both index 0. The quick reader of
// the status field takes just the plain string.
Read<DownloadStatus> read_status(const json::Value& v) {
  auto i = named(v, "DownloadStatus", kStatusNames);
  if (!i) return std::unexpected(std::move(i.error()));
  return static_cast<DownloadStatus>(*i);
}

// The digit's value from 0 to 15, or -1 for any other character. Upper case is taken too, though
// hex_text writes lower case.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes two digits to a byte: "0aFF" gives 0x0A and 0xFF. An empty string gives an empty vector
// and not a failure.
Read<std::vector<std::uint8_t>> read_hex(const json::Value& v) {
  auto s = text(v);
  if (!s) return std::unexpected(std::move(s.error()));
  // Checked before the loop, which takes the digits in pairs.
  if (s->size() % 2 != 0) return failure(json::invalid_value(v, "an even number of hex digits"), v);
  std::vector<std::uint8_t> out;
  out.reserve(s->size() / 2);
  for (std::size_t i = 0; i < s->size(); i += 2) {
    const int hi = hex_digit((*s)[i]), lo = hex_digit((*s)[i + 1]);
    // Tested before the sum, as a -1 would still make a byte: "g0" would give -16, stored as 0xF0.
    if (hi < 0 || lo < 0) return failure(json::invalid_value(v, "hex digits"), v);
    out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  return out;
}

// High four bits first, two digits a byte: 0xAF becomes "af", and read_hex gets the same bytes
// back.
std::string hex_text(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const std::uint8_t b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 0xf];
  }
  return out;
}

// Reads what hash_value and put_hash write; a key changed here has to change in both of them.
constexpr std::array<Field<verify::Hash>, 2> kHashFields = {{
    {"algo", FC::required,
     [](verify::Hash& h, const json::Value& v) -> Read<void> {
       auto i = named(v, "HashAlgo", kAlgoNames);
       if (!i) return std::unexpected(std::move(i.error()));
       h.algo = static_cast<verify::HashAlgo>(*i);
       return {};
     }},
    {"value", FC::required, [](verify::Hash& h, const json::Value& v) { return assign(h.value, read_hex(v)); }},
}};

Read<verify::Hash> read_hash(const json::Value& v) { return read_record(v, "Hash", kHashFields); }
// The digits of hex_text are plain ASCII, so the string is built directly, without text_value's
// check for undecodable bytes.
json::Value hash_value(const verify::Hash& h) {
  return ObjectBuilder()
      .add("algo", json::Value::string(std::string(verify::record_name(h.algo)), {}))
      .add("value", json::Value::string(hex_text(h.value), {}))
      .build();
}

// The key "tracker" fills the member `address`. The key is the stored form, so renaming the member
// must leave it alone.
constexpr std::array<Field<LeftOutTracker>, 2> kLeftOutFields = {{
    {"tracker", FC::required, [](LeftOutTracker& t, const json::Value& v) { return assign(t.address, text(v)); }},
    {"why", FC::required, [](LeftOutTracker& t, const json::Value& v) { return assign(t.why, text(v)); }},
}};

// A new entry needs its line in torrent_value and in put_torrent, at the same place in both. Keys
// and members may differ: "left_out_trackers" fills `left_out`.
constexpr std::array<Field<TorrentSpec>, 9> kTorrentFields = {{
    {"hash", FC::required, [](TorrentSpec& t, const json::Value& v) { return assign(t.hash, text(v)); }},
    {"files", FC::optional,
     [](TorrentSpec& t, const json::Value& v) {
       // Null and an empty array stay apart: null leaves `files` without a value, [] gives a list
       // with no entries, [0, 2] a list of two. Both writers keep the difference.
       return assign(t.files, optional(v, [](const json::Value& x) { return list(x, integer<std::uint64_t>); }));
     }},
    {"folder", FC::required, [](TorrentSpec& t, const json::Value& v) { return assign(t.folder, path(v)); }},
    {"uploaded", FC::defaulted,
     [](TorrentSpec& t, const json::Value& v) { return assign(t.uploaded, integer<std::uint64_t>(v)); }},
    {"seeded_secs", FC::defaulted,
     [](TorrentSpec& t, const json::Value& v) { return assign(t.seeded_secs, integer<std::uint64_t>(v)); }},
    {"upload_limit", FC::defaulted,
     [](TorrentSpec& t, const json::Value& v) {
       return assign(t.upload_limit, optional(v, integer<std::uint64_t>));
     }},
    {"in_order", FC::defaulted, [](TorrentSpec& t, const json::Value& v) { return assign(t.in_order, boolean(v)); }},
    {"ends_first", FC::defaulted,
     [](TorrentSpec& t, const json::Value& v) { return assign(t.ends_first, boolean(v)); }},
    {"left_out_trackers", FC::defaulted,
     [](TorrentSpec& t, const json::Value& v) {
       return assign(t.left_out, list(v, [](const json::Value& x) { return read_record(x, "LeftOutTracker", kLeftOutFields); }));
     }},
}};

// Used by item_value, while put_torrent writes the same record as text without building a tree.
// Keys and their order must be the same in both, or the two ways of writing an item would give
// different text.
json::Value torrent_value(const TorrentSpec& t) {
  return ObjectBuilder()
      .add("hash", text_value(t.hash))
      .add("files", optional_value(t.files, [](const auto& f) { return list_value(f, number_value<std::uint64_t>); }))
      .add("folder", path_value(t.folder))
      .add("uploaded", number_value(t.uploaded))
      .add("seeded_secs", number_value(t.seeded_secs))
      .add("upload_limit", optional_value(t.upload_limit, number_value<std::uint64_t>))
      .add("in_order", bool_value(t.in_order))
      .add("ends_first", bool_value(t.ends_first))
      .add("left_out_trackers", list_value(t.left_out, [](const LeftOutTracker& l) {
             return ObjectBuilder().add("tracker", text_value(l.address)).add("why", text_value(l.why)).build();
           }))
      .build();
}

constexpr std::array<Field<VideoSpec>, 2> kVideoFields = {{
    {"selector", FC::required, [](VideoSpec& s, const json::Value& v) { return assign(s.selector, text(v)); }},
    {"subs", FC::defaulted, [](VideoSpec& s, const json::Value& v) { return assign(s.subs, settings::read_subs(v)); }},
}};
// put_item goes through this tree as well, so a new member needs adding only here and in
// kVideoFields.
json::Value video_value(const VideoSpec& s) {
  return ObjectBuilder().add("selector", text_value(s.selector)).add("subs", settings::subs_value(s.subs)).build();
}

constexpr std::array<Field<GallerySpec>, 1> kGalleryFields = {{
    {"limit", FC::defaulted,
     [](GallerySpec& g, const json::Value& v) { return assign(g.limit, optional(v, integer<std::uint64_t>)); }},
}};
// A gallery without a limit becomes {"limit": null}, which is not the same as no gallery: for
// that, item_value leaves the whole member out.
json::Value gallery_value(const GallerySpec& g) {
  return ObjectBuilder().add("limit", optional_value(g.limit, number_value<std::uint64_t>)).build();
}

constexpr std::array<Field<RemoteSpec>, 3> kRemoteFields = {{
    {"account", FC::required,
     [](RemoteSpec& r, const json::Value& v) { return assign(r.account, integer<std::uint64_t>(v)); }},
    {"transfer", FC::defaulted,
     [](RemoteSpec& r, const json::Value& v) { return assign(r.transfer, optional(v, text)); }},
    {"folder", FC::required, [](RemoteSpec& r, const json::Value& v) { return assign(r.folder, path(v)); }},
}};
// transfer is written as null when there is none. put_item writes the same three members by hand
// and has to keep their order.
json::Value remote_value(const RemoteSpec& r) {
  return ObjectBuilder()
      .add("account", number_value(r.account))
      .add("transfer", optional_value(r.transfer, text_value))
      .add("folder", path_value(r.folder))
      .build();
}

// There is no entry for the password that package_value leaves out, so a package read back has the
// password of a fresh PackageTag.
constexpr std::array<Field<PackageTag>, 4> kPackageFields = {{
    {"id", FC::required, [](PackageTag& p, const json::Value& v) { return assign(p.id, integer<std::uint64_t>(v)); }},
    {"name", FC::required, [](PackageTag& p, const json::Value& v) { return assign(p.name, text(v)); }},
    {"extract", FC::required, [](PackageTag& p, const json::Value& v) { return assign(p.extract, boolean(v)); }},
    {"delete_after", FC::required,
     [](PackageTag& p, const json::Value& v) { return assign(p.delete_after, boolean(v)); }},
}};
json::Value package_value(const PackageTag& p) {  // the password stays in memory
  return ObjectBuilder()
      .add("id", number_value(p.id))
      .add("name", text_value(p.name))
      .add("extract", bool_value(p.extract))
      .add("delete_after", bool_value(p.delete_after))
      .build();
}

// Checks the text by parsing it as IPv4, then as IPv6, and returns it as it was spelled; the
// parsed bytes are thrown away.
Read<std::string> ip_text(const json::Value& v) {
  auto s = text(v);
  if (!s) return s;
  // Sixteen bytes hold an IPv6 address, the larger of the two forms; inet_pton fills four of them
  // for IPv4.
  unsigned char buffer[16];
  if (::inet_pton(AF_INET, s->c_str(), buffer) == 1 || ::inet_pton(AF_INET6, s->c_str(), buffer) == 1) return s;
  return failure("invalid IP address syntax", v);
}

constexpr std::array<Field<ServerInfo>, 4> kServerFields = {{
    {"ip", FC::defaulted, [](ServerInfo& s, const json::Value& v) { return assign(s.ip, optional(v, ip_text)); }},
    {"rtt_ms", FC::defaulted,
     [](ServerInfo& s, const json::Value& v) { return assign(s.rtt_ms, optional(v, integer<std::uint32_t>)); }},
    {"proxied", FC::defaulted, [](ServerInfo& s, const json::Value& v) { return assign(s.proxied, boolean(v)); }},
    {"cdn", FC::defaulted, [](ServerInfo& s, const json::Value& v) { return assign(s.cdn, optional(v, text)); }},
}};
json::Value server_value(const ServerInfo& s) {
  return ObjectBuilder()
      .add("ip", optional_value(s.ip, text_value))
      .add("rtt_ms", optional_value(s.rtt_ms, number_value<std::uint32_t>))
      .add("proxied", bool_value(s.proxied))
      .add("cdn", optional_value(s.cdn, text_value))
      .build();
}

// An entry is stored as an array of two and not as an object: [5, "Started"] gives time 5 and the
// text. Both writers put them in this order.
Read<LogEntry> read_log_entry(const json::Value& v) {
  auto items = tuple(v, 2);
  if (!items) return std::unexpected(std::move(items.error()));
  LogEntry e;
  if (auto r = assign(e.time, integer<std::int64_t>((**items)[0])); !r) return std::unexpected(std::move(r.error()));
  if (auto r = assign(e.text, text((**items)[1])); !r) return std::unexpected(std::move(r.error()));
  return e;
}


// The quick readers of an item's scalar members (json::record::Field::quick): each takes what its
// field's reader reads without a failure, reads it the same, and leaves anything else to it.
using json::Scalar;
using Kind = json::Value::Kind;

// An integer as integer<std::uint64_t> reads one: digits alone, within range.
std::optional<std::uint64_t> quick_u64(const Scalar& v) {
  // An empty text would pass all_of, so it is refused by itself. A sign, a fraction or an exponent
  // ("-1", "1.0", "1e3") fails the digit test and is left to the tree reader.
  if (v.kind != Kind::Number || v.text.empty() ||
      !std::all_of(v.text.begin(), v.text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  std::uint64_t out = 0;
  const auto [end, ec] = std::from_chars(v.text.data(), v.text.data() + v.text.size(), out);
  // 18446744073709551615 is the largest value that fits; with one more, from_chars reports out of
  // range and the number goes to the tree reader, which has the error text.
  if (ec != std::errc() || end != v.text.data() + v.text.size()) return std::nullopt;
  return out;
}

// `target` is written on success alone, so after a false the item is as it was.
bool quick_u64_to(std::uint64_t& target, const Scalar& v) {
  const auto n = quick_u64(v);
  if (!n) return false;
  target = *n;
  return true;
}

// Null counts as read and gives none; false means the value was neither null nor plain digits
// within range.
bool quick_optional_u64(std::optional<std::uint64_t>& target, const Scalar& v) {
  if (v.kind == Kind::Null) {
    target.reset();
    return true;
  }
  const auto n = quick_u64(v);
  if (!n) return false;
  target = *n;
  return true;
}

// The characters are copied, so the item's string does not depend on the text the scalar was read
// from.
bool quick_text(std::string& target, const Scalar& v) {
  if (v.kind != Kind::String) return false;
  target.assign(v.text);
  return true;
}

// An empty string gives a present, empty text; only null gives none.
bool quick_optional_text(std::optional<std::string>& target, const Scalar& v) {
  if (v.kind == Kind::Null) {
    target.reset();
    return true;
  }
  if (v.kind != Kind::String) return false;
  target.emplace(v.text);
  return true;
}

// Undoes the U+0000 escapes as path does: U+0000 followed by "ff" becomes the single byte 0xFF. A
// broken escape returns false, which leaves the failure for path to report.
bool quick_path(std::filesystem::path& target, const Scalar& v) {
  if (v.kind != Kind::String) return false;
  auto p = path_from_text(v.text);
  if (!p) return false;
  target = std::move(*p);
  return true;
}

// Null is not taken for false; it is left to the tree reader.
bool quick_bool(bool& target, const Scalar& v) {
  if (v.kind != Kind::Bool) return false;
  target = v.boolean;
  return true;
}

// A sub-record read from its tree: null is none, anything else its reader's.
template <class T>
bool quick_none(std::optional<T>& target, const Scalar& v) {
  if (v.kind != Kind::Null) return false;
  target.reset();
  return true;
}

// Each entry holds the stored name, its class, the reader for a tree and the quick reader for a
// scalar. Both readers must agree on whatever the quick one accepts, since which of them runs must
// not change the item. A field put in between others would shift the places of those after it. A
// new one also needs its line in item_value and put_item, and a larger kItemFieldCount.
constexpr std::array<Field<Item>, kItemFieldCount> kItemFields = {{
    {"id", FC::required, [](Item& i, const json::Value& v) { return assign(i.id, integer<std::uint64_t>(v)); },
     [](Item& i, const Scalar& v) { return quick_u64_to(i.id, v); }},
    {"url", FC::required, [](Item& i, const json::Value& v) { return assign(i.url, read_url(v)); },
     [](Item& i, const Scalar& v) {
       // read_address is shared with read_url, so both take the same addresses; a refused one is
       // left to read_url, which words the error.
       if (v.kind != Kind::String) return false;
       auto address = read_address(v.text);
       if (!address) return false;
       i.url = std::move(*address);
       return true;
     }},
    {"file_name", FC::required, [](Item& i, const json::Value& v) { return assign(i.file_name, text(v)); },
     [](Item& i, const Scalar& v) { return quick_text(i.file_name, v); }},
    {"dest", FC::required, [](Item& i, const json::Value& v) { return assign(i.dest, path(v)); },
     [](Item& i, const Scalar& v) { return quick_path(i.dest, v); }},
    {"size", FC::optional,
     [](Item& i, const json::Value& v) { return assign(i.size, optional(v, integer<std::uint64_t>)); },
     [](Item& i, const Scalar& v) { return quick_optional_u64(i.size, v); }},
    {"downloaded", FC::required,
     [](Item& i, const json::Value& v) { return assign(i.downloaded, integer<std::uint64_t>(v)); },
     [](Item& i, const Scalar& v) { return quick_u64_to(i.downloaded, v); }},
    {"status", FC::required, [](Item& i, const json::Value& v) { return assign(i.status, read_status(v)); },
     [](Item& i, const Scalar& v) {
       if (v.kind != Kind::String) return false;
       // The position is the enum's value, as in read_status. An unknown name returns false, so
       // that named can list the accepted ones.
       for (std::size_t n = 0; n < kStatusNames.size(); ++n) {
         if (kStatusNames[n] == v.text) {
           i.status = static_cast<DownloadStatus>(n);
           return true;
         }
       }
       return false;
     }},
    {"category", FC::required,
     [](Item& i, const json::Value& v) { return assign(i.category, settings::read_category(v)); },
     [](Item& i, const Scalar& v) {
       if (v.kind != Kind::String) return false;  // a custom category's object comes as its tree
       // The text is wrapped in a value so that settings::read_category alone decides which names
       // exist, and no second list of them is kept here.
       auto category = settings::read_category(json::Value::string(std::string(v.text), {}));
       if (!category) return false;
       i.category = *category;
       return true;
     }},
    {"description", FC::required, [](Item& i, const json::Value& v) { return assign(i.description, text(v)); },
     [](Item& i, const Scalar& v) { return quick_text(i.description, v); }},
    {"last_try", FC::optional, [](Item& i, const json::Value& v) { return assign(i.last_try, optional(v, text)); },
     [](Item& i, const Scalar& v) { return quick_optional_text(i.last_try, v); }},
    {"error", FC::optional, [](Item& i, const json::Value& v) { return assign(i.error, optional(v, text)); },
     [](Item& i, const Scalar& v) { return quick_optional_text(i.error, v); }},
    {"resumable", FC::optional,
     [](Item& i, const json::Value& v) { return assign(i.resumable, optional(v, boolean)); },
     [](Item& i, const Scalar& v) {
       // Three states are kept: null is none, which is not the same as false.
       if (v.kind == Kind::Null) {
         i.resumable.reset();
         return true;
       }
       if (v.kind != Kind::Bool) return false;
       i.resumable = v.boolean;
       return true;
     }},
    {"checksum", FC::defaulted,
     [](Item& i, const json::Value& v) { return assign(i.checksum, optional(v, read_hash)); },
     [](Item& i, const Scalar& v) { return quick_none(i.checksum, v); }},
    {"added", FC::defaulted, [](Item& i, const json::Value& v) { return assign(i.added, optional(v, text)); },
     [](Item& i, const Scalar& v) { return quick_optional_text(i.added, v); }},
    {"own_limit", FC::defaulted,
     [](Item& i, const json::Value& v) { return assign(i.own_limit, optional(v, integer<std::uint64_t>)); },
     [](Item& i, const Scalar& v) { return quick_optional_u64(i.own_limit, v); }},
    {"video", FC::defaulted,
     [](Item& i, const json::Value& v) {
       return assign(i.video, optional(v, [](const json::Value& x) { return read_record(x, "VideoSpec", kVideoFields); }));
     },
     [](Item& i, const Scalar& v) { return quick_none(i.video, v); }},
    {"torrent", FC::defaulted,
     [](Item& i, const json::Value& v) {
       return assign(i.torrent,
                     optional(v, [](const json::Value& x) { return read_record(x, "TorrentSpec", kTorrentFields); }));
     },
     [](Item& i, const Scalar& v) { return quick_none(i.torrent, v); }},
    {"gallery", FC::defaulted,
     [](Item& i, const json::Value& v) {
       return assign(i.gallery,
                     optional(v, [](const json::Value& x) { return read_record(x, "GallerySpec", kGalleryFields); }));
     },
     [](Item& i, const Scalar& v) { return quick_none(i.gallery, v); }},
    {"log", FC::defaulted, [](Item& i, const json::Value& v) { return assign(i.log, list(v, read_log_entry)); },
     [](Item& i, const Scalar& v) {
       if (v.kind != Kind::Array) return false;  // only an empty one comes so
       // Emptied and not just left alone, so the result does not depend on what the item held
       // before.
       i.log.clear();
       return true;
     }},
    {"name_from_url", FC::defaulted,
     [](Item& i, const json::Value& v) { return assign(i.name_from_url, boolean(v)); },
     [](Item& i, const Scalar& v) { return quick_bool(i.name_from_url, v); }},
    {"package", FC::defaulted,
     [](Item& i, const json::Value& v) {
       return assign(i.package,
                     optional(v, [](const json::Value& x) { return read_record(x, "PackageTag", kPackageFields); }));
     },
     [](Item& i, const Scalar& v) { return quick_none(i.package, v); }},
    {"server", FC::defaulted,
     [](Item& i, const json::Value& v) {
       return assign(i.server, optional(v, [](const json::Value& x) { return read_record(x, "Seen", kServerFields); }));
     },
     [](Item& i, const Scalar& v) { return quick_none(i.server, v); }},
    {"direct", FC::defaulted, [](Item& i, const json::Value& v) { return assign(i.direct, boolean(v)); },
     [](Item& i, const Scalar& v) { return quick_bool(i.direct, v); }},
    {"remote", FC::defaulted,
     [](Item& i, const json::Value& v) {
       return assign(i.remote,
                     optional(v, [](const json::Value& x) { return read_record(x, "RemoteSpec", kRemoteFields); }));
     },
     [](Item& i, const Scalar& v) { return quick_none(i.remote, v); }},
    {"replaces", FC::defaulted, [](Item& i, const json::Value& v) { return assign(i.replaces, optional(v, path)); },
     [](Item& i, const Scalar& v) {
       if (v.kind == Kind::Null) {
         i.replaces.reset();
         return true;
       }
       // Read into a local first: a refused path must not leave `replaces` holding an empty one.
       std::filesystem::path p;
       if (!quick_path(p, v)) return false;
       i.replaces = std::move(p);
       return true;
     }},
    // Last, so that the array form of older lists keeps its places.
    {"failure", FC::defaulted,
     [](Item& i, const json::Value& v) -> Read<void> {
       // This field cannot make the item fail: whatever read_failure makes of the value is stored,
       // and success is returned.
       i.failure = read_failure(v);
       return {};
     },
     [](Item& i, const Scalar&) {
       i.failure.reset();  // only an object holds one
       return true;
     }},
}};

// The item's text written straight from the records, byte for byte as its tree's text is laid out
// (settings::append_pretty_text at a level, or settings::one_line_text): members in the tree's
// order, texts and paths escaped as their values are, a sub-record without a writer of its own
// through its tree.
class ItemWriter {
 public:
  // On one line without blanks.
  explicit ItemWriter(std::string& out) : out_(out) {}
  // Each member and element on a line of its own, the value standing at nesting level `level`.
  ItemWriter(std::string& out, std::size_t level) : out_(out), lines_(true), level_(level) {}

  // The level goes up before the first member, so members stand one step further in than the line
  // of the brace, and first_ spares that member its comma. Each open needs its close, which takes
  // the level down again.
  ItemWriter& open() {
    out_ += '{';
    first_ = true;
    ++level_;
    return *this;
  }
  void close() { end('}'); }
  // What parts the member from the one before, its indent and its key (a plain ASCII word), put
  // in one piece.
  ItemWriter& key(std::string_view name) {
    // An offset and not a pointer, because the buffer may move when it grows.
    const std::size_t at = out_.size();
    // Room for the longest case: lead's 2 * level_ + 2 bytes, the name, two quotes, a colon and a
    // blank. A second member "id" at level 3 uses all of it, 8 + 2 + 4 = 14 bytes. On one line the
    // same key takes 6, and the returned size cuts off the rest.
    out_.resize_and_overwrite(at + 2 * level_ + name.size() + 6, [&](char* text, std::size_t) {
      char* end = lead(text + at);
      *end++ = '"';
      end = std::copy(name.begin(), name.end(), end);
      *end++ = '"';
      *end++ = ':';
      if (lines_) *end++ = ' ';
      // Counted from the string's start and not from `at`, since the operation takes the new
      // length of the whole string.
      return static_cast<std::size_t>(end - text);
    });
    // Set after the lambda has run, as lead reads first_ to decide on the comma.
    first_ = false;
    return *this;
  }
  // Like the other value writers, this puts nothing in front of the value: inside a container, key
  // or element must come just before.
  void null() { out_.append("null", 4); }
  void boolean(bool b) {
    if (b)
      out_.append("true", 4);
    else
      out_.append("false", 5);
  }
  template <std::integral T>
  void number(T n) {
    // A 64-bit integer needs at most 20 characters, as in 18446744073709551615 or
    // -9223372036854775808, so 24 suffice and ec is not looked at.
    std::array<char, 24> digits{};
    const auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), n);
    out_.append(digits.data(), end);
  }
  // Undecodable bytes become U+FFFD here as in text_value's valid_text.
  void text(std::string_view s) { json::append_string(out_, s); }
  void path(const std::filesystem::path& p) {
    // A path of valid UTF-8 is its own stored form and needs no copy. Any other must go through
    // path_to_text first: append_string alone would turn its undecodable bytes into U+FFFD, and
    // the path would not read back.
    if (utf8::valid(p.native()))
      json::append_string(out_, p.native());
    else
      json::append_string(out_, path_to_text(p));
  }
  // The current level is handed on, so the nested lines of the tree line up with the members
  // around them.
  void tree(const json::Value& v) {
    if (lines_)
      settings::append_pretty_text(out_, v, level_);
    else
      out_ += settings::one_line_text(v);
  }
  // `write` has to put exactly one value, as null does in its place.
  template <class T, class F>
  void optional(const std::optional<T>& o, F write) {
    if (o)
      write(*o);
    else
      null();
  }
  // An array: each element is written after element().
  void open_array() {
    // The bracket gets no separator of its own; for an array inside an array, element has to come
    // first, as put_item does for log entries.
    out_ += '[';
    first_ = true;
    ++level_;
  }
  void close_array() { end(']'); }
  // An array of `items`, each written by `write` after element().
  template <class T, class F>
  void list(const std::vector<T>& items, F write) {
    open_array();
    // `write` must begin with element; without it the items would run together with no comma.
    for (const T& item : items) write(item);
    close_array();
  }
  // What comes before the next element of an array.
  ItemWriter& element() {
    next();
    return *this;
  }

 private:
  void indent() { out_.append(2 * level_, ' '); }
  // What comes before a member or element, from `at`; gives where it ends (at most 2 * level_ + 2
  // bytes on).
  char* lead(char* at) const {
    // At level 3 a second member gets a comma, a newline and six blanks, 8 bytes; a first one gets
    // 7. In the one-line form the comma is all there is.
    if (!first_) *at++ = ',';
    if (lines_) {
      *at++ = '\n';
      at = std::fill_n(at, 2 * level_, ' ');
    }
    return at;
  }
  void next() {
    const std::size_t at = out_.size();
    // Asks for the longest lead and returns the real length, which in the one-line form is one
    // byte or none.
    out_.resize_and_overwrite(at + 2 * level_ + 2,
                              [&](char* text, std::size_t) { return static_cast<std::size_t>(lead(text + at) - text); });
    first_ = false;
  }
  // An empty container closes on its line; a full one on a line of its own at its level.
  void end(char bracket) {
    // Lowered before indenting, so the closing bracket lines up with the line that opened it.
    --level_;
    // first_ still being true means that nothing was written since the opening bracket, and the
    // result is {} or [].
    if (lines_ && !first_) {
      out_ += '\n';
      indent();
    }
    out_ += bracket;
    // The container just closed is itself a member or element of its parent, so whatever follows
    // there needs a comma.
    first_ = false;
  }

  // Belongs to the caller and must outlive the writer; text is added at its end, and what it held
  // before stays.
  std::string& out_;
  bool lines_ = false;
  // Counted in the one-line form too, where it affects only the room asked for.
  std::size_t level_ = 0;
  // One flag serves all depths without a stack: opening sets it, and after a close the parent is
  // known to hold something, so false is right there.
  bool first_ = true;
};

// Same members in the same order as hash_value, so that both ways of writing give the same text.
void put_hash(ItemWriter& w, const verify::Hash& h) {
  w.open().key("algo").text(verify::record_name(h.algo));
  w.key("value").text(hex_text(h.value));
  w.close();
}

void put_torrent(ItemWriter& w, const TorrentSpec& t) {
  w.open().key("hash").text(t.hash);
  // No value is written as null; a present list opens an array, in which element parts the
  // numbers: [0,2] on one line.
  w.key("files").optional(t.files, [&](const auto& files) { w.list(files, [&](std::uint64_t f) { w.element().number(f); }); });
  w.key("folder").path(t.folder);
  w.key("uploaded").number(t.uploaded);
  w.key("seeded_secs").number(t.seeded_secs);
  w.key("upload_limit").optional(t.upload_limit, [&](std::uint64_t n) { w.number(n); });
  w.key("in_order").boolean(t.in_order);
  w.key("ends_first").boolean(t.ends_first);
  w.key("left_out_trackers").list(t.left_out, [&](const LeftOutTracker& l) {
    // The separator has to come before the brace, so element is called first. open then starts
    // afresh for the members inside.
    w.element().open().key("tracker").text(l.address);
    w.key("why").text(l.why);
    w.close();
  });
  w.close();
}

// A built-in category is a plain string, a custom one an object such as {"Custom": 7}. This has to
// match what settings::category_value gives item_value, and what settings::read_category reads.
void put_category(ItemWriter& w, const Category& category) {
  if (const auto* builtin = std::get_if<settings::BuiltinCategory>(&category)) {
    w.text(model::english_name(*builtin));
    return;
  }
  w.open().key("Custom").number(std::get<settings::CustomCategoryId>(category).id);
  w.close();
}

}  // namespace

namespace detail {

// Lets code outside the unnamed namespace use the same table; the reference stays valid for the
// whole run.
const std::array<Field<Item>, kItemFieldCount>& item_fields() { return kItemFields; }

std::expected<url::Url, url::UrlError> read_address(std::string_view text) {
  // Stored addresses are in their normal form, which is read back without parsing them anew.
  auto parsed = url::Url::parse_stored(text);
  // The error of parse_stored is kept when the magnet form fails as well, because `parsed` is
  // replaced only after magnet has succeeded.
  if (!parsed && url::Url::magnet(text)) parsed = url::Url::magnet(text);  // a torrent download's address
  return parsed;
}

Read<url::Url> read_url(const json::Value& v) {
  const std::string* s = v.as_string();
  // text is called for its error alone, so a value of the wrong type is reported as in the other
  // text fields.
  if (s == nullptr) return std::unexpected(text(v).error());
  auto parsed = read_address(*s);
  // The failure carries the parser's message, followed by the address in quotes.
  if (!parsed) return failure(std::string(parsed.error().message()) + ": " + json::quoted(*s), v);
  return std::move(*parsed);
}

}  // namespace detail

std::expected<Item, json::Error> read_item(const json::Value& value) { return read_record(value, "Item", kItemFields); }

// Must stay the same, member for member, as put_item, which writes this tree's text directly. The
// members up to torrent, and log, are written for every item, with null for an absent value; the
// others appear only when set.
json::Value item_value(const Item& i) {
  ObjectBuilder b;
  b.add("id", number_value(i.id))
      .add("url", text_value(i.url.href()))
      .add("file_name", text_value(i.file_name))
      .add("dest", path_value(i.dest))
      .add("size", optional_value(i.size, number_value<std::uint64_t>))
      .add("downloaded", number_value(i.downloaded))
      .add("status", json::Value::string(std::string(kStatusNames[static_cast<std::size_t>(i.status)]), {}))
      .add("category", settings::category_value(i.category))
      .add("description", text_value(i.description))
      .add("last_try", optional_value(i.last_try, text_value))
      .add("error", optional_value(i.error, text_value))
      .add("resumable", optional_value(i.resumable, bool_value))
      .add("checksum", optional_value(i.checksum, hash_value))
      .add("added", optional_value(i.added, text_value))
      .add("own_limit", optional_value(i.own_limit, number_value<std::uint64_t>))
      .add("video", optional_value(i.video, video_value))
      .add("torrent", optional_value(i.torrent, torrent_value));
  // Left out altogether when there is none, where video and torrent above become null.
  if (i.gallery) b.add("gallery", gallery_value(*i.gallery));
  // Time first, then text, as read_log_entry takes them by position. An empty log is still
  // written, as [].
  b.add("log", list_value(i.log, [](const LogEntry& e) {
    return array_value({number_value(e.time), text_value(e.text)});
  }));
  // Left out when false, so the value written is a constant.
  if (i.name_from_url) b.add("name_from_url", bool_value(true));
  if (i.package) b.add("package", package_value(*i.package));
  if (i.server) b.add("server", server_value(*i.server));
  if (i.direct) b.add("direct", bool_value(true));
  if (i.remote) b.add("remote", remote_value(*i.remote));
  if (i.replaces) b.add("replaces", path_value(*i.replaces));
  if (i.failure) b.add("failure", failure_value(*i.failure));
  return b.build();
}

namespace {

// Writes one item where the writer's string ends, a key and then its value each time. A member
// changed here has to change in item_value too, and its name in kItemFields. On one line an item
// begins {"id":7,"url": and goes on in this order.
void put_item(ItemWriter& w, const Item& i) {
  w.open().key("id").number(i.id);
  w.key("url").text(i.url.href());
  w.key("file_name").text(i.file_name);
  w.key("dest").path(i.dest);
  w.key("size").optional(i.size, [&](std::uint64_t n) { w.number(n); });
  w.key("downloaded").number(i.downloaded);
  // The enum's value is the index, so the status has to be one of the five named.
  w.key("status").text(kStatusNames[static_cast<std::size_t>(i.status)]);
  // The key stands alone because put_category chooses between a string and an object for the
  // value.
  w.key("category");
  put_category(w, i.category);
  w.key("description").text(i.description);
  w.key("last_try").optional(i.last_try, [&](const std::string& s) { w.text(s); });
  w.key("error").optional(i.error, [&](const std::string& s) { w.text(s); });
  w.key("resumable").optional(i.resumable, [&](bool b) { w.boolean(b); });
  w.key("checksum").optional(i.checksum, [&](const verify::Hash& h) { put_hash(w, h); });
  w.key("added").optional(i.added, [&](const std::string& s) { w.text(s); });
  w.key("own_limit").optional(i.own_limit, [&](std::uint64_t n) { w.number(n); });
  // tree writes the braces itself, so open and close are not called here.
  w.key("video").optional(i.video, [&](const VideoSpec& v) { w.tree(video_value(v)); });
  w.key("torrent").optional(i.torrent, [&](const TorrentSpec& t) { put_torrent(w, t); });
  if (i.gallery) {
    // A gallery without a limit still makes an object, {"limit":null} on one line, and so reads
    // back as a gallery.
    w.key("gallery").open().key("limit").optional(i.gallery->limit, [&](std::uint64_t n) { w.number(n); });
    w.close();
  }
  w.key("log").list(i.log, [&](const LogEntry& e) {
    // This element is for the entry's place in the log, the two below for its time and text; on
    // one line an entry comes out as [5,"Started"].
    w.element().open_array();
    w.element().number(e.time);
    w.element().text(e.text);
    w.close_array();
  });
  if (i.name_from_url) w.key("name_from_url").boolean(true);
  if (i.package) {
    // The same four members as package_value, in its order, and no password here either.
    w.key("package").open().key("id").number(i.package->id);
    w.key("name").text(i.package->name);
    w.key("extract").boolean(i.package->extract);
    w.key("delete_after").boolean(i.package->delete_after);
    w.close();
  }
  if (i.server) {
    const ServerInfo& s = *i.server;
    // ip, rtt_ms and cdn are written as null when missing, as in server_value; only the server as
    // a whole can be absent.
    w.key("server").open().key("ip").optional(s.ip, [&](const std::string& t) { w.text(t); });
    w.key("rtt_ms").optional(s.rtt_ms, [&](std::uint32_t n) { w.number(n); });
    w.key("proxied").boolean(s.proxied);
    w.key("cdn").optional(s.cdn, [&](const std::string& t) { w.text(t); });
    w.close();
  }
  if (i.direct) w.key("direct").boolean(true);
  if (i.remote) {
    const RemoteSpec& r = *i.remote;
    // The brace is the value of "remote", so open follows key directly; the close below returns to
    // the item's own members.
    w.key("remote").open().key("account").number(r.account);
    w.key("transfer").optional(r.transfer, [&](const std::string& t) { w.text(t); });
    w.key("folder").path(r.folder);
    w.close();
  }
  if (i.replaces) w.key("replaces").path(*i.replaces);
  // failure_value gives the tree for both ways of writing, so this record's members are decided in
  // one place.
  if (i.failure) w.key("failure").tree(failure_value(*i.failure));
  w.close();
}

}  // namespace

// The item is laid out as standing at nesting level 2: its members are indented by six blanks and
// its closing brace by four. The opening brace goes right where `out` ends, so what belongs before
// it, indent included, is for the caller to write.
void append_item_text(std::string& out, const Item& item) {
  ItemWriter w(out, 2);
  put_item(w, item);
}

// Indented as for level 2 and not from the left edge, so the result equals the piece
// append_item_text adds.
std::string item_text(const Item& item) {
  std::string out;
  append_item_text(out, item);
  return out;
}

// No line break is added at the end and nothing in front; whatever parts one item from the next is
// for the caller to write.
void append_item_line(std::string& out, const Item& item) {
  ItemWriter w(out);
  put_item(w, item);
}

}  // namespace store
