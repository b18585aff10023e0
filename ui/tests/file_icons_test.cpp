// File-type icons: the kind of a name, its MIME type and icon names from the desktop's MIME
// database (the real shared-mime-info), the catalogue id, and the desktop icon theme's pictures
// that the "file icons" worker finds.
#include <gtest/gtest.h>

#include <string>

#include "testing/scoped_env.h"
#include "ui/icons/desktop_icon_theme.h"
#include "ui/icons/file_icons.h"
#include "ui/icons/file_kind.h"
#include "ui/icons/file_types.h"
#include "ui/icons/system_file_icons.h"

namespace {

using fileicons::FileKind;
using Variant = FileKind::Variant;

// Only the part after the last slash or backslash counts, so the dot in "data.d" gives no
// extension. Neither does a dot that begins or ends the name. An extension over 16 bytes is
// dropped whole, not shortened.
TEST(FileKind, ExtensionOfTheLastPart) {
  struct Case {
    fileicons::FileIconRequest request;
    FileKind want;
  };
  const Case cases[] = {
      {fileicons::FileName{"Report.PDF"}, {Variant::file, "pdf"}},
      {fileicons::FileName{"backup.tar.gz"}, {Variant::file, "gz"}},
      {fileicons::FileName{"/home/u/Setup.AppImage"}, {Variant::file, "appimage"}},
      {fileicons::FileName{".bashrc"}, {Variant::file, std::nullopt}},
      {fileicons::FileName{"README"}, {Variant::file, std::nullopt}},
      {fileicons::FileName{"ends."}, {Variant::file, std::nullopt}},
      {fileicons::FileName{"C:\\data.d\\file"}, {Variant::file, std::nullopt}},
      {fileicons::FileName{"a.12345678901234567"}, {Variant::file, std::nullopt}},  // 17 bytes
      {fileicons::FileName{"a.1234567890123456"}, {Variant::file, "1234567890123456"}},
      {fileicons::FileName{"x.\xC3\x89T\xC3\x89"}, {Variant::file, "\xC3\x89t\xC3\x89"}},  // only A..Z lowered
      {fileicons::FolderRequest{}, {Variant::folder, std::nullopt}},
      {fileicons::OpenFolderRequest{}, {Variant::folder_open, std::nullopt}},
  };
  for (const Case& c : cases) {
    const FileKind got = fileicons::file_kind(c.request);
    // The kind's text is printed because a failed row has no name of its own.
    EXPECT_EQ(got, c.want) << got.text();
  }
  EXPECT_EQ(FileKind(Variant::file, "pdf").text(), "file.pdf");
  // The text is part of a picture's address, as in "system/file.pdf/16/" further down, so two
  // kinds with the same text could not be told apart there.
  EXPECT_NE(FileKind(Variant::folder, std::nullopt).text(), FileKind(Variant::folder_open, std::nullopt).text());
}

// Reads the MIME database installed on the machine, so the expected types hold only where
// shared-mime-info is present.
TEST(FileTypes, FromTheDesktopMimeDatabase) {
  struct Case {
    const char* name;
    const char* mime;
    // Null where the generic name is not checked.
    const char* generic;
    const char* id;
  };
  // Only the last extension counts: "backup.tar.gz" is looked up as "gz" and gives plain gzip, not
  // a compressed tar. The upper case in "Report.PDF" and "photo.JPG" is gone before the lookup,
  // since file_kind lowers it.
  const Case cases[] = {
      {"Report.PDF", "application/pdf", "x-office-document", "ft-pdf"},
      {"backup.tar.gz", "application/gzip", "package-x-generic", "ft-archive"},
      {"archive.zip", "application/zip", "package-x-generic", "ft-archive"},
      {"song.mp3", "audio/mpeg", "audio-x-generic", "ft-audio"},
      {"film.mkv", "video/x-matroska", "video-x-generic", "ft-video"},
      {"photo.JPG", "image/jpeg", "image-x-generic", "ft-image"},
      {"notes.txt", "text/plain", "text-x-generic", "ft-text"},
      {"page.html", "text/html", nullptr, "ft-code"},
      {"run.sh", "application/x-shellscript", nullptr, "ft-code"},
      {"sheet.ods", "application/vnd.oasis.opendocument.spreadsheet", "x-office-spreadsheet", "ft-spreadsheet"},
      {"talk.odp", "application/vnd.oasis.opendocument.presentation", "x-office-presentation", "ft-presentation"},
      {"disk.iso", "application/x-cd-image", nullptr, "ft-disk-image"},
      {"Setup.AppImage", "application/vnd.appimage", "application-x-executable", "ft-executable"},
      {"font.ttf", "font/ttf", "font-x-generic", "ft-font"},
      {"linux.torrent", "application/x-bittorrent", nullptr, "ft-torrent"},
  };
  for (const Case& c : cases) {
    const FileKind kind = fileicons::file_kind(fileicons::FileName{c.name});
    EXPECT_EQ(fileicons::content_type(kind), c.mime) << c.name;
    if (c.generic) EXPECT_EQ(fileicons::generic_icon_name(kind), c.generic) << c.name;
    EXPECT_EQ(std::string(fileicons::builtin_icon_id(kind)), c.id) << c.name;
  }
  const FileKind pdf = fileicons::file_kind(fileicons::FileName{"a.pdf"});
  const auto names = fileicons::icon_names(pdf);
  ASSERT_FALSE(names.empty());
  // The names run from the most exact to the most general: first the MIME type with its slash
  // turned into a hyphen, last the generic name. A theme without a PDF picture can still supply
  // one for documents.
  EXPECT_EQ(names.front(), "application-pdf");
  EXPECT_EQ(names.back(), "x-office-document");
  EXPECT_EQ(fileicons::builtin_icon_id({Variant::folder, std::nullopt}), "cat-folder");
  EXPECT_EQ(fileicons::builtin_icon_id({Variant::folder_open, std::nullopt}), "cat-folder-open");
  // A file without an extension still gets an icon, the generic one.
  EXPECT_EQ(fileicons::builtin_icon_id({Variant::file, std::nullopt}), "ft-generic");
  // An open folder falls back to the closed one in themes that have no picture for it.
  EXPECT_EQ(fileicons::icon_names({Variant::folder_open, std::nullopt}),
            (std::vector<std::string>{"folder-open", "folder"}));
  // "PDF" in capitals is not "pdf" for the theme id: the icon name decides.
  EXPECT_EQ(themeicons::file_type_icon_id("x-office-document", std::string("PDF")), "ft-document");
  EXPECT_EQ(themeicons::file_type_icon_id("something-else", std::nullopt), "ft-generic");
}

// Needs the Adwaita and hicolor themes under /usr/share.
TEST(SystemFileIcons, FoundInTheDesktopIconThemes) {
  // Points the user's own data folder at nothing, so icons installed in a home directory cannot
  // change the result.
  fixture::ScopedEnv data_home("XDG_DATA_HOME", "/nonexistent");
  fixture::ScopedEnv data_dirs("XDG_DATA_DIRS", "/usr/share");
  // A theme that does not exist adds nothing to the chain. The chain still ends in hicolor, the
  // theme that the icon theme specification makes the last resort.
  const auto chain = fileicons::icon_theme_chain("no-such-theme");
  ASSERT_FALSE(chain.empty());
  EXPECT_EQ(chain.front(), "Adwaita") << "the fallback set";
  EXPECT_EQ(chain.back(), "hicolor");

  const auto pdf16 = fileicons::fetch_system_icon({Variant::file, "pdf"}, 16);
  ASSERT_TRUE(pdf16);
  // The address holds the kind and the pixel size, so the same icon at another size has another
  // address.
  EXPECT_TRUE(pdf16->uri.starts_with("bytes://vorq/file-icon/system/file.pdf/16/")) << pdf16->uri;
  EXPECT_GT(pdf16->bytes->size(), 100u);
  const auto folder = fileicons::fetch_system_icon({Variant::folder, std::nullopt}, 32);
  ASSERT_TRUE(folder);
  EXPECT_TRUE(folder->uri.ends_with("/folder.png")) << folder->uri;
  const auto open = fileicons::find_theme_icon("Adwaita", {"folder-open"}, 16);
  ASSERT_TRUE(open);
  EXPECT_EQ(open->filename(), "folder-open.png");
  // The size folder lies two levels above the file, with a folder for the icon's group between
  // them.
  EXPECT_EQ(open->parent_path().parent_path().filename(), "16x16");

  {
    fixture::ScopedEnv off("VORQ_SYSTEM_ICONS", "0");
    EXPECT_FALSE(fileicons::fetch_system_icon({Variant::file, "pdf"}, 16));
  }
  // Exactly "0" turns the system icons off; "00" and an empty value leave them on.
  for (const char* on : {"1", "00", ""}) {
    fixture::ScopedEnv env("VORQ_SYSTEM_ICONS", on);
    EXPECT_TRUE(fileicons::fetch_system_icon({Variant::file, "pdf"}, 16)) << "'" << on << "'";
  }

  // Through the worker: the first query sends one job and answers nothing; once it has answered,
  // the picture; a pending size borrows the nearest found one. A second query in between sends no
  // second job: it finds the key pending, or answered already when the worker was quick.
  const FileKind zip{Variant::file, "zip"};
  fileicons::forget_system_icons();  // what tests before this one (or its repeat) queried
  EXPECT_FALSE(fileicons::query_system_icon(zip, 16));
  // May be empty or not, depending on how quick the worker is, so it is only compared further down
  // when there is a picture.
  const auto meanwhile = fileicons::query_system_icon(zip, 16);
  // Without this wait the next query could still find the key pending and answer nothing.
  fileicons::wait_for_system_icons();
  const auto found = fileicons::query_system_icon(zip, 16);
  ASSERT_TRUE(found);
  if (meanwhile) EXPECT_EQ(meanwhile->uri, found->uri);
  // Size 20 has not been asked for before, so the answer at this moment is the picture found for
  // 16, with the address of that size.
  const auto borrowed = fileicons::query_system_icon(zip, 20);
  ASSERT_TRUE(borrowed);
  EXPECT_EQ(borrowed->uri, found->uri);
  // The query for size 20 sent a job of its own. Waiting lets it end before the environment
  // overrides above are undone at the end of the test.
  fileicons::wait_for_system_icons();
}

TEST(FileIcons, PixelSizeOfARectangle) {
  struct Case {
    paint::RectF r;
    float ppp;
    std::uint32_t want;
  };
  // The width times the scale, rounded and held between 1 and 512: 16 * 1.25 = 20. In the third
  // case 16.3 - 0.3 need not come out as exactly 16 in floats, yet the result has to be 24. An
  // empty rectangle still gives 1, and 900 is cut to 512.
  for (const Case& c : {Case{{0, 0, 16, 16}, 1, 16}, Case{{0, 0, 16, 16}, 1.25f, 20}, Case{{0.3f, 0, 16.3f, 16}, 1.5f, 24},
                        Case{{0, 0, 0, 0}, 1, 1}, Case{{0, 0, 900, 900}, 1, 512}}) {
    EXPECT_EQ(fileicons::icon_pixel_size(c.r, c.ppp), c.want) << c.r.max_x << " at " << c.ppp;
  }
}

}  // namespace
