#include "nmhost/message.h"

#include "core/json_read.h"
#include "core/json_value.h"
#include "ipc/envelope.h"

#include <array>
#include <functional>

namespace nmhost {
namespace {

using json::Value;
using Fault = std::expected<void, json::Error>;

template <class T>
Fault take(std::expected<T, json::Error> read, T& into) {
  if (!read) return std::unexpected(std::move(read.error()));
  into = std::move(*read);
  return {};
}

Fault flag(const Value& v, bool& into) { return take(json::read::boolean(v), into); }
Fault text(const Value& v, std::string& into) { return take(json::read::text(v), into); }
Fault optional_text(const Value& v, std::optional<std::string>& into) {
  return take(json::read::optional(v, json::read::text), into);
}
Fault texts(const Value& v, std::vector<std::string>& into) { return take(json::read::list(v, json::read::text), into); }
Fault count(const Value& v, std::optional<std::uint64_t>& into) {
  auto u64 = [](const Value& x) { return json::read::integer<std::uint64_t>(x, json::read::Beyond64::wrong_type); };
  return take(json::read::optional(v, u64), into);
}
Fault cookies(const Value& v, std::vector<ipc::BrowserCookie>& into) {
  if (v.kind() != Value::Kind::Array) return std::unexpected(json::Error{json::invalid_type(v, "a sequence"), v.position()});
  into.clear();
  for (const Value& item : v.items()) {
    auto cookie = ipc::read_cookie(item);
    // The cookie reader words its fault with the position already.
    if (!cookie) return std::unexpected(json::Error{cookie.error(), {}});
    into.push_back(std::move(*cookie));
  }
  return {};
}

Fault notice(const Value& v, std::optional<Notice>& into) {
  if (v.is_null()) {
    into.reset();
    return {};
  }
  if (v.kind() != Value::Kind::Object) return std::unexpected(json::Error{json::invalid_type(v, "struct Notice"), v.position()});
  Notice n;
  bool seen[3] = {};
  for (const auto& m : v.members()) {
    std::string* field = m.key == "why" ? &n.why : m.key == "site" ? &n.site : m.key == "name" ? &n.name : nullptr;
    if (!field) continue;
    const auto i = static_cast<std::size_t>(field == &n.why ? 0 : field == &n.site ? 1 : 2);
    if (seen[i]) return std::unexpected(json::Error{json::duplicate_field(m.key), m.key_position});
    seen[i] = true;
    if (auto r = text(m.value, *field); !r) return r;
  }
  into = std::move(n);
  return {};
}

struct Member {
  std::string_view name;
  std::function<Fault(const Value&, Message&)> read;
};

const std::array<Member, 31>& members() {
  static const std::array<Member, 31> table{{
      {"rules", [](const Value& v, Message& m) { return flag(v, m.rules); }},
      {"hello", [](const Value& v, Message& m) { return flag(v, m.hello); }},
      {"v", [](const Value& v, Message& m) { return optional_text(v, m.v); }},
      {"url", [](const Value& v, Message& m) { return text(v, m.url); }},
      {"referrer", [](const Value& v, Message& m) { return optional_text(v, m.referrer); }},
      {"cookies", [](const Value& v, Message& m) { return optional_text(v, m.cookies); }},
      {"cookieJar", [](const Value& v, Message& m) { return cookies(v, m.cookie_jar); }},
      {"userAgent", [](const Value& v, Message& m) { return optional_text(v, m.user_agent); }},
      {"brands", [](const Value& v, Message& m) { return texts(v, m.brands); }},
      {"filename", [](const Value& v, Message& m) { return optional_text(v, m.filename); }},
      {"finalUrl", [](const Value& v, Message& m) { return optional_text(v, m.final_url); }},
      {"size", [](const Value& v, Message& m) { return count(v, m.size); }},
      {"mime", [](const Value& v, Message& m) { return optional_text(v, m.mime); }},
      {"post", [](const Value& v, Message& m) { return optional_text(v, m.post); }},
      {"postType", [](const Value& v, Message& m) { return optional_text(v, m.post_type); }},
      {"private", [](const Value& v, Message& m) { return flag(v, m.is_private); }},
      {"proxy", [](const Value& v, Message& m) { return optional_text(v, m.proxy); }},
      {"proxyPac", [](const Value& v, Message& m) { return optional_text(v, m.proxy_pac); }},
      {"proxyLogin", [](const Value& v, Message& m) { return flag(v, m.proxy_login); }},
      {"explicit", [](const Value& v, Message& m) { return flag(v, m.is_explicit); }},
      {"panel", [](const Value& v, Message& m) { return flag(v, m.panel); }},
      {"video", [](const Value& v, Message& m) { return flag(v, m.video); }},
      {"src", [](const Value& v, Message& m) { return optional_text(v, m.src); }},
      {"title", [](const Value& v, Message& m) { return optional_text(v, m.title); }},
      {"hideSite", [](const Value& v, Message& m) { return optional_text(v, m.hide_site); }},
      {"openOptions", [](const Value& v, Message& m) { return flag(v, m.open_options); }},
      {"page", [](const Value& v, Message& m) { return optional_text(v, m.page); }},
      {"links", [](const Value& v, Message& m) { return texts(v, m.links); }},
      {"excludeSite", [](const Value& v, Message& m) { return optional_text(v, m.exclude_site); }},
      {"open", [](const Value& v, Message& m) { return flag(v, m.open); }},
      {"declined", [](const Value& v, Message& m) { return notice(v, m.declined); }},
  }};
  return table;
}

}  // namespace

std::expected<Message, std::string> read_message(std::string_view body) {
  // Deep nesting inside a member the host skips is still only scanned, never built into records.
  auto value = json::parse(body, json::ParseOptions{.max_depth = 2048});
  if (!value) return std::unexpected(value.error().text());
  // Arrays are refused: the extension always writes an object.
  if (value->kind() != Value::Kind::Object) {
    return std::unexpected(json::Error{json::invalid_type(*value, "struct Message"), value->position()}.text());
  }
  Message message;
  for (const auto& m : value->members()) {
    for (const Member& member : members()) {
      if (member.name != m.key) continue;
      if (auto read = member.read(m.value, message); !read) {
        const json::Error& e = read.error();
        return std::unexpected(e.position.line ? e.text() : e.message);
      }
      break;
    }
  }
  return message;
}

}  // namespace nmhost
