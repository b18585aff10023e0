/*
 * Checks how archives are recognised and how split sets are put together, before any extraction.
 * The first two tests work on names alone; the others write small files into a temporary folder
 * and check detection by content, then listing, reading and seeking across parts.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "extract/archive_kind.h"
#include "extract/volumes.h"
#include "testing/child_process.h"

namespace {

namespace fs = std::filesystem;
using extract::ArchiveKind;
using extract::volumes::Volume;
using extract::volumes::VolumeStyle;

// The length comes from the string, so NUL bytes inside it are written too.
void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

TEST(VolumeNames, Table) {
  struct Case {
    const char* name;
    std::optional<Volume> want;
  };
  // In an old-style set the plain .rar is volume 1, so .r00 is 2 and .r99 is 101. Split parts take
  // exactly three digits, and a part number too large to hold gives no volume instead of a wrapped
  // one.
  const Case cases[] = {
      {"Movie.Part03.RAR", Volume{"Movie", 3, VolumeStyle::rar_parts}},
      {"movie.part1a.rar", Volume{"movie.part1a", 1, VolumeStyle::old_rar}},
      {"a.part0.rar", Volume{"a", 0, VolumeStyle::rar_parts}},
      {"a.part.rar", Volume{"a.part", 1, VolumeStyle::old_rar}},
      {"a.part1b.rar", Volume{"a.part1b", 1, VolumeStyle::old_rar}},
      {"a.part99999999999.rar", std::nullopt},
      {".rar", Volume{"", 1, VolumeStyle::old_rar}},
      {"movie.r00", Volume{"movie", 2, VolumeStyle::old_rar}},
      {"a.r99", Volume{"a", 101, VolumeStyle::old_rar}},
      {"a.r0", std::nullopt},
      {"a.r000", std::nullopt},
      {"Data.7z.001", Volume{"Data", 1, VolumeStyle::split}},
      {"a.7z.999", Volume{"a", 999, VolumeStyle::split}},
      {"data.7z.0001", std::nullopt},
      {"x.7z.zip.002", Volume{"x.7z", 2, VolumeStyle::split}},
      {"a.zip.01", std::nullopt},
      {"a.zip.1000", std::nullopt},
      {"Ünïcode.ZIP.003", Volume{"Ünïcode", 3, VolumeStyle::split}},
      {"notes.txt", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(extract::volumes::parse_volume_name(c.name), c.want);
  }
}

// The name test is looser than volume parsing: the oversized part number above is no volume but
// still an archive name. A name that is nothing but ".zip" or ".7z" doesn't count, and folder_name
// keeps ".zip" whole so the result isn't empty.
TEST(ArchiveNames, IsArchiveNameAndFolderName) {
  EXPECT_TRUE(extract::is_archive_name("archive.ZIP"));
  EXPECT_TRUE(extract::is_archive_name("a.part99999999999.rar"));
  EXPECT_TRUE(extract::is_archive_name("x.r05"));
  EXPECT_TRUE(extract::is_archive_name("backup.tar.xz"));
  EXPECT_FALSE(extract::is_archive_name(".zip"));
  EXPECT_FALSE(extract::is_archive_name(".7z"));
  EXPECT_FALSE(extract::is_archive_name("notes.txt"));

  EXPECT_EQ(extract::lib::folder_name("/d/Photos.TAR.GZ"), "Photos");
  EXPECT_EQ(extract::lib::folder_name("/d/.zip"), ".zip");
  EXPECT_EQ(extract::lib::folder_name("/d/x.part2.rar"), "x");
  EXPECT_EQ(extract::lib::folder_name("/d/set.7z.001"), "set");
  EXPECT_EQ(extract::lib::folder_name("/d/plain"), "plain");
}

TEST(ArchiveKinds, TellByContent) {
  const fs::path dir = fixture::make_temp_folder("kinds");
  using namespace std::string_literals;
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<ArchiveKind> want;
  };
  // The five bytes of "ustar" start at offset 257, so 262 bytes are needed to see them. The short
  // file stops at 261, one byte early, and must not be taken for a tar.
  std::string tar(300, '\0');
  tar.replace(257, 5, "ustar");
  std::string short_tar(261, '\0');
  short_tar.replace(257, 4, "usta");
  short_tar += "";
  // Content decides and the name only tells gz from tar_gz: gzip bytes named data.zip are gz,
  // named a.TGZ they are tar_gz. The s suffix keeps NUL bytes, and "\xfd" is a literal of its own
  // so that the 7 after it isn't read as a hex digit.
  const Case cases[] = {
      {"empty.zip", "PK\x05\x06"s, ArchiveKind::zip},
      {"local.bin", "PK\x03\x04rest"s, ArchiveKind::zip},
      {"x.gz", "\x1f\x8b\x08"s, ArchiveKind::gz},
      {"data.zip", "\x1f\x8b\x08\x00"s, ArchiveKind::gz},
      {"a.TGZ", "\x1f\x8b\x08\x00"s, ArchiveKind::tar_gz},
      {"a.tar.gz", "\x1f\x8b"s, ArchiveKind::tar_gz},
      {"a.tar.xz", "\xfd" "7zXZ\x00"s, ArchiveKind::tar_xz},
      {"a.xz", "\xfd" "7zXZ\x00"s, ArchiveKind::xz},
      {"s.7z", "7z\xbc\xaf\x27\x1c"s, ArchiveKind::seven_zip},
      {"r.rar", "Rar!\x1a\x07\x01\x00"s, ArchiveKind::rar},
      {"t.bin", tar, ArchiveKind::tar},
      {"short.tar", short_tar, std::nullopt},
      {"a.zip", "hello"s, std::nullopt},
      {"tiny.zip", "PK\x05"s, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_bytes(dir / c.name, c.bytes);
    const auto kind = extract::lib::detect_kind(dir / c.name);
    // The outer result fails only on I/O; an unknown format is a success holding an empty
    // optional.
    ASSERT_TRUE(kind.has_value());
    EXPECT_EQ(*kind, c.want);
  }
  const auto missing = extract::lib::detect_kind(dir / "absent.zip");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind, extract::ErrorKind::io);
  fs::remove_all(dir);
}

TEST(SplitSets, PartsAreFoundAndReadAsOneStream) {
  const fs::path dir = fixture::make_temp_folder("parts");
  write_bytes(dir / "x.zip.001", "abc");
  write_bytes(dir / "x.zip.002", "defg");
  write_bytes(dir / "x.zip.014", "z");
  // 003 to 013 are absent, eleven numbers in a row, and the list stops at 002 without reaching
  // 014.
  EXPECT_EQ(extract::volumes::volume_paths(dir / "x.zip.001"),
            (std::vector<fs::path>{dir / "x.zip.001", dir / "x.zip.002"}));

  auto parts = extract::volumes::open_volumes(dir / "x.zip.001");
  ASSERT_TRUE(parts.has_value());
  EXPECT_EQ(parts->total(), 7u);
  std::string all;
  // Larger than either part, so a read that ran on into the next one would show.
  char buffer[5];
  for (;;) {
    auto n = parts->read(buffer, sizeof buffer);
    ASSERT_TRUE(n.has_value());
    if (*n == 0) break;
    EXPECT_LE(*n, 4u);  // never across a boundary
    all.append(buffer, *n);
  }
  EXPECT_EQ(all, "abcdefg");
  // 7 - 2 = 5, which is offset 2 within the second part, after the three bytes of the first.
  ASSERT_EQ(parts->seek(-2, SEEK_END), std::optional<std::uint64_t>(5));
  ASSERT_EQ(parts->read(buffer, sizeof buffer), extract::Result<std::size_t>(2));
  EXPECT_EQ(std::string(buffer, 2), "fg");

  // With 013 present the list runs there, and part 3 is the first gap.
  write_bytes(dir / "x.zip.013", "y");
  // Now only ten numbers, 003 to 012, are absent and the search gets past them; the list counts
  // the absent parts too, so it has 14 paths.
  EXPECT_EQ(extract::volumes::volume_paths(dir / "x.zip.001").size(), 14u);
  const auto gap = extract::volumes::open_volumes(dir / "x.zip.001");
  ASSERT_FALSE(gap.has_value());
  EXPECT_EQ(gap.error(), extract::missing_volume(3));
  fs::remove_all(dir);
}

}  // namespace
