/*
 * Runs rss::fetch_feed against a local nginx, so the transfer, the size limit, redirects and
 * parsing are tested together. The suite's set-up writes the documents into the server's root, and
 * each test fetches them by path through the fixture's blocking helper. Failures are checked by
 * their kind and by a part of their text.
 */
#include "feeds/rss/feed_fetch.h"

#include <gtest/gtest.h>

#include "core/runtime.h"
#include "engine/download.h"
#include "testing/child_process.h"
#include "testing/nginx.h"

namespace {

constexpr const char* kRss = R"(<?xml version="1.0"?><rss version="2.0"><channel><title>Local</title>
<item><title>Show S01E01</title><guid>1</guid><enclosure url="http://127.0.0.1/1.torrent" type="application/x-bittorrent"/></item>
</channel></rss>)";
constexpr const char* kAtom = R"(<feed xmlns="http://www.w3.org/2005/Atom"><title>Local atom</title>
<entry><id>a</id><title>Show S01E02</title><link href="magnet:?xt=urn:btih:2"/></entry></feed>)";

// A feed of exactly `size` bytes: the document padded with a comment.
std::string feed_of_size(std::size_t size) {
  std::string text = kRss;
  text += "<!--";
  // The 3 kept back are for the closing mark. The size must be at least the document plus 7, or
  // this unsigned subtraction wraps round. A comment after the root element is legal XML and adds
  // no article.
  text += std::string(size - text.size() - 3, 'x');
  text += "-->";
  return text;
}

// One server is shared by the whole suite, while each test gets a fixture object, and so a
// runtime, of its own.
class FeedFetch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // These paths have no file behind them; nginx answers them from its configuration.
    nginx_ = new fixture::NginxServer({.server_extra = "location = /gone { return 410; }"
                                                      " location = /busy { return 503; }"
                                                      " location = /moved { return 302 /rss.xml; }"});
    fixture::write_text_file(nginx_->root() / "rss.xml", kRss);
    fixture::write_text_file(nginx_->root() / "atom.xml", kAtom);
    fixture::write_text_file(nginx_->root() / "limit.xml", feed_of_size(rss::kMaxFeedBytes));
    fixture::write_text_file(nginx_->root() / "over.xml", feed_of_size(rss::kMaxFeedBytes + 1));
    fixture::write_text_file(nginx_->root() / "page.html", "<html><body><p>Not here</p></body></html>");
  }
  static void TearDownTestSuite() {
    delete nginx_;
    nginx_ = nullptr;
  }

  // Waits for the fetch to end. value() unwraps the result of block_on, so what is returned is the
  // fetch's own outcome, good or bad. Nothing here cancels the token.
  std::expected<rss::ParsedFeed, rss::FeedFetchError> fetch(const std::string& address) {
    return rt::block_on(runtime_, rss::fetch_feed(runtime_, download::default_options(), address, rt::CancelToken{}))
        .value();
  }

  // A pointer, because the server is started in SetUpTestSuite and must be stopped in
  // TearDownTestSuite, not when static objects are destroyed.
  static fixture::NginxServer* nginx_;
  rt::Runtime runtime_;
};
fixture::NginxServer* FeedFetch::nginx_ = nullptr;

TEST_F(FeedFetch, ReadsRssAndAtomUpToTheLimit) {
  auto rss_feed = fetch(nginx_->url("/rss.xml"));
  ASSERT_TRUE(rss_feed.has_value()) << rss_feed.error().text;
  EXPECT_EQ(rss_feed->title, "Local");
  ASSERT_EQ(rss_feed->articles.size(), 1u);
  EXPECT_EQ(rss_feed->articles[0].torrent, "http://127.0.0.1/1.torrent");

  auto atom = fetch(nginx_->url("/atom.xml"));
  ASSERT_TRUE(atom.has_value()) << atom.error().text;
  EXPECT_EQ(atom->articles.at(0).torrent, "magnet:?xt=urn:btih:2");

  auto moved = fetch(nginx_->url("/moved"));
  ASSERT_TRUE(moved.has_value()) << moved.error().text;
  EXPECT_EQ(moved->title, "Local");

  // The limit is inclusive: exactly kMaxFeedBytes is read, and one byte more is TooLarge in the
  // next test.
  auto at_limit = fetch(nginx_->url("/limit.xml"));
  ASSERT_TRUE(at_limit.has_value()) << at_limit.error().text;
  EXPECT_EQ(at_limit->articles.size(), 1u);
}

TEST_F(FeedFetch, FailuresSayWhy) {
  struct Case {
    const char* path;
    rss::FeedFetchError::Kind kind;
    const char* want;  // part of the text
  };
  // The HTML page arrives without an HTTP error, so its failure comes from the parser and still
  // has the kind Other.
  const Case cases[] = {
      {"/over.xml", rss::FeedFetchError::Kind::TooLarge, "larger than a feed can be"},
      {"/missing.xml", rss::FeedFetchError::Kind::Other, "404"},
      {"/gone", rss::FeedFetchError::Kind::Other, "410"},
      {"/busy", rss::FeedFetchError::Kind::Other, "503"},
      {"/page.html", rss::FeedFetchError::Kind::Other, "not an RSS or Atom feed (<html>)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto got = fetch(nginx_->url(c.path));
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().kind, c.kind);
    EXPECT_NE(got.error().text.find(c.want), std::string::npos) << got.error().text;
  }
  const auto bad = fetch("not an address");
  ASSERT_FALSE(bad.has_value());
  EXPECT_FALSE(bad.error().text.empty());
}

}  // namespace
