/*
 * Feeds block lists to the reader as text and compares the converted text with exact strings: a
 * kept range comes out as one "vorq:start-end" line, whatever form it came in. A small helper
 * packs text in memory so the same list can be read plain and compressed. The address parser is
 * also tried alone, through a parse and a print back.
 */
#include "torrent/block_list.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace torrent {
namespace {

std::string gzip(const std::string& text) {
  z_stream stream{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own;
  // the stream then begins with the bytes 1f 8b.
  deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // Room for the worst case lets the single Z_FINISH call below write the whole stream.
  std::string out(deflateBound(&stream, text.size()) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

TEST(BlockList, LineForms) {
  struct Case {
    const char* name;
    const char* line;
    const char* want;  // converted line, or null when skipped
  };
  // A level up to 127 drops the range and 128 lets it through; an empty or non-numeric level
  // counts as blocked.
  const Case kCases[] = {
      {"colon form", "Some Org:1.2.3.0-1.2.3.255", "vorq:1.2.3.0-1.2.3.255\n"},
      {"comma form zero-padded", "001.002.003.000 - 001.002.003.255 , 000 , Some Org", "vorq:1.2.3.0-1.2.3.255\n"},
      {"level 127", "1.2.3.4-1.2.3.5,127,x", "vorq:1.2.3.4-1.2.3.5\n"},
      {"level 128", "1.2.3.4-1.2.3.5,128,x", nullptr},
      {"empty level", "1.2.3.4-1.2.3.5,,x", "vorq:1.2.3.4-1.2.3.5\n"},
      {"word level", "1.2.3.4-1.2.3.5, abc ,x", "vorq:1.2.3.4-1.2.3.5\n"},
      {"two colons", "a:b:1.2.3.4-1.2.3.5", "vorq:1.2.3.4-1.2.3.5\n"},
      {"three colons", "a:b:c:1.2.3.4-1.2.3.5", nullptr},
      {"IPv6", "Org:2001:db8::-2001:db8::ffff", "vorq:2001:db8::-2001:db8::ffff\n"},
      {"bare range", "1.2.3.4-1.2.3.5", nullptr},
      {"mixed kinds", "x:1.2.3.4-::1", nullptr},
      {"start above end", "x:1.2.3.5-1.2.3.4", nullptr},
      {"one address", "x:1.2.3.4-1.2.3.4", "vorq:1.2.3.4-1.2.3.4\n"},
      {"octet too large", "x:1.2.3.256-1.2.3.4", nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto list = read_block_list(std::string(c.line) + "\r\n");
    // A list that yields no range is a failure as a whole, so a skipped lone line shows as no
    // result.
    if (!c.want) {
      EXPECT_FALSE(list);
      continue;
    }
    ASSERT_TRUE(list);
    EXPECT_EQ(list->text, c.want);
    EXPECT_EQ(list->ranges, 1u);
  }
}

TEST(BlockList, CountsAndCompression) {
  // Only "nonsense" counts as skipped: comments and the blank line don't. The last range has no
  // line end.
  const std::string text = "# comment\n\n// other\nA:1.0.0.0-1.0.0.255\r\nnonsense\nB:2.0.0.0-2.0.0.9";
  const auto plain = read_block_list(text);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->text, "vorq:1.0.0.0-1.0.0.255\nvorq:2.0.0.0-2.0.0.9\n");
  EXPECT_EQ(plain->ranges, 2u);
  EXPECT_EQ(plain->skipped, 1u);
  const auto packed = read_block_list(gzip(text));
  ASSERT_TRUE(packed);
  EXPECT_EQ(packed->text, plain->text);
  EXPECT_FALSE(read_block_list("\x1f\x8b not gzip at all"));
  EXPECT_FALSE(read_block_list("# only comments\n"));
  EXPECT_FALSE(read_block_list("<html><body>not a list</body></html>"));
}

TEST(BlockList, Addresses) {
  // Octets are decimal despite leading zeros: 010 is 10, not 8.
  EXPECT_EQ(block_address_text(*parse_block_address(" 010.001.+2.0 ")), "10.1.2.0");
  EXPECT_EQ(block_address_text(*parse_block_address("::ffff:1.2.3.4")), "::ffff:1.2.3.4");
  for (const char* bad : {"1.2.3", "1.2.3.4.5", "1..3.4", "a.b.c.d", "-1.2.3.4", "1.2.3.4:", ""}) {
    EXPECT_FALSE(parse_block_address(bad)) << bad;
  }
}

}  // namespace
}  // namespace torrent
