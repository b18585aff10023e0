/*
 * Reads the feeds file's text into a Store and writes a Store back, and makes the names shown for
 * feeds. Reading is driven by tables that pair each key with a small function filling one member;
 * the tables nest, the store's using the readers of feeds, rules and log entries, and a feed's
 * using that of articles. Writing mirrors them by hand, so a key added to a table also needs a
 * line in the matching value function, or it is lost at the next save.
 */
#include "store/feed_records.h"

#include <algorithm>
#include <array>

#include "settings/settings_json.h"
#include "core/ascii.h"
#include "store/internal/record_reader.h"
#include "store/internal/value_builders.h"

namespace rss {
namespace {

using namespace store::detail;
using FC = FieldClass;

// Each entry holds a key, whether the record must have it, and the function that parses the value
// and assigns the member or returns the failure. The array's count is written out, so it changes
// with every entry added or removed. Only the id, title and torrent are marked required.
constexpr std::array<Field<Article>, 6> kArticleFields = {{
    {"id", FC::required, [](Article& a, const json::Value& v) { return assign(a.id, text(v)); }},
    {"title", FC::required, [](Article& a, const json::Value& v) { return assign(a.title, text(v)); }},
    {"torrent", FC::required, [](Article& a, const json::Value& v) { return assign(a.torrent, text(v)); }},
    {"page", FC::defaulted, [](Article& a, const json::Value& v) { return assign(a.page, text(v)); }},
    {"date", FC::defaulted, [](Article& a, const json::Value& v) { return assign(a.date, text(v)); }},
    {"size", FC::defaulted,
     [](Article& a, const json::Value& v) { return assign(a.size, optional(v, integer<std::uint64_t>)); }},
}};
Read<Article> read_article(const json::Value& v) { return read_record(v, "Article", kArticleFields, Forms::object_only); }

// The id and url are the required part; the fetch results are optional members, so a feed never
// fetched differs from one fetched at time 0. Articles go through read_article, which must
// therefore be declared above this table.
constexpr std::array<Field<Feed>, 8> kFeedFields = {{
    {"id", FC::required, [](Feed& f, const json::Value& v) { return assign(f.id, integer<std::uint64_t>(v)); }},
    {"url", FC::required, [](Feed& f, const json::Value& v) { return assign(f.url, text(v)); }},
    {"title", FC::defaulted, [](Feed& f, const json::Value& v) { return assign(f.title, text(v)); }},
    {"articles", FC::defaulted, [](Feed& f, const json::Value& v) { return assign(f.articles, list(v, read_article)); }},
    {"seen", FC::defaulted, [](Feed& f, const json::Value& v) { return assign(f.seen, list(v, text)); }},
    {"fetched", FC::defaulted,
     [](Feed& f, const json::Value& v) { return assign(f.fetched, optional(v, integer<std::int64_t>)); }},
    {"error", FC::defaulted, [](Feed& f, const json::Value& v) { return assign(f.error, optional(v, text)); }},
    {"fetched_ok", FC::defaulted,
     [](Feed& f, const json::Value& v) { return assign(f.fetched_ok, optional(v, integer<std::int64_t>)); }},
}};
Read<Feed> read_feed(const json::Value& v) { return read_record(v, "Feed", kFeedFields, Forms::object_only); }

// "feeds" holds feed ids, not names or addresses, so a rule keeps its feeds when their titles
// change. The ids are not checked here against the feeds of the store.
constexpr std::array<Field<Rule>, 11> kRuleFields = {{
    {"id", FC::required, [](Rule& r, const json::Value& v) { return assign(r.id, integer<std::uint64_t>(v)); }},
    {"name", FC::required, [](Rule& r, const json::Value& v) { return assign(r.name, text(v)); }},
    {"enabled", FC::required, [](Rule& r, const json::Value& v) { return assign(r.enabled, boolean(v)); }},
    {"must", FC::defaulted, [](Rule& r, const json::Value& v) { return assign(r.must, text(v)); }},
    {"must_not", FC::defaulted, [](Rule& r, const json::Value& v) { return assign(r.must_not, text(v)); }},
    {"regex", FC::defaulted, [](Rule& r, const json::Value& v) { return assign(r.regex, boolean(v)); }},
    {"episodes", FC::defaulted, [](Rule& r, const json::Value& v) { return assign(r.episodes, text(v)); }},
    {"feeds", FC::defaulted,
     [](Rule& r, const json::Value& v) { return assign(r.feeds, list(v, integer<std::uint64_t>)); }},
    {"folder", FC::defaulted, [](Rule& r, const json::Value& v) { return assign(r.folder, text(v)); }},
    {"later", FC::defaulted, [](Rule& r, const json::Value& v) { return assign(r.later, boolean(v)); }},
    {"done", FC::defaulted, [](Rule& r, const json::Value& v) { return assign(r.done, list(v, text)); }},
}};
Read<Rule> read_rule(const json::Value& v) { return read_record(v, "Rule", kRuleFields, Forms::object_only); }

// A log entry is a two-element array and not an object: [1000, "done"] gives the time 1000 and the
// text "done". The order is the only thing that tells the values apart, so it must match the pair
// made in write_store.
Read<store::LogEntry> read_log_entry(const json::Value& v) {
  auto items = tuple(v, 2);
  // The result must be checked before it is used: below, the first star unwraps it and the second
  // reaches the elements.
  if (!items) return std::unexpected(std::move(items.error()));
  store::LogEntry e;
  if (auto r = assign(e.time, integer<std::int64_t>((**items)[0])); !r) return std::unexpected(r.error());
  if (auto r = assign(e.text, text((**items)[1])); !r) return std::unexpected(r.error());
  return e;
}

// Every key is marked defaulted, so the member initialisers in Store, such as 30 for the minutes,
// are the values a sparse file starts from.
constexpr std::array<Field<Store>, 5> kStoreFields = {{
    {"feeds", FC::defaulted, [](Store& s, const json::Value& v) { return assign(s.feeds, list(v, read_feed)); }},
    {"rules", FC::defaulted, [](Store& s, const json::Value& v) { return assign(s.rules, list(v, read_rule)); }},
    {"minutes", FC::defaulted,
     [](Store& s, const json::Value& v) { return assign(s.minutes, integer<std::uint32_t>(v)); }},
    {"next_id", FC::defaulted,
     [](Store& s, const json::Value& v) { return assign(s.next_id, integer<std::uint64_t>(v)); }},
    {"log", FC::defaulted, [](Store& s, const json::Value& v) { return assign(s.log, list(v, read_log_entry)); }},
}};

// The size goes through optional_value here and optional in the table, so an unknown size stays
// distinct from a size of 0.
json::Value article_value(const Article& a) {
  return ObjectBuilder()
      .add("id", text_value(a.id))
      .add("title", text_value(a.title))
      .add("torrent", text_value(a.torrent))
      .add("page", text_value(a.page))
      .add("date", text_value(a.date))
      .add("size", optional_value(a.size, number_value<std::uint64_t>))
      .build();
}

// The lists are written in the order they stand in, and reading appends no sorting, so the order
// of articles and seen ids is kept.
json::Value feed_value(const Feed& f) {
  return ObjectBuilder()
      .add("id", number_value(f.id))
      .add("url", text_value(f.url))
      .add("title", text_value(f.title))
      .add("articles", list_value(f.articles, article_value))
      .add("seen", list_value(f.seen, text_value))
      .add("fetched", optional_value(f.fetched, number_value<std::int64_t>))
      .add("error", optional_value(f.error, text_value))
      .add("fetched_ok", optional_value(f.fetched_ok, number_value<std::int64_t>))
      .build();
}

json::Value rule_value(const Rule& r) {
  return ObjectBuilder()
      .add("id", number_value(r.id))
      .add("name", text_value(r.name))
      .add("enabled", bool_value(r.enabled))
      .add("must", text_value(r.must))
      .add("must_not", text_value(r.must_not))
      .add("regex", bool_value(r.regex))
      .add("episodes", text_value(r.episodes))
      .add("feeds", list_value(r.feeds, number_value<std::uint64_t>))
      .add("folder", text_value(r.folder))
      .add("later", bool_value(r.later))
      .add("done", list_value(r.done, text_value))
      .build();
}

}  // namespace

// The whole text is parsed before any record is read, so damaged JSON is reported ahead of a bad
// value in a feed or rule. Both steps fail with the same error type, and no partial store is
// returned.
std::expected<Store, json::Error> read_store(std::string_view text) {
  auto tree = json::parse(text);
  if (!tree) return std::unexpected(std::move(tree.error()));
  return read_record(*tree, "Store", kStoreFields, Forms::object_only);
}

std::string write_store(const Store& s) {
  const json::Value tree =
      ObjectBuilder()
          .add("feeds", list_value(s.feeds, feed_value))
          .add("rules", list_value(s.rules, rule_value))
          .add("minutes", number_value(s.minutes))
          .add("next_id", number_value(s.next_id))
          .add("log", list_value(s.log, [](const store::LogEntry& e) {
            return array_value({number_value(e.time), text_value(e.text)});
          }))
          .build();
  return settings::pretty_text(tree, 0);
}

// For example, "  News " gives "News", and a title of three spaces gives the address. The trimmed
// view points into the feed's title, so it is copied before it is returned; the feed itself is
// left as it was.
std::string feed_name(const Feed& feed) {
  const std::string_view title = ascii::trim(feed.title);
  return title.empty() ? feed.url : std::string(title);
}

// Gives one name per feed in the same order, so a position in the result is also the feed's
// position. With feeds 1 and 2 and refreshing {2}, only the second name gets the mark; ids that
// match no feed are ignored.
std::vector<std::string> feed_names(const std::vector<Feed>& feeds, const std::vector<std::uint64_t>& refreshing) {
  std::vector<std::string> names;
  for (const Feed& feed : feeds) {
    std::string name = feed_name(feed);
    if (std::find(refreshing.begin(), refreshing.end(), feed.id) != refreshing.end()) name += " \u2026";
    names.push_back(std::move(name));
  }
  return names;
}

}  // namespace rss
