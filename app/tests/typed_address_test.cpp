// Typed addresses: a missing scheme completed to https only for a host with a dot; an address
// shown readable reads back as the same address.
#include <gtest/gtest.h>

#include "app/adding/typed_address.h"
#include "texts/address_text.h"

TEST(TypedAddress, CompletesOnlyAHostWithADot) {
  struct Case {
    const char* name;
    const char* typed;
    const char* href;  // nullptr: refused
  } const kCases[] = {
      {"whole address", "  http://a.example/f*.zip\t", "http://a.example/f*.zip"},
      {"host with a dot", "files.example/f1.zip", "https://files.example/f1.zip"},
      {"loopback address", "127.0.0.1:8080/x.bin", "https://127.0.0.1:8080/x.bin"},
      {"no dot before the slash", "localhost/f.zip", nullptr},
      {"white space inside", "files.example/a b.zip", nullptr},
      {"a dot only in the path", "host/f.zip", nullptr},
      {"empty", "   ", nullptr},
      {"ftp kept", "ftp://ftp.example/pub/a.iso", "ftp://ftp.example/pub/a.iso"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto got = app::parse_typed_address(c.typed);
    if (c.href == nullptr) {
      EXPECT_FALSE(got.has_value());
    } else {
      ASSERT_TRUE(got.has_value()) << got.error().message();
      EXPECT_EQ(got->href(), c.href);
    }
  }
}

TEST(AddressText, ReadableCharactersDecodedTheRestKept) {
  struct Case {
    const char* address;
    const char* shown;
  };
  const Case cases[] = {
      {"https://a.example/%D0%9E%D1%82%D1%87%D1%91%D1%82.pdf", "https://a.example/Отчёт.pdf"},
      {"https://a.example/%E6%97%A5%E6%9C%AC/x?q=%E6%97%A5#%C3%A9", "https://a.example/日本/x?q=日#é"},
      // ASCII escapes mean something in an address: kept.
      {"https://a.example/a%2Fb%20c%3F.zip", "https://a.example/a%2Fb%20c%3F.zip"},
      // A right-to-left override, a no-break space and invalid UTF-8 could hide or fake a name.
      {"https://a.example/x%E2%80%AEfdp.exe", "https://a.example/x%E2%80%AEfdp.exe"},
      {"https://a.example/a%C2%A0b", "https://a.example/a%C2%A0b"},
      {"https://a.example/%D0%9E%D0.bin", "https://a.example/О%D0.bin"},
      {"https://a.example/%ff%fe", "https://a.example/%ff%fe"},
      // The user name and password are not shown decoded.
      {"ftp://%D0%AF:pw@a.example/f", "ftp://%D0%AF:pw@a.example/f"},
      {"https://a.example", "https://a.example/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const auto address = url::Url::parse(c.address);
    ASSERT_TRUE(address);
    const std::string shown = i18n::readable_address(*address);
    EXPECT_EQ(shown, c.shown);
    const auto back = app::parse_typed_address(shown);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->href(), address->href());
  }
}

// The one form every window shows an address in: readable where the escapes spell visible
// characters, the escapes of invalid UTF-8 and of controls kept, no password, isolated left to
// right. Given as text (a hand-off's), an address is shown the same; other text as it is.
TEST(AddressText, ShownTheSameWayEverywhere) {
  const auto isolated = [](std::string_view text) { return "\u2066" + std::string(text) + "\u2069"; };
  struct Case {
    const char* address;
    const char* shown;  // between the isolate and its closer
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080/files/a.zip", "http://127.0.0.1:8080/files/a.zip"},
      {"https://a.example/%D7%A9%D7%9C%D7%95%D7%9D/%D7%A7%D7%95%D7%91%D7%A5.bin", "https://a.example/שלום/קובץ.bin"},
      {"https://a.example/%E6%97%A5%E6%9C%AC.pdf?q=%C3%A9", "https://a.example/日本.pdf?q=é"},
      {"https://a.example/%D7%A9%ff.bin", "https://a.example/ש%ff.bin"},
      {"https://a.example/a%0Ab%0D.txt", "https://a.example/a%0Ab%0D.txt"},
      {"https://a.example/%E2%80%8F.exe", "https://a.example/%E2%80%8F.exe"},
      {"ftp://user:secret@a.example/%D7%A9.iso", "ftp://user@a.example/ש.iso"},
      {"magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567&dn=%D7%A9",
       "magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567&dn=ש"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(i18n::shown_address(std::string_view(c.address)), isolated(c.shown));
    if (const auto parsed = url::Url::parse(c.address)) {
      EXPECT_EQ(i18n::shown_address(*parsed), isolated(c.shown));
    }
  }
  EXPECT_EQ(i18n::shown_address(std::string_view("not an address")), isolated("not an address"));
}
