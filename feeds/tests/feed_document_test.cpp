/*
 * Feeds literal documents to rss::parse_feed and compares the articles or the error that come
 * back. The accepted documents cover RSS, RDF and Atom, and show where an article's id, torrent
 * address, page, date and size come from when several elements could give them. The refused ones
 * are checked by how their error text begins. The last test covers rss::is_torrent_address on its
 * own.
 */
#include "feeds/rss/feed_document.h"

#include <gtest/gtest.h>

namespace {

using rss::Article;

// For documents that must parse. A refusal is recorded as a failure with the parser's message, and
// an empty feed is returned, so the calling test still runs its own checks.
rss::ParsedFeed parsed(std::string_view text) {
  auto feed = rss::parse_feed(text);
  EXPECT_TRUE(feed.has_value()) << (feed ? "" : feed.error());
  return feed.value_or(rss::ParsedFeed{});
}

TEST(ParseFeed, RssItemsTakeTheirAddressesIdsAndSizes) {
  // Each item settles one choice. In the first the enclosure precedes the magnet address and wins;
  // in the second the magnet comes first and wins, and the size is the 5000 of contentLength, not
  // the enclosure's 99. The link of the third counts as a torrent because its path ends in
  // .torrent, whatever the case or query. In the last, the size "x" is no number, so the later 77
  // is used.
  const auto feed = parsed(R"(<?xml version="1.0"?>
<rss version="2.0" xmlns:torrent="http://xmlns.ezrss.it/0.1/" xmlns:nyaa="https://example.org/ns">
 <channel>
  <title>  Shows  </title>
  <item><title>Show   S01E02
    720p</title><guid>g1</guid><link>https://site.test/page/1</link>
   <enclosure url="https://site.test/1.torrent" type="application/x-bittorrent" length="+1234"/>
   <torrent:magnetURI>magnet:?xt=urn:btih:late</torrent:magnetURI>
   <pubDate>Mon, 01 Jan 2024 10:00:00 GMT</pubDate></item>
  <item><title>Magnet first</title><torrent:magnetURI><![CDATA[magnet:?xt=urn:btih:first]]></torrent:magnetURI>
   <enclosure url="https://site.test/2.torrent" type="application/x-bittorrent" length="99"/>
   <torrent:contentLength>5000</torrent:contentLength></item>
  <item><title>Link only</title><link>HTTPS://site.test/get/3.TORRENT?key=1</link></item>
  <item><title>Only a title</title></item>
  <item><description>nothing to name it by</description></item>
  <item><title>Attrs</title><nyaa:attr name="size" value="x"/><nyaa:attr name="size" value="77"/>
   <nyaa:attr name="magneturl" value=" magnet:?xt=urn:btih:attr "/><dc:date xmlns:dc="d">2024</dc:date></item>
 </channel>
</rss>)");
  EXPECT_EQ(feed.title, "Shows");
  // Six items give five articles, as the one with only a description is dropped. Without a guid
  // the id falls back to the torrent address, and without that to the title. Runs of white space
  // in a title, line breaks included, shrink to one space.
  const std::vector<Article> want = {
      {"g1", "Show S01E02 720p", "https://site.test/1.torrent", "https://site.test/page/1",
       "Mon, 01 Jan 2024 10:00:00 GMT", 1234},
      {"magnet:?xt=urn:btih:first", "Magnet first", "magnet:?xt=urn:btih:first", "", "", 5000},
      {"HTTPS://site.test/get/3.TORRENT?key=1", "Link only", "HTTPS://site.test/get/3.TORRENT?key=1", "", "", {}},
      {"Only a title", "Only a title", "", "", "", {}},
      {"magnet:?xt=urn:btih:attr", "Attrs", "magnet:?xt=urn:btih:attr", "", "2024", 77},
  };
  EXPECT_EQ(feed.articles, want);
}

TEST(ParseFeed, RdfItemsSitBesideTheChannel) {
  // In RDF the items are siblings of the channel, not children, so a search inside the channel
  // alone would find the title and no articles.
  const auto feed = parsed(R"(<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#" xmlns="http://purl.org/rss/1.0/">
  <channel><title>Old style</title></channel>
  <item><title>A</title><link>http://x.test/a.torrent</link></item>
</rdf:RDF>)");
  EXPECT_EQ(feed.title, "Old style");
  ASSERT_EQ(feed.articles.size(), 1u);
  EXPECT_EQ(feed.articles[0].torrent, "http://x.test/a.torrent");
}

TEST(ParseFeed, AtomEntriesTakePageAndTorrentLinks) {
  // The first entry's enclosure is taken for its type, though its address has no .torrent ending,
  // and the later .torrent link does not replace it. In the second entry a "related" link is not
  // taken as the page, "updated" fills in for the absent "published", and the length "bad" leaves
  // the size unset.
  const auto feed = parsed(R"(<feed xmlns="http://www.w3.org/2005/Atom"><title>Atom shows</title>
  <entry><id>urn:1</id><title>Show 2x05</title><published>p</published>
    <link rel="alternate" href=" https://site.test/e/1 "/>
    <link rel="enclosure" type="application/x-bittorrent" href="https://site.test/dl?id=1" length="4096"/>
    <link href="https://site.test/other.torrent" length="1"/></entry>
  <entry><title>No id</title><updated>u</updated><link rel="related" href="https://site.test/rel"/>
    <link href="https://site.test/x.torrent" length="bad"/></entry>
</feed>)");
  EXPECT_EQ(feed.title, "Atom shows");
  const std::vector<Article> want = {
      {"urn:1", "Show 2x05", "https://site.test/dl?id=1", "https://site.test/e/1", "p", 4096},
      {"https://site.test/x.torrent", "No id", "https://site.test/x.torrent", "", "u", {}},
  };
  EXPECT_EQ(feed.articles, want);
}

TEST(ParseFeed, RefusesWhatIsNoFeed) {
  struct Case {
    const char* name;
    std::string text;
    std::string want;  // a prefix of the error
  };
  // Each item adds three nodes (item, title and the text in it), so 70,000 of them make 210,000,
  // just past the limit of 200,000.
  std::string many = "<rss><channel>";
  for (int i = 0; i < 70'000; ++i) many += "<item><title>t</title></item>";
  many += "</channel></rss>";
  // A page is named by its root element in lower case, even when it is not well-formed XML (the
  // unclosed hr) or starts with a doctype. The doctype refusal is for documents that are otherwise
  // feeds.
  const Case cases[] = {
      {"html error page", "<html>\r\n<head><title>404 Not Found</title></head>\r\n<body>\r\n<hr><center>nginx</center>\r\n</body>\r\n</html>",
       "not an RSS or Atom feed (<html>)"},
      {"html with doctype", "<!DOCTYPE html><html><body>x</body></html>", "not an RSS or Atom feed (<html>)"},
      {"other xml", "<Catalog/>", "not an RSS or Atom feed (<catalog>)"},
      {"rss without channel", "<rss><item/></rss>", "an RSS feed without a channel"},
      {"doctype", "<!DOCTYPE rss [<!ENTITY a \"aaaa\">]><rss><channel><title>&a;</title></channel></rss>",
       "a feed may not declare a document type"},
      {"broken xml", "<rss><channel><title>x</channel></rss>", "Premature end of data in tag rss"},
      {"too many nodes", many, "the feed has more than 200000 XML nodes"},
      {"too large", std::string(rss::kMaxFeedBytes + 1, ' '), "larger than a feed can be"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto feed = rss::parse_feed(c.text);
    // Must stop the test rather than go on, since error() may only be read when there is no value.
    ASSERT_FALSE(feed.has_value());
    EXPECT_TRUE(feed.error().starts_with(c.want)) << feed.error();
  }
}

TEST(IsTorrentAddress, Cases) {
  struct Case {
    const char* text;
    bool want;
  };
  // A magnet address needs the "?" right after the colon. For http and https the path alone must
  // end in .torrent: "?x=.zip" and "#f" do not count, while b.torrent.zip is refused.
  const Case cases[] = {
      {" magnet:?xt=urn:btih:1 ", true}, {"MAGNET:?xt", true},         {"https://a.test/b.torrent?x=.zip", true},
      {"http://a.test/B.Torrent#f", true}, {"ftp://a.test/b.torrent", false}, {"https://a.test/b.torrent.zip", false},
      {"magnet:xt", false},               {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(rss::is_torrent_address(c.text), c.want) << c.text;
}

}  // namespace
