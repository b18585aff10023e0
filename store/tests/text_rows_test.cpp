/*
 * Runs the file type, feed name and address export helpers on fixed inputs and compares each whole
 * result, so the order and number of entries count as well as their text.
 */
#include <gtest/gtest.h>

#include "store/category_model.h"
#include "store/feed_records.h"
#include "store/list_export.h"

namespace {

TEST(TextRows, FileTypeTokensKeepCase) {
  EXPECT_EQ(model::file_type_tokens("*.mp3, .zip;iso  *.tar.gz"),
            (std::vector<std::string>{"mp3", "zip", "iso", "tar.gz"}));
  // Repeated wildcards and dots in front of a type all go: `*.*.MKV` leaves `MKV`.
  EXPECT_EQ(model::file_type_tokens("*.*.MKV ..Avi"), (std::vector<std::string>{"MKV", "Avi"}));
  // Unlike the tokens above, parsed types come back in lower case.
  EXPECT_EQ(model::parse_types("*.MKV"), std::vector<std::string>{"mkv"});
  // Only ASCII letters are raised, so `ä` stays as it is.
  EXPECT_EQ(model::upper_types({"mp3", "tar.gz", "ä"}), (std::vector<std::string>{"MP3", "TAR.GZ", "ä"}));
}

TEST(TextRows, FeedNames) {
  const std::vector<rss::Feed> feeds{{.id = 1, .url = "https://a.example/rss", .title = "  News  "},
                                     {.id = 2, .url = "https://b.example/rss", .title = "   "}};
  // A title of nothing but spaces falls back to the feed's address.
  EXPECT_EQ(rss::feed_names(feeds), (std::vector<std::string>{"News", "https://b.example/rss"}));
  EXPECT_EQ(rss::feed_names(feeds, {2}), (std::vector<std::string>{"News", "https://b.example/rss \u2026"}));
}

TEST(TextRows, AddressLines) {
  std::vector<store::Item> items(2);
  items[0].url = *url::Url::parse("https://example.com/a.zip");
  items[1].url = *url::Url::parse("ftp://example.com/b");
  // The last line ends in CR LF too.
  EXPECT_EQ(list_export::address_lines(items), "https://example.com/a.zip\r\nftp://example.com/b\r\n");
}

}  // namespace
