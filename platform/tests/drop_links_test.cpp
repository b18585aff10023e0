// What a drag's data hands over: the type asked for among those offered, the links of a text and
// the links or files of a URI list.
#include "platform/drop_links.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::DropType;
using Items = std::vector<std::string>;

// The rank decides, not the order of the offer: a URI list beats UTF-8 text, and UTF-8 text beats
// plain text. In the first case text/uri-list stands third of four and is still picked.
TEST(DropLinks, TypeAskedFor) {
  struct Case {
    const char* name;
    std::vector<std::string> offered;
    std::optional<DropType> want;
    // The name to ask the source for, spelled as it was offered: plain text offered only as "TEXT"
    // must be requested as "TEXT". It stays empty where no type is wanted.
    std::string atom;
  };
  const Case cases[] = {
      {"a browser's link: the URI list wins, wherever it stands",
       {"text/x-moz-url", "UTF8_STRING", "text/uri-list", "text/plain"}, DropType::uri_list, "text/uri-list"},
      {"selected text: UTF-8 over plain", {"text/plain", "STRING", "text/plain;charset=utf-8"}, DropType::utf8_text,
       "text/plain;charset=utf-8"},
      {"plain text only", {"TEXT", "text/html"}, DropType::plain_text, "TEXT"},
      {"nothing readable", {"image/png", "text/html"}, std::nullopt, ""},
      {"nothing offered", {}, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::pick_drop_type(c.offered), c.want);
    // Without an expected type there is no name to look up, and `*c.want` on an empty optional
    // would be undefined.
    if (c.want) {
      EXPECT_EQ(platform::drop_type_name(*c.want, c.offered), c.atom);
    }
  }
}

TEST(DropLinks, ItemsOfADrop) {
  struct Case {
    const char* name;
    DropType type;
    std::string data;
    Items want;
  };
  // The NUL case gives its length, 10 + 1 + 10 = 21, because a string built from the bare literal
  // would end at the NUL and never hold the second link. In the bracket case the "(1)" inside the
  // link stays while the ")" that closes the sentence goes. For files, %20 becomes a blank and the
  // three bytes %E6%97%A5 become one UTF-8 character.
  const Case cases[] = {
      {"words, a capital scheme and a magnet, as written", DropType::utf8_text,
       "see HTTPS://Example.org/a.zip and magnet:?xt=urn:btih:abc now", {"HTTPS://Example.org/a.zip", "magnet:?xt=urn:btih:abc"}},
      {"all five prefixes, split at any white space", DropType::utf8_text,
       "http://a/1\tftp://b/2\nftps://c/3\u3000https://d/4\u00a0magnet:?x", {"http://a/1", "ftp://b/2", "ftps://c/3", "https://d/4", "magnet:?x"}},
      {"a text without links", DropType::plain_text, "just some words, www.example.org", {}},
      {"a prefix inside a word is no link", DropType::utf8_text, "xhttp://a.example/", {}},
      {"brackets, quotes and a sentence's punctuation around links", DropType::utf8_text,
       "Get (http://a/1.zip), \"https://b/2.pdf\"; <ftp://c/3.iso>. [\u201Chttp://d/4\u201D] http://e/5.bin.",
       {"http://a/1.zip", "https://b/2.pdf", "ftp://c/3.iso", "http://d/4", "http://e/5.bin"}},
      {"a link with a query and brackets of its own", DropType::utf8_text, "(see http://a/f(1).zip?x=1)",
       {"http://a/f(1).zip?x=1"}},
      {"the text ends at a NUL", DropType::utf8_text, std::string("http://a/1\0http://b/2", 21), {"http://a/1"}},
      {"a browser's URI list: its links", DropType::uri_list, "http://127.0.0.1/file.bin\r\n", {"http://127.0.0.1/file.bin"}},
      {"a file manager's list: the paths, decoded", DropType::uri_list,
       "# comment\r\nfile:///home/u/a%20b.torrent\r\nfile:///tmp/%E6%97%A5.txt\r\n", {"/home/u/a b.torrent", "/tmp/日.txt"}},
      {"links and files: the links only", DropType::uri_list, "file:///tmp/a\r\nhttp://x/y\r\n", {"http://x/y"}},
      {"another host's file is no file here", DropType::uri_list, "file://elsewhere/tmp/a\r\n", {}},
      {"line feeds alone and blanks around", DropType::uri_list, "  http://x/1 \nhttp://x/2", {"http://x/1", "http://x/2"}},
      {"other schemes are left out", DropType::uri_list, "mailto:a@b\r\nsmb://h/s\r\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Vectors compare in order, so the items must come out in the order the data holds them, with
    // nothing extra.
    EXPECT_EQ(platform::dropped_items(c.type, c.data), c.want);
  }
}

}  // namespace
