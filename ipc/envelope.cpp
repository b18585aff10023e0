#include "ipc/envelope.h"

#include "core/json_text.h"
#include "core/json_value.h"
#include "ipc/internal/text.h"

#include <openssl/crypto.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <array>
#include <bitset>
#include <charconv>
#include <cmath>
#include <type_traits>
#include <variant>

namespace ipc {
namespace {

using Field = std::variant<std::optional<std::string> LaunchRequest::*, bool LaunchRequest::*,
                           std::optional<bool> LaunchRequest::*, std::optional<std::uint64_t> LaunchRequest::*,
                           std::vector<std::uint64_t> LaunchRequest::*, std::vector<std::string> LaunchRequest::*,
                           std::vector<BrowserCookie> LaunchRequest::*>;

struct ChannelMember {
  std::string_view name;
  Field field;
};

// Channel order: the order in which members are written.
const std::array<ChannelMember, 34> kMembers{{
    {"url", &LaunchRequest::url},
    {"dir", &LaunchRequest::dir},
    {"name", &LaunchRequest::name},
    {"later", &LaunchRequest::later},
    {"silent", &LaunchRequest::silent},
    {"start_queue", &LaunchRequest::start_queue},
    {"referer", &LaunchRequest::referer},
    {"cookies", &LaunchRequest::cookies},
    {"cookie_jar", &LaunchRequest::cookie_jar},
    {"user_agent", &LaunchRequest::user_agent},
    {"final_url", &LaunchRequest::final_url},
    {"size", &LaunchRequest::size},
    {"mime", &LaunchRequest::mime},
    {"post", &LaunchRequest::post},
    {"post_type", &LaunchRequest::post_type},
    {"private", &LaunchRequest::is_private},
    {"proxy", &LaunchRequest::proxy},
    {"proxy_pac", &LaunchRequest::proxy_pac},
    {"proxy_login", &LaunchRequest::proxy_login},
    {"query", &LaunchRequest::query},
    {"api", &LaunchRequest::api},
    {"action", &LaunchRequest::action},
    {"ids", &LaunchRequest::ids},
    {"category", &LaunchRequest::category},
    {"queue", &LaunchRequest::queue},
    {"pair", &LaunchRequest::pair},
    {"exit", &LaunchRequest::exit},
    {"startup", &LaunchRequest::startup},
    {"show", &LaunchRequest::show},
    {"video_page", &LaunchRequest::video_page},
    {"video_title", &LaunchRequest::video_title},
    {"panel_hide_site", &LaunchRequest::panel_hide_site},
    {"links", &LaunchRequest::links},
    {"exclude_site", &LaunchRequest::exclude_site},
}};

constexpr std::size_t kMaxDepth = 127;
// The longest request whose reading room a channel thread keeps for the next one.
constexpr std::size_t kKeptReaderRoom = 64 * 1024;

// ---- writing ----

void append_u64(std::string& out, std::uint64_t v) { out += std::to_string(v); }

void append_expires(std::string& out, const std::optional<double>& v) {
  if (!v || !std::isfinite(*v)) {
    out += "null";
    return;
  }
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, *v);  // shortest form that reads back
  out.append(buf, ec == std::errc() ? end : buf);
}

void append_cookie(std::string& out, const BrowserCookie& c) {
  out += "{\"name\":";
  json::append_string(out, c.name);
  out += ",\"value\":";
  json::append_string(out, c.value);
  out += ",\"domain\":";
  json::append_string(out, c.domain);
  out += c.host_only ? ",\"host_only\":true" : ",\"host_only\":false";
  out += ",\"path\":";
  json::append_string(out, c.path);
  out += c.secure ? ",\"secure\":true" : ",\"secure\":false";
  out += ",\"expires\":";
  append_expires(out, c.expires);
  out += '}';
}

template <class T>
void append_value(std::string& out, const T& v) {
  if constexpr (std::is_same_v<T, bool>) {
    out += v ? "true" : "false";
  } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
    if (v) json::append_string(out, *v);
    else out += "null";
  } else if constexpr (std::is_same_v<T, std::optional<bool>>) {
    out += !v ? "null" : *v ? "true" : "false";
  } else if constexpr (std::is_same_v<T, std::optional<std::uint64_t>>) {
    if (v) append_u64(out, *v);
    else out += "null";
  } else {
    out += '[';
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (i) out += ',';
      if constexpr (std::is_same_v<T, std::vector<std::uint64_t>>) append_u64(out, v[i]);
      else if constexpr (std::is_same_v<T, std::vector<std::string>>) json::append_string(out, v[i]);
      else append_cookie(out, v[i]);
    }
    out += ']';
  }
}

// ---- reading ----

using Fault = std::string;

Fault fault(const std::string& message, const json::Value& at) {
  return json::Error{message, at.position()}.text();
}

std::expected<std::string, Fault> read_text(const json::Value& v) {
  if (const std::string* s = v.as_string()) return *s;
  return std::unexpected(fault(json::invalid_type(v, "a string"), v));
}

std::expected<bool, Fault> read_flag(const json::Value& v) {
  if (auto b = v.as_bool()) return *b;
  return std::unexpected(fault(json::invalid_type(v, "a boolean"), v));
}

std::expected<std::uint64_t, Fault> read_u64(const json::Value& v) {
  if (auto n = v.as_u64()) return *n;
  if (v.kind() == json::Value::Kind::Number) return std::unexpected(fault(json::invalid_value(v, "u64"), v));
  return std::unexpected(fault(json::invalid_type(v, "u64"), v));
}

std::expected<std::optional<double>, Fault> read_expires(const json::Value& v) {
  if (v.is_null()) return std::optional<double>{};
  if (v.kind() != json::Value::Kind::Number) return std::unexpected(fault(json::invalid_type(v, "f64"), v));
  if (auto d = v.as_double()) return std::optional<double>{*d};
  return std::unexpected(fault(json::invalid_value(v, "f64"), v));
}

template <class T>
std::expected<std::optional<T>, Fault> read_optional(const json::Value& v,
                                                     std::expected<T, Fault> (*read)(const json::Value&)) {
  if (v.is_null()) return std::optional<T>{};
  auto r = read(v);
  if (!r) return std::unexpected(std::move(r.error()));
  return std::optional<T>{std::move(*r)};
}

// Cookie fields in position order for the array form; aliases are accepted when reading only.
enum class CookieField { Name, Value, Domain, HostOnly, Path, Secure, Expires };

std::optional<Fault> set_cookie_field(BrowserCookie& c, CookieField f, const json::Value& v) {
  const auto take_text = [&](std::string& into) -> std::optional<Fault> {
    auto r = read_text(v);
    if (!r) return r.error();
    into = std::move(*r);
    return std::nullopt;
  };
  const auto take_flag = [&](bool& into) -> std::optional<Fault> {
    auto r = read_flag(v);
    if (!r) return r.error();
    into = *r;
    return std::nullopt;
  };
  switch (f) {
    case CookieField::Name: return take_text(c.name);
    case CookieField::Value: return take_text(c.value);
    case CookieField::Domain: return take_text(c.domain);
    case CookieField::HostOnly: return take_flag(c.host_only);
    case CookieField::Path: return take_text(c.path);
    case CookieField::Secure: return take_flag(c.secure);
    case CookieField::Expires: {
      auto r = read_expires(v);
      if (!r) return r.error();
      c.expires = *r;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<CookieField> cookie_field_named(std::string_view key) {
  if (key == "name") return CookieField::Name;
  if (key == "value") return CookieField::Value;
  if (key == "domain") return CookieField::Domain;
  if (key == "host_only" || key == "hostOnly") return CookieField::HostOnly;
  if (key == "path") return CookieField::Path;
  if (key == "secure") return CookieField::Secure;
  if (key == "expires" || key == "expirationDate") return CookieField::Expires;
  return std::nullopt;
}

std::expected<BrowserCookie, Fault> read_one_cookie(const json::Value& v) {
  BrowserCookie c;
  if (v.kind() == json::Value::Kind::Object) {
    bool seen[7] = {};
    for (const auto& m : v.members()) {
      const auto f = cookie_field_named(m.key);
      if (!f) continue;
      const auto i = static_cast<std::size_t>(*f);
      // The two names of one member are one member: the fault names the channel's own name.
      static constexpr std::string_view kNames[7] = {"name", "value", "domain", "host_only", "path", "secure", "expires"};
      if (seen[i]) return std::unexpected(json::Error{json::duplicate_field(kNames[i]), m.key_position}.text());
      seen[i] = true;
      if (auto bad = set_cookie_field(c, *f, m.value)) return std::unexpected(std::move(*bad));
    }
    return c;
  }
  if (v.kind() == json::Value::Kind::Array) {
    if (v.items().size() > 7) {
      return std::unexpected(
          fault("invalid length " + std::to_string(v.items().size()) + ", expected at most 7 cookie values", v));
    }
    for (std::size_t i = 0; i < v.items().size(); ++i) {
      if (auto bad = set_cookie_field(c, static_cast<CookieField>(i), v.items()[i])) {
        return std::unexpected(std::move(*bad));
      }
    }
    return c;
  }
  return std::unexpected(fault(json::invalid_type(v, "a cookie object or array"), v));
}

template <class T>
std::expected<std::vector<T>, Fault> read_list(const json::Value& v, std::expected<T, Fault> (*read)(const json::Value&)) {
  if (v.kind() != json::Value::Kind::Array) return std::unexpected(fault(json::invalid_type(v, "a sequence"), v));
  std::vector<T> out;
  out.reserve(v.items().size());
  for (const auto& item : v.items()) {
    auto r = read(item);
    if (!r) return std::unexpected(std::move(r.error()));
    out.push_back(std::move(*r));
  }
  return out;
}

std::optional<Fault> read_member(LaunchRequest& request, const Field& field, const json::Value& v) {
  return std::visit(
      [&](auto member) -> std::optional<Fault> {
        using T = std::remove_reference_t<decltype(request.*member)>;
        auto& into = request.*member;
        std::expected<T, Fault> r;
        if constexpr (std::is_same_v<T, bool>) r = read_flag(v);
        else if constexpr (std::is_same_v<T, std::optional<std::string>>) r = read_optional<std::string>(v, read_text);
        else if constexpr (std::is_same_v<T, std::optional<bool>>) r = read_optional<bool>(v, read_flag);
        else if constexpr (std::is_same_v<T, std::optional<std::uint64_t>>) r = read_optional<std::uint64_t>(v, read_u64);
        else if constexpr (std::is_same_v<T, std::vector<std::uint64_t>>) r = read_list<std::uint64_t>(v, read_u64);
        else if constexpr (std::is_same_v<T, std::vector<std::string>>) r = read_list<std::string>(v, read_text);
        else r = read_list<BrowserCookie>(v, read_one_cookie);
        if (!r) return std::move(r.error());
        into = std::move(*r);
        return std::nullopt;
      },
      field);
}

// The request read whole into a tree first: any text, every fault worded with its position.
std::expected<DecodedRequest, std::string> read_request_tree(std::string_view received) {
  auto parsed = json::parse(received, json::ParseOptions{.max_depth = kMaxDepth});
  if (!parsed) return std::unexpected(parsed.error().text());
  const json::Value& root = *parsed;
  if (root.kind() != json::Value::Kind::Object) return std::unexpected(fault(json::invalid_type(root, "a map"), root));

  DecodedRequest out;
  bool has_token = false;
  for (const auto& m : root.members()) {
    if (m.key == "token") {
      auto t = read_text(m.value);
      if (!t) return std::unexpected(std::move(t.error()));
      out.token = std::move(*t);
      has_token = true;
      continue;
    }
    if (m.key == "keep") {
      auto keep = read_flag(m.value);
      if (!keep) return std::unexpected(std::move(keep.error()));
      out.keep_open = *keep;
      continue;
    }
    if (m.key == "working") {
      auto reads = read_flag(m.value);
      if (!reads) return std::unexpected(std::move(reads.error()));
      out.reads_working = *reads;
      continue;
    }
    for (const auto& known : kMembers) {
      if (known.name != m.key) continue;
      if (auto bad = read_member(out.request, known.field, m.value)) return std::unexpected(std::move(*bad));
      break;
    }
  }
  if (!has_token) return std::unexpected(fault(json::missing_field("token"), root));
  return out;
}

// ---- the common request, read as it streams ----

template <class T>
constexpr bool kOptionalMember = false;
template <class T>
constexpr bool kOptionalMember<std::optional<T>> = true;

// A request as the channel's own clients write it, a flat object of the channel's members whose
// values are scalars or lists of ids or links, read straight into the record without a tree. It
// gives up at anything else (a cookie jar with cookies, a member it does not know, a fault of any
// kind), and the text is read again whole (read_request_tree), which gives the same record or the
// fault worded with its position. It never takes a text the whole reading refuses: the syntax is
// read by the same reader with the same flags, and every member is checked as that one checks it.
class FlatRequest : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, FlatRequest> {
 public:
  explicit FlatRequest(DecodedRequest& out) : out_(out) {}

  bool Null() {
    return member_value([](auto& into) {
      using T = std::remove_reference_t<decltype(into)>;
      if constexpr (kOptionalMember<T>) return true;  // absent, as it was: the key is read once
      else return false;
    });
  }
  bool Bool(bool b) {
    if (list_) return false;
    if (slot_ == kKeep || slot_ == kWorking) {
      (slot_ == kKeep ? out_.keep_open : out_.reads_working) = b;
      return done(true);
    }
    return member_value([b](auto& into) {
      using T = std::remove_reference_t<decltype(into)>;
      if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::optional<bool>>) {
        into = b;
        return true;
      } else {
        return false;
      }
    });
  }
  bool RawNumber(const char* s, rapidjson::SizeType n, bool) {
    const auto number = plain_u64({s, n});
    if (!number || slot_ < kFirstMember) return false;
    return std::visit(
        [&](auto member) {
          auto& into = out_.request.*member;
          using T = std::remove_reference_t<decltype(into)>;
          if constexpr (std::is_same_v<T, std::vector<std::uint64_t>>) {
            if (!list_) return false;
            into.push_back(*number);
            return true;
          } else if constexpr (std::is_same_v<T, std::optional<std::uint64_t>>) {
            if (list_) return false;
            into = *number;
            return done(true);
          } else {
            return false;
          }
        },
        kMembers[slot_ - kFirstMember].field);
  }
  bool String(const char* s, rapidjson::SizeType n, bool) {
    const std::string_view text(s, n);
    if (slot_ == kToken && !list_) {
      out_.token.assign(text);
      has_token_ = true;
      return done(true);
    }
    if (slot_ < kFirstMember) return false;
    return std::visit(
        [&](auto member) {
          auto& into = out_.request.*member;
          using T = std::remove_reference_t<decltype(into)>;
          if constexpr (std::is_same_v<T, std::vector<std::string>>) {
            if (!list_) return false;
            into.emplace_back(text);
            return true;
          } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
            if (list_) return false;
            into.emplace(text);
            return done(true);
          } else {
            return false;
          }
        },
        kMembers[slot_ - kFirstMember].field);
  }
  bool StartObject() {
    if (opened_) return false;  // a nested object: a cookie or a member not known here
    opened_ = true;
    return true;
  }
  bool Key(const char* s, rapidjson::SizeType n, bool) {
    const std::string_view key(s, n);
    int slot = -1;
    if (key == "token") slot = kToken;
    else if (key == "keep") slot = kKeep;
    else if (key == "working") slot = kWorking;
    else if (next_ < kMembers.size() && kMembers[next_].name == key) {
      // The channel's own clients write the members in channel order: the one after the last.
      slot = kFirstMember + static_cast<int>(next_++);
    } else {
      for (std::size_t i = 0; i < kMembers.size(); ++i) {
        if (kMembers[i].name == key) {
          slot = kFirstMember + static_cast<int>(i);
          next_ = i + 1;
          break;
        }
      }
    }
    // A member not known here is still checked whole (a key repeated inside it, its nesting).
    if (slot < 0 || seen_.test(static_cast<std::size_t>(slot))) return false;
    seen_.set(static_cast<std::size_t>(slot));
    slot_ = slot;
    return true;
  }
  bool EndObject(rapidjson::SizeType) { return true; }
  bool StartArray() {
    if (list_ || slot_ < kFirstMember) return false;
    // Lists of ids or links; a cookie jar only while it is empty (any cookie ends the reading here).
    list_ = std::visit(
        [](auto member) {
          using T = std::remove_cvref_t<decltype(DecodedRequest{}.request.*member)>;
          return std::is_same_v<T, std::vector<std::uint64_t>> || std::is_same_v<T, std::vector<std::string>> ||
                 std::is_same_v<T, std::vector<BrowserCookie>>;
        },
        kMembers[slot_ - kFirstMember].field);
    return list_;
  }
  bool EndArray(rapidjson::SizeType) { return done(true); }

  [[nodiscard]] bool has_token() const { return has_token_; }

 private:
  static constexpr int kToken = 0;
  static constexpr int kKeep = 1;
  static constexpr int kWorking = 2;
  static constexpr int kFirstMember = 3;

  // Digits alone, as the whole reading takes an unsigned member.
  static std::optional<std::uint64_t> plain_u64(std::string_view text) {
    if (text.find_first_of(".eE-") != std::string_view::npos) return std::nullopt;
    std::uint64_t out = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return out;
  }

  // A scalar member's value outside a list, set by `set` (false: not a value of that member).
  template <class Set>
  bool member_value(Set set) {
    if (list_ || slot_ < kFirstMember) return false;
    return done(std::visit([&](auto member) { return set(out_.request.*member); }, kMembers[slot_ - kFirstMember].field));
  }
  // The member's value is over: the next event must be a key or the object's end.
  bool done(bool ok) {
    slot_ = -1;
    list_ = false;
    return ok;
  }

  DecodedRequest& out_;
  std::bitset<kFirstMember + kMembers.size()> seen_;
  int slot_ = -1;
  std::size_t next_ = 0;  // the member expected next
  bool list_ = false;
  bool opened_ = false;
  bool has_token_ = false;
};

std::optional<DecodedRequest> read_flat_request(std::string_view received) {
  // The reader stops at a NUL byte as at the end of the text: such a text is read whole.
  if (received.find('\0') != std::string_view::npos) return std::nullopt;
  DecodedRequest out;
  FlatRequest handler(out);
  rapidjson::MemoryStream stream(received.data(), received.size());
  // One reader per channel thread: its room for string bytes is kept from request to request,
  // but not the room a long request made it take (a post body of a megabyte held by every thread).
  thread_local std::optional<rapidjson::Reader> kept;
  if (!kept) kept.emplace();
  constexpr unsigned kFlags = rapidjson::kParseValidateEncodingFlag | rapidjson::kParseNumbersAsStringsFlag;
  const bool read = !kept->Parse<kFlags>(stream, handler).IsError() && handler.has_token();
  if (received.size() > kKeptReaderRoom) kept.reset();
  if (!read) return std::nullopt;
  return out;
}

}  // namespace

std::expected<BrowserCookie, std::string> read_cookie(const json::Value& value) { return read_one_cookie(value); }

std::string encode_envelope(std::string_view token, const LaunchRequest& request, bool keep_open) {
  return encode_envelope(token, request, keep_open, false);
}

std::string encode_envelope(std::string_view token, const LaunchRequest& request, bool keep_open, bool reads_working) {
  // Room for the members' names and the usual values at once: the text is not grown a piece at a
  // time (a request with every member written is some 600 bytes besides its strings).
  std::string out;
  out.reserve(768 + token.size() + (request.url ? request.url->size() : 0) + (request.dir ? request.dir->size() : 0) +
              (request.name ? request.name->size() : 0));
  out += "{\"token\":";
  json::append_string(out, token);
  if (keep_open) out += ",\"keep\":true";
  if (reads_working) out += ",\"working\":true";
  for (const auto& m : kMembers) {
    std::visit(
        [&](auto member) {
          const auto& value = request.*member;
          if constexpr (std::is_same_v<std::remove_cvref_t<decltype(value)>, std::vector<BrowserCookie>>) {
            if (value.empty()) return;  // an empty jar is left out; empty lists are written as []
          }
          out += ",\"";
          out += m.name;
          out += "\":";
          append_value(out, value);
        },
        m.field);
  }
  out += "}\n";
  return out;
}

std::expected<DecodedRequest, std::string> decode_request(std::string_view received) {
  if (auto flat = read_flat_request(received)) return std::move(*flat);
  return read_request_tree(received);
}

bool token_matches(std::string_view received, std::string_view current) {
  if (received.size() != current.size()) return false;
  return CRYPTO_memcmp(received.data(), current.data(), received.size()) == 0;
}

}  // namespace ipc
