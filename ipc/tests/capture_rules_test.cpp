/*
 * Checks the rules that decide whether a file's type or a site's host is matched by a user's list,
 * and the edits made to such lists. The lists are plain text split at white space, so the tests
 * pass them as strings. Defaults shipped earlier are kept beside the current one: the upgrade
 * recognises an unedited old list by them, and the clipboard rule tells old default types from
 * newer ones.
 */
#include "ipc/capture_rules.h"
#include "core/ascii.h"

#include "ipc/internal/text.h"

#include <gtest/gtest.h>

namespace {

TEST(CaptureRules, DefaultLists) {
  EXPECT_EQ(capture::DEFAULT_TYPES.size(), 1323u);
  EXPECT_EQ(ipc::internal::split_white_space(capture::DEFAULT_TYPES).size(), 291u);
  // Each pair holds the length of an earlier list in bytes and its number of entries. These lists
  // must stay as they are, since the upgrade compares users' lists against them.
  const std::pair<std::size_t, std::size_t> sizes[] = {{209, 53}, {217, 54}, {301, 71}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto list = capture::EARLIER_DEFAULT_TYPES[i];
    EXPECT_EQ(list.size(), sizes[i].first);
    const auto entries = ipc::internal::split_white_space(list);
    EXPECT_EQ(entries.size(), sizes[i].second);
    // What an earlier default offered must still occur in the current text, so an upgrade does not
    // take types away.
    for (auto e : entries) EXPECT_NE(capture::DEFAULT_TYPES.find(e), std::string_view::npos) << e;
  }
}

// The type is what follows the last dot, compared without regard to case. A star has a meaning
// only at the end of an entry, where it stands for any rest, even none: R1* matches r1. A star
// alone also accepts the empty type of "name.", but README has no dot and so no type at all.
TEST(CaptureRules, TypeMatches) {
  struct Case {
    const char* name;
    std::string_view list, file;
    bool want;
  };
  const Case cases[] = {
      {"last dot", "GZ", "archive.tar.gz", true},
      {"not the earlier dot", "TAR", "archive.tar.gz", false},
      {"no type", "*", "README", false},
      {"empty type only for star", "*", "name.", true},
      {"empty type and a prefix", "A*", "name.", false},
      {"prefix R0*", "R0*", "a.r07", true},
      {"prefix 00*", "00*", "a.001", true},
      {"prefix Z0*", "Z0*", "a.Z01", true},
      {"type equal to the prefix", "R1*", "a.r1", true},
      {"case", "mp4", "Video.Mp4", true},
      {"leading dot never matches", ".pdf", "a.pdf", false},
      {"star inside is plain", "M*4", "a.mp4", false},
      {"unicode white space", "PDF\xE3\x80\x80ZIP", "a.zip", true},
      {"empty list", "", "a.zip", false},
      {"default list", capture::DEFAULT_TYPES, "model.safetensors", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(capture::type_matches(c.list, c.file), c.want);
  }
}

// The entry loses its outer spaces, scheme, path and case before the comparison. "*." then covers
// the domain and its sub hosts, but only at a dot: badexample.com ends in example.com and still
// fails. A port is part of the text compared, so it must be the same on both sides.
TEST(CaptureRules, HostMatchesSite) {
  struct Case {
    const char* name;
    std::string_view host, entry;
    bool want;
  };
  const Case cases[] = {
      {"domain entry, sub host", "dl.example.com", "*.example.com", true},
      {"domain entry, the domain itself", "example.com", "*.example.com", true},
      {"domain entry, other domain", "badexample.com", "*.example.com", false},
      {"with scheme, path, case", "dl.example.com", "  HTTPS://*.Example.COM/some/path ", true},
      {"plain entry, sub host", "dl.example.com", "example.com", false},
      {"plain entry", "example.com", "example.com", true},
      {"star alone", "example.com", "*", false},
      {"star alone is a plain name", "*", "*", true},
      {"port must match", "example.com:8080", "example.com:8080", true},
      {"port not removed", "example.com", "example.com:8080", false},
      {"leading dot has no meaning", "a.example.com", ".example.com", false},
      {"empty entry", "", "  ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(capture::host_matches_site(c.host, c.entry), c.want);
  }
}

// A type must be in the user's list, and is still refused if it came in with a newer default: DOCX
// is listed here yet fails, while XYZ, in no default, passes. The star gives no match by itself.
TEST(CaptureRules, ClipboardTypeMatches) {
  struct Case {
    const char* name;
    std::string_view list, file;
    bool want;
  };
  const Case cases[] = {
      {"old default type", "* PDF", "a.pdf", true},
      {"newer default refused", "* PDF DOCX", "a.docx", false},
      {"star ignored", "*", "a.pdf", false},
      {"type outside the defaults", "XYZ", "a.xyz", true},
      {"not in the user's list", "PDF", "a.zip", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(capture::clipboard_type_matches(c.list, c.file), c.want);
  }
}

TEST(CaptureRules, UpgradeTypeList) {
  std::string shuffled = ascii::lower(capture::EARLIER_DEFAULT_TYPES[1]);
  // zip and tiff have to be entries of that earlier list already; a type it lacks would make this
  // an edited list.
  shuffled = "zip  tiff\t" + shuffled + " ZIP";  // other order, case and repeats
  EXPECT_EQ(capture::upgrade_type_list(shuffled), std::string(capture::DEFAULT_TYPES));
  EXPECT_EQ(capture::upgrade_type_list(capture::EARLIER_DEFAULT_TYPES[0]), std::string(capture::DEFAULT_TYPES));
  // One added type marks the list as the user's own. An empty result means the list is to be left
  // alone, as it also is when current or empty.
  EXPECT_EQ(capture::upgrade_type_list(std::string(capture::EARLIER_DEFAULT_TYPES[2]) + " NEW"), std::nullopt);
  EXPECT_EQ(capture::upgrade_type_list(capture::DEFAULT_TYPES), std::nullopt);
  EXPECT_EQ(capture::upgrade_type_list(""), std::nullopt);
}

// The host is trimmed and lowercased, then joined to the trimmed list by one space. When nothing
// is added, because the host is covered already or is not acceptable, the list comes back exactly
// as given, outer spaces included.
TEST(CaptureRules, AddSite) {
  struct Case {
    const char* name;
    std::string_view list, host;
    std::string want;
  };
  const Case cases[] = {
      {"empty list", "", "Example.COM", "example.com"},
      {"trimmed list", "  a.org  ", "example.com", "a.org example.com"},
      {"covered by a domain entry", "*.example.com", "example.com", "*.example.com"},
      {"already there, list kept as it is", " example.com ", "EXAMPLE.com", " example.com "},
      {"space inside", "a.org", "exa mple.com", "a.org"},
      {"slash", "a.org", "example.com/x", "a.org"},
      {"empty host", "a.org", "  ", "a.org"},
      {"port and brackets", "", "[::1]:8080", "[::1]:8080"},
      {"letters of other scripts", "", "пример.рф", "пример.рф"},
      {"symbol refused", "", "a\xE2\x98\x83.com", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(capture::add_site(c.list, c.host), c.want);
  }
}

}  // namespace
