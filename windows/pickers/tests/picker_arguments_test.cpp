// The pure parts of the pickers: zenity's argument vectors and the portal's file URIs.
#include <gtest/gtest.h>

#include "windows/pickers/pick_filters.h"
#include "windows/pickers/portal_chooser.h"
#include "windows/pickers/zenity_chooser.h"

namespace {

using winui::FileFilter;
using winui::PickKind;
using winui::PickRequest;
using Args = std::vector<std::string>;

// The whole vector is compared, so the order of the arguments counts as well as their text: the
// title, then --directory or --save, then --filename, and the filters last in the order of the
// request.
TEST(ZenityArguments, EachKindAndEveryValueJoinedToItsOption) {
  struct Case {
    const char* name;
    PickRequest request;
    Args want;
  };
  // The start folder comes both without and with its final slash: "/srv/dl" must gain one, while
  // "/home/u/" must not get a second before "list.txt" is joined to it.
  const Case cases[] = {
      {"folder with a start", {PickKind::Folder, "Choose a folder", "/srv/dl", "", {}},
       {"--file-selection", "--title=Choose a folder", "--directory", "--filename=/srv/dl/"}},
      {"move-to folder, no start", {PickKind::MoveToFolder, "Move to", std::nullopt, "", {}},
       {"--file-selection", "--title=Move to", "--directory"}},
      {"torrent file", {PickKind::OpenFile, "Open", std::nullopt, "", {{"Torrent files", {"torrent"}}}},
       {"--file-selection", "--title=Open", "--file-filter=Torrent files | *.torrent"}},
      {"theme file with all files",
       {PickKind::OpenFile, "Theme", std::nullopt, "", {{"Themes", {"toml", "json", "yaml", "yml"}}, {"All files", {}}}},
       {"--file-selection", "--title=Theme", "--file-filter=Themes | *.toml *.json *.yaml *.yml",
        "--file-filter=All files | *"}},
      {"save with a proposed name", {PickKind::SaveFile, "Export", "/home/u/", "list.txt", {{"Text", {"txt"}}}},
       {"--file-selection", "--title=Export", "--save", "--filename=/home/u/list.txt", "--file-filter=Text | *.txt"}},
      {"save without a folder", {PickKind::SaveFile, "Export", std::nullopt, "list.vu2", {}},
       {"--file-selection", "--title=Export", "--save", "--filename=list.vu2"}},
      {"a title that looks like an option stays a value", {PickKind::OpenFile, "--help", std::nullopt, "", {}},
       {"--file-selection", "--title=--help"}},
      {"a line break leaves the value out", {PickKind::OpenFile, "two\nlines", std::nullopt, "", {}},
       {"--file-selection"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(winui::zenity::arguments(c.request), c.want);
  }
}

// An empty host and "localhost" both mean this machine. Another host, another scheme or an empty
// string gives no path instead of a guessed one.
TEST(PortalUris, LocalFileUrisBecomePaths) {
  struct Case {
    const char* uri;
    winui::PickAnswer want;
  };
  // Escapes are decoded byte by byte, so %E6%9D%B1 becomes the three UTF-8 bytes of one character.
  // %00 is refused because a zero byte would end the path early in any C call that receives it.
  const Case cases[] = {
      {"file:///home/u/a%20b.torrent", "/home/u/a b.torrent"},
      {"file://localhost/srv/x", "/srv/x"},
      {"file:///home/u/%E6%9D%B1%E4%BA%AC", "/home/u/東京"},
      {"file:///", "/"},
      {"file://server/share/x", std::nullopt},
      {"https://example.org/a", std::nullopt},
      {"file:///a%00b", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(winui::portal::path_of_file_uri(c.uri), c.want);
  }
}

// The two labels are passed in, so the rows don't depend on the language of the interface. A
// filter with an empty extension list stands for all files, which zenity's arguments write as "*";
// FileKind::Any has no filter at all.
TEST(PickFilters, EachKindOffersItsTypes) {
  using winui::FileKind;
  struct Case {
    FileKind kind;
    std::vector<FileFilter> want;
  };
  const Case cases[] = {
      {FileKind::Torrent, {{"Kind", {"torrent"}}}},
      {FileKind::Theme, {{"Kind", {"toml", "json", "yaml", "yml"}}, {"All", {}}}},
      {FileKind::ImportList, {{"Kind", {"txt", "htm", "html", "csv"}}, {"All", {}}}},
      {FileKind::Sound, {{"Kind", {"wav", "ogg"}}}},
      {FileKind::Any, {}},
  };
  for (const auto& c : cases) {
    // The rows have no name, so a failure is traced by the number of its kind.
    SCOPED_TRACE(static_cast<int>(c.kind));
    EXPECT_EQ(winui::filters_for(c.kind, "Kind", "All"), c.want);
  }
  // Letter case is ignored, and the last extension alone decides: "list.vu2.txt" is a txt file,
  // and "vu2" without a dot is a bare name.
  EXPECT_TRUE(winui::is_vu2_list("/home/u/list.vu2"));
  EXPECT_TRUE(winui::is_vu2_list("/home/u/LIST.VU2"));
  EXPECT_FALSE(winui::is_vu2_list("/home/u/list.vu2.txt"));
  EXPECT_FALSE(winui::is_vu2_list("/home/u/vu2"));
}

}  // namespace
