// The vu2 and txt list files: their exact form, reading them back, and the address scan.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "app/exchange/link_list.h"
#include "app/exchange/list_files.h"
#include "app/tests/test_env.h"
#include "texts/tests/texts_env.h"
#include "testing/text_case.h"

namespace exchange_test {

using transfer::ExportRow;
using transfer::LinkEntry;

// Binary mode and raw buffer iterators keep the bytes as they are, so the \r\n line ends can be
// compared exactly.
std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One row has each field filled, one has only an address, and one has a referer that is present
// but empty, which the export has to treat like an absent one.
const std::vector<ExportRow> kRows{
    {.address = "https://a.example/file.zip",
     .referer = "https://a.example/page",
     .cookie = "sid=1; theme=dark",
     .user_agent = "Agent/1.0"},
    {.address = "http://b.example/x.iso", .referer = std::nullopt, .cookie = std::nullopt, .user_agent = std::nullopt},
    {.address = "ftp://c.example/y.bin", .referer = "", .cookie = std::nullopt, .user_agent = std::nullopt},
};

TEST(ListExport, ExactForms) {
  // A field that is missing or empty gets no line at all: the third row's referer is "", and its
  // block holds just the address. The letter case of the keys and the \r\n after each line, the
  // last one included, belong to the form.
  EXPECT_EQ(transfer::export_line(kRows),
            "<\r\nhttps://a.example/file.zip\r\nreferer: https://a.example/page\r\ncookie: sid=1; theme=dark\r\n"
            "User-Agent: Agent/1.0\r\n>\r\n"
            "<\r\nhttp://b.example/x.iso\r\n>\r\n"
            "<\r\nftp://c.example/y.bin\r\n>\r\n");
  EXPECT_EQ(transfer::export_addresses(kRows),
            "https://a.example/file.zip\r\nhttp://b.example/x.iso\r\nftp://c.example/y.bin\r\n");
  EXPECT_EQ(transfer::export_line({}), "");
  EXPECT_EQ(transfer::export_addresses({}), "");
}

TEST(ListExport, RoundTrip) {
  const auto vu2 = transfer::read_link_list(transfer::export_line(kRows));
  ASSERT_EQ(vu2.size(), 3U);
  EXPECT_EQ(vu2[0], (LinkEntry{.address = "https://a.example/file.zip",
                               .cookie = "sid=1; theme=dark",
                               .referer = "https://a.example/page",
                               .user_agent = "Agent/1.0"}));
  // Only the address is named here, so the comparison also demands that the cookie, referer and
  // user agent come back as their defaults.
  EXPECT_EQ(vu2[1], LinkEntry{.address = "http://b.example/x.iso"});
  const auto txt = transfer::read_link_list(transfer::export_addresses(kRows));
  ASSERT_EQ(txt.size(), 3U);
  // The txt form carries addresses alone, so even the first row returns without its referer,
  // cookie and user agent.
  for (std::size_t i = 0; i < txt.size(); ++i) EXPECT_EQ(txt[i], LinkEntry{.address = kRows[i].address});
}

TEST(ListImport, Reader) {
  // Covers both ways of reading: blocks between '<' and '>', and a scan of loose text. The scan
  // walks back over letters from "://": in x1https it stops at the digit and gets https, while in
  // xhttps it gets a scheme that is not supported, so nothing is found. Closing marks are trimmed
  // before addresses are compared, so "f.zip)," and "f.zip." become one entry, kept at its first
  // place.
  const fixture::TextCase<std::vector<LinkEntry>> cases[] = {
      {"byte-order mark before the first address", "\xEF\xBB\xBFhttps://a.example/1.zip\r\n",
       {{.address = "https://a.example/1.zip"}}},
      {"key case ignored, other keys ignored, repeated key replaces",
       "<\n  https://a.example/f  \nReFeReR: https://r.example/one\nOrigin: https://o.example\n"
       "referer:  https://r.example/two \nno colon here\n>\n",
       {{.address = "https://a.example/f", .referer = "https://r.example/two"}}},
      {"empty line after '<'", "<\n\n\nhttp://a.example/x\n>\n", {{.address = "http://a.example/x"}}},
      {"unfinished block dropped by a new '<'", "<\nhttp://a.example/lost\n<\nhttp://a.example/kept\n>\n",
       {{.address = "http://a.example/kept"}}},
      {"magnet block dropped, scan finds the web address",
       "<\nmagnet:?xt=urn:btih:abc\n>\nsee https://w.example/file.bin for more\n",
       {{.address = "https://w.example/file.bin"}}},
      {"scan trims closing marks, keeps each address once",
       "(see https://a.example/f.zip), and https://a.example/f.zip.\n<a href=\"http://b.example/q?x=1\">b</a>",
       {{.address = "https://a.example/f.zip"}, {.address = "http://b.example/q?x=1"}}},
      {"scan takes the scheme's letters only", "x1https://a.example/z", {{.address = "https://a.example/z"}}},
      {"letters glued to the scheme make no supported address", "xhttps://a.example/z", {}},
      {"no-break and ideographic spaces trim lines and end addresses",
       "<\u00a0\n\u3000https://a.example/n\u00a0\n>\n", {{.address = "https://a.example/n"}}},
      {"a no-break space ends a scanned address", "get https://a.example/a.zip\u00a0now",
       {{.address = "https://a.example/a.zip"}}},
      {"unsupported schemes skipped", "file:///etc/passwd ws://a.example/x socks5://p.example:1", {}},
      {"empty text", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(transfer::read_link_list(c.text), c.want);
  }
}

TEST(ListFiles, WriteIsPrivateAndReadsBack) {
  zdtest::use_language("en");
  const auto folder = zdtest::root() / "list-files";
  std::filesystem::create_directories(folder);
  const auto path = folder / "downloads.vu2";
  // The file exists beforehand with other text and is then opened to group and others. The write
  // must therefore replace the text and also narrow the mode to 0600, which a mode given at
  // creation would not do for an existing file. The exported rows hold cookies, so who may read
  // the file matters.
  std::ofstream(path) << "old contents that are longer than the new ones will be, surely, yes indeed";
  ::chmod(path.c_str(), 0644);
  ASSERT_TRUE(exchange::write_list_file(path, kRows, exchange::ListFormat::vu2).has_value());
  EXPECT_EQ(read_file(path), transfer::export_line(kRows));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600U);

  const auto read = exchange::read_list_file(path);
  ASSERT_TRUE(read.has_value());
  // The source is the bare file name, without its folder.
  EXPECT_EQ(read->source, "downloads.vu2");
  EXPECT_EQ(read->entries.size(), 3U);

  const auto txt = folder / "downloads.txt";
  ASSERT_TRUE(exchange::write_list_file(txt, kRows, exchange::ListFormat::txt).has_value());
  EXPECT_EQ(read_file(txt), transfer::export_addresses(kRows));
}

TEST(ListFiles, Failures) {
  zdtest::use_language("en");
  const auto folder = zdtest::root() / "list-files-bad";
  std::filesystem::create_directories(folder);
  // The folder "missing" is not created here, so the write has to report an error rather than make
  // the folder itself.
  const auto unwritable = exchange::write_list_file(folder / "missing" / "downloads.txt", kRows, exchange::ListFormat::txt);
  ASSERT_FALSE(unwritable.has_value());
  EXPECT_TRUE(unwritable.error().starts_with("The list could not be saved: ")) << unwritable.error();

  const auto missing = exchange::read_list_file(folder / "nothing.txt");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "The file could not be read: No such file or directory");

  const auto noise = folder / "noise.bin";
  // The length is given because the text holds a zero byte; without it the string would end after
  // two bytes. "ftp:/" has a single slash and so is no address. The file itself reads well, and
  // finding nothing in it still counts as an error, not as an empty list.
  std::ofstream(noise, std::ios::binary) << std::string("\xff\xfe\x00\x01 ftp:/ nothing \x80", 18);
  const auto none = exchange::read_list_file(noise);
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error(), "No web addresses were found in noise.bin.");
}

}  // namespace exchange_test
