/*
 * Drains the results that background tasks leave, applies them to the feeds store and starts the
 * next tasks, once per frame. A fetched feed is merged into the store, and each article a rule
 * takes starts a second task that lists its torrent. That listing comes back through the same
 * result queue in a later frame, where the torrent is added to the downloads. Tasks receive copies
 * of what they need and the shared queue instead of the App, so the store needs no lock.
 * open_feeds or open_feeds_at has to run first: without app.feeds the other entry points do
 * nothing.
 */
#include "app/feeds/feed_results.h"

#include <fmt/format.h>

#include <algorithm>

#include "app/feeds/feed_side.h"
#include "app/intake/request_setup.h"
#include "texts/ui_language.h"
#include "core/ascii.h"
#include "core/log.h"
#include "core/runtime.h"
#include "core/version.h"
#include "feeds/rss/feed_merge.h"
#include "feeds/rss/feeds_file.h"
#include "i18n/placeholders.h"
#include "store/category_model.h"

namespace app {

void FeedResults::push(FeedResult result) {
  std::lock_guard lock(mu_);
  entries_.push_back(std::move(result));
}

// Swaps the whole batch out under the lock, so the caller works through it without holding up
// tasks that push. A result pushed after the swap waits for the next call.
std::vector<FeedResult> FeedResults::take_all() {
  std::lock_guard lock(mu_);
  return std::exchange(entries_, {});
}

namespace {

logging::Logger app_log() { return logging::get("zarodownload::app"); }

std::int64_t now_seconds(const App& app) {
  const auto since = std::chrono::duration_cast<std::chrono::seconds>(app.clocks.wall().time_since_epoch()).count();
  return std::max<std::int64_t>(since, 0);  // a clock set before 1970 gives 0
}

// The network settings of the program's own requests for `address`: the downloads' proxy, resolver,
// adapter and hosts, under the program's own name rather than the downloads' browser name.
download::DownloadOptions net_options(const App& app, std::string_view address) {
  // An address that doesn't parse keeps the default options, still under the program's own name;
  // the fetch is left to report the bad address.
  const auto parsed = url::Url::parse(address);
  download::DownloadOptions options = download::default_options();
  if (parsed) {
    RequestContext context{.settings = &app.settings,
                           .adapter = app.adapter_choice ? *app.adapter_choice : net::AdapterChoice{},
                           .limiter = {},
                           .hosts = app.hosts_table};
    options = request_setup(context, *parsed, std::nullopt, ipc::LaunchRequest{}).options;
  }
  // The user agent fields are set after the branch because the result of request_setup replaces
  // the whole options object, which would undo an earlier assignment.
  options.user_agent = "ZaroDownload/" + std::string(build::kVersion);
  options.own_user_agent.reset();
  return options;
}

// Everything but the runtime is taken by value, since the coroutine goes on after refresh_feed has
// returned and the feed may be removed meanwhile. The shared pointer keeps the queue alive for the
// final push.
asio::awaitable<void> fetch_feed_task(rt::Runtime& runtime, download::DownloadOptions options, std::string address,
                                      std::uint64_t feed_id, std::shared_ptr<FeedResults> results,
                                      std::function<void()> wake) {
  auto outcome = co_await rss::fetch_feed(runtime, std::move(options), std::move(address), rt::CancelToken{});
  // The push comes before the wake, so the frame that the wake brings about finds the result
  // waiting.
  results->push(FeedResult{FeedResult::Fetched{feed_id, std::move(outcome)}});
  if (wake) wake();
}

// The rule's torrent: a magnet link is listed as it is; an address is fetched (at most 10 MiB)
// and its bytes listed.
asio::awaitable<void> rule_torrent_task(rt::Runtime& runtime, download::DownloadOptions options, std::uint64_t rule_id,
                                        std::uint64_t feed_id, rss::Article article, FeedTorrents torrents,
                                        std::shared_ptr<FeedResults> results, std::function<void()> wake) {
  // GCC 12 mishandles locals declared in a branch that awaits, so branches only assign.
  std::optional<torrent::TorrentSource> source;
  // The prefix is compared in lower case over its 8 characters, so "MAGNET:?xt=..." counts as a
  // magnet link too. A shorter string just yields a shorter prefix and fails the comparison.
  if (const std::string_view link = ascii::trim(article.torrent); ascii::lower(link.substr(0, 8)) == "magnet:?") {
    source = torrent::TorrentSource{torrent::TorrentSource::Kind::Magnet, std::string(link)};
  }
  // Starts as an empty success, so a magnet link, which skips the fetch, passes the error test
  // below.
  std::expected<std::string, rss::FeedFetchError> bytes = std::string();
  if (!source) bytes = co_await rss::fetch_limited(runtime, options, article.torrent, kMaxRuleTorrentBytes, rt::CancelToken{});
  std::expected<torrent::ListedTorrent, std::string> outcome = std::unexpected(std::string());
  if (!bytes) {
    outcome = std::unexpected(bytes.error().kind == rss::FeedFetchError::Kind::TooLarge
                                  ? std::string("larger than a .torrent file can be")
                                  : bytes.error().text);
  } else if (!torrents.list) {
    outcome = std::unexpected(std::string("torrents can't be read here"));
  } else {
    // Only a fetched torrent still lacks a source here; a magnet link keeps the one set above.
    if (!source) source = torrent::TorrentSource{torrent::TorrentSource::Kind::TorrentBytes, std::move(*bytes)};
    // Listing blocks, so it runs on the blocking pool. The lambda may refer to locals because they
    // live in the coroutine's frame, which persists while this await is suspended.
    outcome = co_await rt::run_blocking(runtime, [&] { return torrents.list(*source); });
  }
  results->push(FeedResult{FeedResult::RuleTaken{rule_id, feed_id, article.title, std::move(outcome)}});
  if (wake) wake();
}

// The pointer leads into store.rules and lasts only until that vector changes. Null means the rule
// is gone, which can happen while its task runs.
const rss::Rule* find_rule(const rss::Store& store, std::uint64_t id) {
  const auto it = std::find_if(store.rules.begin(), store.rules.end(), [&](const rss::Rule& r) { return r.id == id; });
  return it == store.rules.end() ? nullptr : &*it;
}

const rss::Feed* find_feed(const rss::Store& store, std::uint64_t id) {
  const auto it = std::find_if(store.feeds.begin(), store.feeds.end(), [&](const rss::Feed& f) { return f.id == id; });
  return it == store.feeds.end() ? nullptr : &*it;
}

// Translates first and fills in the values afterwards, since the English text with its
// placeholders is the key of the translation.
std::string message(std::string_view english, const intl::PlaceholderValues& values) {
  return intl::fill_placeholders(i18n::tr(english), values);
}

// Gives the task its own copies of the article and the torrent callbacks. Without a runtime the
// hit is dropped and no message is left.
void start_rule_task(App& app, std::uint64_t feed_id, const rss::RuleHit& hit) {
  if (!app.runtime) return;
  FeedSide& side = *app.feeds;
  FeedTorrents torrents = side.torrents;
  // Runs before the spawn because it needs the App on the UI thread. It replaces the lister only
  // in this task's copy, so the next task prepares its own.
  if (torrents.prepare) torrents.list = torrents.prepare(app);
  auto task = rt::spawn(*app.runtime, rule_torrent_task(*app.runtime, net_options(app, hit.article.torrent), hit.rule_id,
                                                        feed_id, hit.article, std::move(torrents), side.results,
                                                        app.wake));
  (void)task;  // ends with its result in `results`
}

// One taken article's outcome: the message for the feeds window.
std::string handle_rule_result(App& app, FeedResult::RuleTaken& taken, std::int64_t now) {
  FeedSide& side = *app.feeds;
  const rss::Rule* rule = find_rule(side.store, taken.rule_id);
  // A rule deleted while its task ran adds nothing. The empty text tells the caller to leave the
  // log alone.
  if (!rule) return {};
  const std::string title = intl::isolate_first_strong(taken.title);
  const std::string rule_name = intl::isolate_first_strong(rule->name);
  if (!taken.outcome) {
    app_log().warn("rss: rule {:?}: {}: {}", rule->name, taken.title, taken.outcome.error());
    return message("{title}: not added: {error}", {{"title", title}, {"error", taken.outcome.error()}});
  }
  const torrent::ListedTorrent& listed = *taken.outcome;
  // Compares info hashes, so a torrent already in the list is recognised even when it was reached
  // by another address or rule. The list is examined now because it may have changed while the
  // task ran.
  const bool listed_already = std::any_of(app.items.begin(), app.items.end(), [&](const ListEntry& e) {
    return e.item.torrent && e.item.torrent->hash == listed.info_hash;
  });
  if (listed_already) return message("{title}: already in the list", {{"title", title}});

  // The rule's folder is trimmed first, so one made of spaces counts as unset and the Torrents
  // category's folder is used.
  const std::filesystem::path folder =
      !ascii::trim(rule->folder).empty()
          ? std::filesystem::path(std::string(ascii::trim(rule->folder)))
          : model::category_folder_with_edits(settings::BuiltinCategory::torrents, app.default_folder,
                                              app.settings.category_dirs);
  // One existing file is enough to refuse the whole torrent. While the callback is unset this test
  // is skipped.
  if (side.torrents.existing_files && !side.torrents.existing_files(listed, folder).empty()) {
    app_log().warn("rss: rule {:?}: {}: its files are already in {}", rule->name, taken.title, folder.string());
    return message("{title}: not added: files of its names are already in {folder}",
                   {{"title", title}, {"folder", intl::isolate_ltr(folder.string())}});
  }
  if (!side.torrents.add) {
    return message("{title}: not added: {error}", {{"title", title}, {"error", i18n::tr("torrents can't be added here")}});
  }
  auto added = side.torrents.add(app, RuleTorrent{.listed = listed, .folder = folder, .start = !rule->later});
  if (!added) return message("{title}: not added: {error}", {{"title", title}, {"error", added.error()}});
  // The origin goes into the new download's own log, while the text returned below goes to the
  // feeds window. If the feed was removed in the meantime, its name is left empty and the download
  // still stays.
  if (ListEntry* entry = find_entry(app, *added)) {
    const rss::Feed* feed = find_feed(side.store, taken.feed_id);
    const std::string feed_name = feed ? rss::feed_name(*feed) : std::string();
    model::push_history(entry->item.log, now,
                        message("Added by the RSS rule {rule} from {feed}",
                                {{"rule", rule_name}, {"feed", intl::isolate_first_strong(feed_name)}}));
    app.dirty = true;
  }
  return message("{title}: added by {rule}", {{"title", title}, {"rule", rule_name}});
}

}  // namespace

void open_feeds(App& app) { open_feeds_at(app, rss::feeds_file_path()); }

// Builds the new side completely before it replaces app.feeds. The torrent callbacks and the
// result queue are carried over, so callbacks set earlier survive and running tasks still deliver
// to the queue that is read each frame.
void open_feeds_at(App& app, std::optional<std::filesystem::path> path) {
  auto side = std::make_shared<FeedSide>();
  side->store.next_id = 1;
  if (path) {
    rss::LoadedFeeds loaded = rss::load_feeds(*path);
    side->store = std::move(loaded.store);
    side->can_save = loaded.can_save;
  }
  side->path = std::move(path);
  if (app.feeds) {
    side->torrents = std::move(app.feeds->torrents);
    side->results = app.feeds->results;
  }
  app.feeds = std::move(side);
}

void save_feeds(App& app) {
  if (!app.feeds || !app.feeds->path || !app.feeds->can_save) return;
  if (auto saved = rss::save_feeds(app.feeds->store, *app.feeds->path); !saved) {
    app_log().warn("rss: {} not saved: {}", app.feeds->path->string(), saved.error().message);
  }
}

void refresh_feed(App& app, std::uint64_t feed_id) {
  if (!app.feeds || !app.runtime) return;
  FeedSide& side = *app.feeds;
  const rss::Feed* feed = find_feed(side.store, feed_id);
  // The insert both tests and marks: it fails when the id is already in the set, so a feed has at
  // most one fetch under way. The feed is looked up first, so an unknown id never enters the set.
  if (!feed || !side.refreshing.insert(feed_id).second) return;
  auto task = rt::spawn(*app.runtime, fetch_feed_task(*app.runtime, net_options(app, feed->url), feed->url, feed_id,
                                                      side.results, app.wake));
  (void)task;  // ends with its result in `results`
}

void handle_feed_results(App& app) {
  if (!app.feeds) return;
  FeedSide& side = *app.feeds;
  std::vector<FeedResult> entries = side.results->take_all();
  const std::int64_t now = now_seconds(app);
  for (FeedResult& entry : entries) {
    if (auto* fetched = std::get_if<FeedResult::Fetched>(&entry.value)) {
      // Cleared before the outcome is examined, so a failed feed can be fetched again as well.
      side.refreshing.erase(fetched->feed_id);
      if (!fetched->outcome) {
        const std::string text = fetched->outcome.error().kind == rss::FeedFetchError::Kind::TooLarge
                                     ? std::string(i18n::tr("larger than a feed can be"))
                                     : fetched->outcome.error().text;
        app_log().warn("rss: feed {}: {}", fetched->feed_id, text);
        rss::set_fetch_error(side.store, fetched->feed_id, text, now);
        continue;
      }
      // Each hit only starts a task here; its message and its download follow when the RuleTaken
      // result arrives.
      for (const rss::RuleHit& hit : rss::apply_fetch(side.store, fetched->feed_id, *fetched->outcome, now)) {
        start_rule_task(app, fetched->feed_id, hit);
      }
      continue;
    }
    auto& taken = std::get<FeedResult::RuleTaken>(entry.value);
    std::string text = handle_rule_result(app, taken, now);
    if (!text.empty()) model::push_history(side.store.log, now, std::move(text));
  }

  // Comes after the results, so each feed is judged by the store as they left it. A feed still
  // being fetched may be found due again in later frames, and refresh_feed turns it away.
  const std::int64_t interval = rss::check_interval_seconds(side.store);
  std::vector<std::uint64_t> due;
  for (const rss::Feed& feed : side.store.feeds) {
    if (rss::feed_due(feed, interval, now)) due.push_back(feed.id);
  }
  for (const std::uint64_t id : due) refresh_feed(app, id);

  // Only results change the store here. Starting a fetch touches just the refreshing set, which is
  // no part of the store, so a frame without results writes nothing.
  if (!entries.empty()) save_feeds(app);
}

}  // namespace app
