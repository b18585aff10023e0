/*
 * Turns request bodies and query strings into typed records, handing back a finished refusal at
 * the first problem. A body passes through json_body (content type, size, syntax), then match,
 * which lays its fields out by position, then the field readers, which check each value's type. A
 * query string becomes a map of decoded pairs, from which the record readers pick the keys they
 * know. Nothing is kept between calls.
 */
#include "remote/api_bodies.h"

#include <map>

#include "core/ascii.h"
#include "core/json_read.h"
#include "core/json_value.h"
#include "core/url.h"
#include "remote/host_rules.h"

namespace remote {

namespace {

constexpr std::string_view kDeserialize = "Failed to deserialize the JSON body into the target type: ";

// "application/json" or "application/<x>+json", parameters allowed.
bool json_content_type(std::optional<std::string_view> value) {
  // A missing header counts as a wrong type. "Application/Problem+JSON; charset=utf-8" is cut at
  // ";" and lowered to "application" and "problem+json", which passes; without a ";" find gives
  // npos and substr keeps the whole value.
  if (!value || !visible_ascii(*value)) return false;
  std::string_view type = ascii::trim(value->substr(0, value->find(';')));
  const auto slash = type.find('/');
  if (slash == std::string_view::npos) return false;
  const std::string main = ascii::lower(ascii::trim(type.substr(0, slash)));
  const std::string sub = ascii::lower(ascii::trim(type.substr(slash + 1)));
  return main == "application" && (sub == "json" || sub.ends_with("+json"));
}

// The fields of one record, in order, read from an object or an array.
struct Fields {
  // These point into the parsed root, so the root must outlive them; the readers below keep it in
  // a local for that reason.
  std::vector<const json::Value*> values;  // null when absent
};

// On success `values` has one entry per key, in the order of `keys`, whichever form the body had.
// The first `required` entries are then never null, so callers may dereference those untested.
// Object keys that are not in the list are ignored.
Read<Fields> match(const json::Value& root, std::initializer_list<std::string_view> keys, std::size_t required,
                   std::string_view record) {
  Fields out;
  if (root.kind() == json::Value::Kind::Object) {
    for (const auto key : keys) out.values.push_back(root.find(key));
    std::size_t i = 0;
    for (const auto key : keys) {
      // `i` is already advanced when the second half runs, hence `i - 1`: for the first key 0 <
      // required is tested, then values[0].
      if (i++ < required && out.values[i - 1] == nullptr)
        return std::unexpected(text_answer(422, std::string(kDeserialize) + json::Error{json::missing_field(key), root.position()}.text()));
    }
    return out;
  }
  if (root.kind() == json::Value::Kind::Array) {
    const auto& items = root.items();
    // With four keys and one required, arrays of 1 to 4 items pass, while [] and five items are
    // refused.
    if (items.size() < required || items.size() > keys.size())
      return std::unexpected(text_answer(422, std::string(kDeserialize) + "invalid length " + std::to_string(items.size()) +
                                                  ", expected " + std::string(record)));
    // A short array is padded with nulls, so its missing tail looks just like absent object keys.
    for (std::size_t i = 0; i < keys.size(); ++i) out.values.push_back(i < items.size() ? &items[i] : nullptr);
    return out;
  }
  return std::unexpected(text_answer(422, std::string(kDeserialize) + json::Error{json::invalid_type(root, record), root.position()}.text()));
}

template <class T>
Read<T> content(json::read::Read<T> r) {
  if (!r) return std::unexpected(text_answer(422, std::string(kDeserialize) + r.error().text()));
  return *r;
}

// Dereferences without a test: pass a required field, or one already found to be present.
Read<std::string> text_field(const json::Value* v) { return content(json::read::text(*v)); }

// Absent and JSON null both mean none, but an empty string stays a value, unlike in
// read_torrent_query.
Read<std::optional<std::string>> optional_text(const json::Value* v) {
  if (v == nullptr || v->is_null()) return std::optional<std::string>{};
  auto t = text_field(v);
  if (!t) return std::unexpected(t.error());
  return std::optional<std::string>(*t);
}

Read<bool> bool_field(const json::Value* v) { return content(json::read::boolean(*v)); }

// The order of the checks decides the answer: an oversized body of the wrong type gets 415, not
// 413, and an oversized one is never parsed.
Read<json::Value> json_body(const Request& request) {
  if (!json_content_type(request.header("content-type")))
    return std::unexpected(text_answer(415, "Expected request with `Content-Type: application/json`"));
  if (request.body_too_large) return std::unexpected(text_answer(413, "Failed to buffer the request body: length limit exceeded"));
  auto value = json::parse(request.body);
  if (!value) {
    // A repeated key is answered with 422 and other parse errors with 400. The two are told apart
    // by the parser's wording, so changing that message there changes the status here.
    if (value.error().message.starts_with("duplicate field"))
      return std::unexpected(text_answer(422, std::string(kDeserialize) + value.error().text()));
    return std::unexpected(text_answer(400, "Failed to parse the request body as JSON: " + value.error().text()));
  }
  return std::move(*value);
}

using Query = std::map<std::string, std::string, std::less<>>;

std::string form_decode(std::string_view text) {
  std::string plus(text);
  // Plus signs must go before percent-decoding: "a+b%2Bc" becomes "a b+c", while the reverse order
  // would turn the encoded plus into a space too.
  for (char& c : plus)
    if (c == '+') c = ' ';
  return url::percent_decode(plus);
}

Read<Query> read_query(std::string_view query) {
  Query out;
  // "a=1&&b" yields a = "1" and b = "": empty parts are skipped, and a key without "=" gets an
  // empty value.
  while (!query.empty()) {
    const auto amp = query.find('&');
    const auto part = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (part.empty()) continue;
    const auto eq = part.find('=');
    auto key = form_decode(part.substr(0, eq));
    // Splits at the first "=", so "q=a=b" gives the value "a=b".
    auto value = eq == std::string_view::npos ? std::string() : form_decode(part.substr(eq + 1));
    // Keys are compared decoded, so "a=1&%61=2" is a duplicate. This holds for keys no record uses
    // as well.
    if (out.contains(key))
      return std::unexpected(text_answer(400, "Failed to deserialize query string: duplicate field `" + key + "`"));
    out.emplace(std::move(key), std::move(value));
  }
  return out;
}

}  // namespace

Read<AddBody> read_add_body(const Request& request) {
  auto root = json_body(request);
  if (!root) return std::unexpected(root.error());
  // The indexes used below follow this key list; reordering it means changing them, and changes
  // what an array body means.
  auto f = match(*root, {"url", "category", "queue", "start"}, 1, "struct AddBody with 4 elements");
  if (!f) return std::unexpected(f.error());
  AddBody body;
  auto url = text_field(f->values[0]);
  if (!url) return std::unexpected(url.error());
  body.url = *url;
  auto category = optional_text(f->values[1]);
  if (!category) return std::unexpected(category.error());
  body.category = *category;
  auto queue = optional_text(f->values[2]);
  if (!queue) return std::unexpected(queue.error());
  body.queue = *queue;
  // An absent `start` keeps the default false; an explicit null is not taken as absent but goes to
  // bool_field.
  if (f->values[3] != nullptr) {
    auto start = bool_field(f->values[3]);
    if (!start) return std::unexpected(start.error());
    body.start = *start;
  }
  return body;
}

// Both fields are required. The action is checked to be text and nothing more, so the caller has
// to deal with unknown names.
Read<ActBody> read_act_body(const Request& request) {
  auto root = json_body(request);
  if (!root) return std::unexpected(root.error());
  auto f = match(*root, {"action", "ids"}, 2, "struct ActBody with 2 elements");
  if (!f) return std::unexpected(f.error());
  auto action = text_field(f->values[0]);
  if (!action) return std::unexpected(action.error());
  auto ids = content(json::read::list(*f->values[1], [](const json::Value& v) { return json::read::integer<std::uint64_t>(v); }));
  if (!ids) return std::unexpected(ids.error());
  return ActBody{.action = *action, .ids = std::move(*ids)};
}

Read<QueueBody> read_queue_body(const Request& request) {
  auto root = json_body(request);
  if (!root) return std::unexpected(root.error());
  auto f = match(*root, {"name", "start"}, 2, "struct QueueBody with 2 elements");
  if (!f) return std::unexpected(f.error());
  auto name = text_field(f->values[0]);
  if (!name) return std::unexpected(name.error());
  auto start = bool_field(f->values[1]);
  if (!start) return std::unexpected(start.error());
  return QueueBody{.name = *name, .start = *start};
}

Read<PairBody> read_pair_body(const Request& request) {
  auto root = json_body(request);
  if (!root) return std::unexpected(root.error());
  auto f = match(*root, {"code", "name"}, 1, "struct PairBody with 2 elements");
  if (!f) return std::unexpected(f.error());
  auto code = text_field(f->values[0]);
  if (!code) return std::unexpected(code.error());
  // An absent name stays empty, so callers cannot tell it from a name sent as "".
  PairBody body{.code = *code, .name = {}};
  if (f->values[1] != nullptr) {
    auto name = text_field(f->values[1]);
    if (!name) return std::unexpected(name.error());
    body.name = *name;
  }
  return body;
}

Read<TorrentQuery> read_torrent_query(std::string_view query) {
  auto q = read_query(query);
  if (!q) return std::unexpected(q.error());
  TorrentQuery out;
  // "category=" counts as no category, and the same goes for the queue.
  if (auto it = q->find("category"); it != q->end() && !it->second.empty()) out.category = it->second;
  if (auto it = q->find("queue"); it != q->end() && !it->second.empty()) out.queue = it->second;
  if (auto it = q->find("start"); it != q->end()) {
    // Only the exact lower-case words pass; "start", "start=" and "start=1" are all refused with
    // 400.
    if (it->second != "true" && it->second != "false")
      return std::unexpected(text_answer(400, "Failed to deserialize query string: start: provided string was not `true` or `false`"));
    out.start = it->second == "true";
  }
  return out;
}

Read<TextsQuery> read_texts_query(std::string_view query) {
  auto q = read_query(query);
  if (!q) return std::unexpected(q.error());
  TextsQuery out;
  // Without `lang` the text stays empty, and the caller chooses what that means.
  if (auto it = q->find("lang"); it != q->end()) out.lang = it->second;
  return out;
}

}  // namespace remote
