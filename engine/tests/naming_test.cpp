/*
 * Checks how a download gets its file name, mostly with tables of input and expected text. A name
 * comes from the response header, a debrid name or the address, loses bad characters and leading
 * climbing folders, and is cut to limits on units and bytes. It is then numbered past names that
 * are taken on disk or reserved in memory. A reservation belongs to a NameGuard and lasts until
 * that guard ends, so the tests keep guards alive while they ask for further names.
 */
#include "engine/files/naming.h"
#include "engine/files/naming_disposition.h"

#include "engine/tests/test_values.h"
#include "temp_dir.h"
#include "testing/text_case.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <tuple>

namespace {

namespace fs = std::filesystem;
using engine_test::TempDir;
using engine_test::address;
using engine_test::repeat;

// Units are UTF-16 code units and bytes are UTF-8 bytes. These characters can reach the 245-byte
// limit before the 230-unit one: 80 of kHan and .txt make 84 units but 244 bytes, and one more
// would make 247.
const std::string kHan = "\xe6\xbc\xa2";        // U+6F22: 1 unit, 3 bytes
const std::string kGrin = "\xf0\x9f\x98\x80";   // U+1F600: 2 units, 4 bytes
const std::string kEAcute = "\xc3\xa9";         // U+00E9: 1 unit, 2 bytes

// A leading dot stays if it came first or followed white space, but one laid bare by a removed
// format character gets download in front. Climbing folders are dropped only at the start; further
// in, their slashes become underscores.
TEST(SanitizeFileName, Cases) {
  // The device guard's underscore may push a name past 230 units but still counts against the
  // bytes. So con. with 300 x ends at 5 + 226 = 231 units, while con.x keeps 119 two-byte letters,
  // 6 + 238 = 244 bytes, since 120 would make 246.
  const fixture::TextCase<> cases[] = {
      {"empty", "", "download"},
      {"spaces", "   ", "download"},
      {"dots", "...", "download"},
      {"only format characters", "\xc2\xad\xe2\x80\x8b", "download"},
      {"forbidden characters", "a<b>c", "a_b_c"},
      {"all nine", "<>:\"/\\|?*", "_________"},
      {"tab", "a\tb", "a_b"},
      {"DEL and C1 controls", "a\x7f" "b\xc2\x85" "c", "a_b_c"},
      {"soft hyphen and zero-width space vanish", "so\xc2\xad" "ft\xe2\x80\x8bx", "softx"},
      {"tag characters vanish", "a\xf3\xa0\x80\x81" "b", "ab"},
      {"device name", "con", "_con"},
      {"device name with extension", "CON.txt", "_CON.txt"},
      {"device name with two extensions", "com1.tar.gz", "_com1.tar.gz"},
      {"COM10", "COM10", "COM10"},
      {"COM", "COM", "COM"},
      {"dot first", ".con", ".con"},
      {"superscript digit", "LPT\xc2\xb9", "_LPT\xc2\xb9"},
      {"CONIN$", "conin$.log", "_conin$.log"},
      {"space before the dot", "CON .txt", "CON .txt"},
      {"trailing dot and space", "report. ", "report"},
      {"trailing dots and spaces", "report. . ", "report"},
      {"leading dot stays", ".bashrc", ".bashrc"},
      {"leading dot after white space stays", " .bashrc", ".bashrc"},
      {"dot revealed by a right-to-left override", "\xe2\x80\xae.bin", "download.bin"},
      {"dot revealed by a zero-width space", "\xe2\x80\x8b.profile", "download.profile"},
      {"climbing folders go", "../../escaped.mp4", "escaped.mp4"},
      {"climbing folders with backslashes go", "..\\.\\escaped.mp4", "escaped.mp4"},
      {"climbing folders after an override go", "\xe2\x80\xae../x.mp4", "x.mp4"},
      {"a climbing folder alone", "../", "download"},
      {"inner climbing folders stay", "a/../b.mp4", "a_.._b.mp4"},
      {"dots before a name stay", "..x", "..x"},
      {"Unicode white space trimmed", "\xe3\x80\x80 name \xc2\xa0", "name"},
      {"letters of any script", "\xd0\xbf\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82.txt",
       "\xd0\xbf\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82.txt"},
      {"invalid UTF-8", "a\xff.bin", "a\xef\xbf\xbd.bin"},
      {"230 units kept", repeat("a", 300) + ".zip", repeat("a", 226) + ".zip"},
      {"long extension is cut with the name", repeat("a", 300) + "." + repeat("b", 19), repeat("a", 230)},
      {"long CJK name fits 245 bytes", repeat(kHan, 300) + ".txt", repeat(kHan, 80) + ".txt"},
      {"characters above U+FFFF", repeat(kGrin, 200) + ".png", repeat(kGrin, 60) + ".png"},
      {"guarded name may reach 231 units", "con." + repeat("x", 300), "_con." + repeat("x", 226)},
      {"guarded name keeps the byte limit", "con.x" + repeat(kEAcute, 150), "_con.x" + repeat(kEAcute, 119)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string got = naming::sanitize_file_name(c.text);
    EXPECT_EQ(got, c.want);
    EXPECT_LE(got.size(), naming::kMaxNameBytes);
  }
}

// An extension of up to 16 units, dot included, survives the cut, even when that makes the result
// longer than the limit: abcdef.zip cut to 3 gives .zip. With a limit of 6, .z leaves four units
// for the stem; a and one two-unit character fill three, and the fourth stays unused rather than
// split the next character.
TEST(ShortenName, Cases) {
  const std::tuple<const char*, std::string, std::uint64_t, std::string> cases[] = {
      {"fits", "x.txt", 230, "x.txt"},
      {"keeps the extension", repeat("a", 300) + ".zip", 230, repeat("a", 226) + ".zip"},
      {"extension over 16 units is not kept", repeat("a", 10) + "." + repeat("b", 16), 12, repeat("a", 10) + ".b"},
      {"extension of exactly 16 units is kept", repeat("a", 20) + "." + repeat("b", 15), 18, "aa." + repeat("b", 15)},
      {"room smaller than the extension", "abcdef.zip", 3, ".zip"},
      {"a character above U+FFFF is never split", "a" + repeat(kGrin, 5) + ".z", 6, "a" + kGrin + ".z"},
      {"dots and spaces before the extension go", "ab. cdefgh.txt", 7, "ab.txt"},
      {"first-character dot is no extension", "." + repeat("x", 20), 5, ".xxxx"},
      {"bytes cut between characters", repeat(kHan, 100), 230, repeat(kHan, 81)},
  };
  for (const auto& [name, in, max, want] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(naming::shorten_name(in, max), want);
  }
}

// Folder and name share 243 units, the separator not counted: 13 for the folder leave 230, 14
// leave 229. A folder of 223 leaves 20, enough for 16 letters and .zip, while 224 would leave 19
// and gives nullopt.
TEST(FitNameToFolder, Limits) {
  const std::string name = repeat("a", 300) + ".zip";
  EXPECT_EQ(naming::fit_name_to_folder("/" + repeat("f", 223), name), std::nullopt) << "224 units";
  EXPECT_EQ(naming::fit_name_to_folder("/" + repeat("f", 222), name), repeat("a", 16) + ".zip") << "223 units";
  EXPECT_EQ(naming::fit_name_to_folder("/" + repeat(kGrin, 111), name), repeat("a", 16) + ".zip")
      << "223 units of 2-unit characters";
  EXPECT_EQ(naming::fit_name_to_folder("/" + repeat("f", 12), name), repeat("a", 226) + ".zip") << "13 units";
  EXPECT_EQ(naming::fit_name_to_folder("/" + repeat("f", 13), name), repeat("a", 225) + ".zip") << "14 units";
  EXPECT_EQ(naming::fit_name_to_folder("/d", "a.txt"), "a.txt");
}

// Two limits apply: 249 units for the whole path and 245 bytes for the name alone. The suffix
// .vorq.part adds 10 bytes, and 255 is the longest name that common Linux file systems take.
TEST(FitsPathLimit, Cases) {
  EXPECT_TRUE(naming::fits_path_limit(""));
  EXPECT_TRUE(naming::fits_path_limit("/" + repeat("d", 100) + "/" + repeat("f", 147))) << "249 units";
  EXPECT_FALSE(naming::fits_path_limit("/" + repeat("d", 100) + "/" + repeat("f", 148))) << "250 units";
  EXPECT_TRUE(naming::fits_path_limit("/d/" + repeat(kHan, 81) + ".z")) << "245 bytes";
  EXPECT_FALSE(naming::fits_path_limit("/d/" + repeat(kHan, 81) + ".zz")) << "246 bytes: no room for .vorq.part";
}

// Nullopt means that the header gives no usable name. An encoded filename* is preferred, but an
// unknown charset, bytes that are not UTF-8, missing quote marks or a blank result make the parser
// fall back to plain filename. When a parameter is repeated, the first counts.
TEST(DispositionFileName, Cases) {
  // Plain values are decoded with care: caf%C3%A9.txt gets its accented letter, while %41.txt,
  // which would give only ASCII, and %FF%41.txt, which is not UTF-8, stay as written. Quotes keep
  // outer spaces and semicolons, and a quote left open runs to the end of the header.
  const std::tuple<std::string, std::optional<std::string>> cases[] = {
      {"attachment; filename*=UTF-8''%E2%82%AC.txt; filename=x.txt", "\xe2\x82\xac.txt"},
      {"attachment; filename*=iso-8859-1''%E9t%E9.txt", "\xc3\xa9t\xc3\xa9.txt"},
      {"attachment; filename*=koi8-r''x.txt; filename=y.txt", "y.txt"},
      {"attachment; filename=caf%C3%A9.txt", "caf\xc3\xa9.txt"},
      {"attachment; filename=%41.txt", "%41.txt"},
      {"filename=a.txt", "a.txt"},
      {"inline", std::nullopt},
      {"attachment; filename=", std::nullopt},
      {"attachment; filename=\"a \\\"b\\\".txt\"", "a \"b\".txt"},
      {"attachment; filename=\"abc", "abc"},
      {"attachment; filename=\"abc\\", "abc"},
      {"attachment; filename=\"a;b.txt\"; size=5", "a;b.txt"},
      {"attachment;; ;filename=b.txt", "b.txt"},
      {"attachment; name; filename=z.txt", "z.txt"},
      {"attachment; FILENAME=c.txt", "c.txt"},
      {"attachment; filename=first.txt; filename=second.txt", "first.txt"},
      {"attachment; filename=  spaced.txt  ", "spaced.txt"},
      {"attachment; filename=\" a \"", " a "},
      {"attachment; filename=\"  \"", std::nullopt},
      {"attachment; filename*=UTF-8''%FF.txt; filename=fallback.txt", "fallback.txt"},
      {"attachment; filename*=UTF-8''%20; filename=fb.txt", "fb.txt"},
      {"attachment; filename*=x.txt; filename=fb.txt", "fb.txt"},
      {"attachment; filename*=UTF-8'en'%C3%A9.txt", "\xc3\xa9.txt"},
      {"attachment; filename*= utf8 ''r%C3%A9sum%C3%A9.pdf", "r\xc3\xa9sum\xc3\xa9.pdf"},
      {"attachment; filename*=UTF-8''a.txt; filename*=UTF-8''b.txt", "a.txt"},
      {"attachment; filename*=us-ascii''plain%zz.txt", "plain%zz.txt"},
      {"attachment; filename=%FF%41.txt", "%FF%41.txt"},
      {"attachment; =x; filename=w.txt", "w.txt"},
  };
  for (const auto& [value, want] : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(naming::disposition_file_name(value), want);
  }
}


// The last part of the address is found after percent-decoding, so a%2Fb.zip gives b.zip, not
// a_b.zip. The sanitizer's rules hold for the result too, as the underscore before nul.txt shows.
TEST(NameFromUrl, Cases) {
  struct Case {
    const char* name;
    std::optional<std::string> disposition;
    std::string address;
    std::string want;
  };
  const Case cases[] = {
      {"folder address", std::nullopt, "https://x.example/dir/", "download"},
      {"root", std::nullopt, "https://x.example", "download"},
      {"decoded slash", std::nullopt, "https://x.example/a%2Fb.zip", "b.zip"},
      {"decoded backslash", std::nullopt, "https://x.example/a%5Cb.zip", "b.zip"},
      {"query and fragment never count", std::nullopt, "https://x.example/file.zip?name=other.exe#f", "file.zip"},
      {"percent-decoded", std::nullopt, "https://x.example/caf%C3%A9%20menu.pdf", "caf\xc3\xa9 menu.pdf"},
      {"invalid UTF-8", std::nullopt, "https://x.example/%FF.bin", "\xef\xbf\xbd.bin"},
      {"header name wins", "attachment; filename=real.iso", "https://x.example/get?id=1", "real.iso"},
      {"server's path climbing", "attachment; filename=..\\..\\evil.exe", "https://x.example/x", "evil.exe"},
      {"encoded path climbing", "attachment; filename*=UTF-8''..%2F..%2Fevil.exe", "https://x.example/x", "evil.exe"},
      {"unusable header", "attachment", "https://x.example/from-url.bin", "from-url.bin"},
      {"device name from the address", std::nullopt, "https://x.example/nul.txt", "_nul.txt"},
      {"override before the extension", std::nullopt, "https://x.example/%E2%80%AE.bin", "download.bin"},
      {"header name of an override and an extension", "attachment; filename*=UTF-8''%E2%80%AE.mp4",
       "https://x.example/x", "download.mp4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<std::string_view> d;
    if (c.disposition) d = *c.disposition;
    EXPECT_EQ(naming::name_from_url(d, address(c.address)), c.want);
  }
}

// The header's name comes first, the address last. The debrid name has a say only when there is no
// header at all: with inline, which carries no name, x.zip is passed over and the address gives
// abc123.
TEST(ChooseFileName, DebridNameOnlyWithoutAHeader) {
  const url::Url a = address("https://x.example/dl/abc123");
  EXPECT_EQ(naming::choose_file_name(std::nullopt, a, "a/b.zip"), "a_b.zip") << "slashes replaced, not cut";
  EXPECT_EQ(naming::choose_file_name("inline", a, "x.zip"), "abc123") << "a header without a name";
  EXPECT_EQ(naming::choose_file_name("attachment; filename=h.zip", a, "x.zip"), "h.zip");
  EXPECT_EQ(naming::choose_file_name(std::nullopt, a, "   "), "abc123") << "blank debrid name";
  EXPECT_EQ(naming::choose_file_name(std::nullopt, a, std::nullopt), "abc123");
}

// A name is also taken when only its .vorq.part or .vorq.json file exists. The number goes before
// the last extension, and even a 22-unit extension is kept whole, unlike in shorten_name. At the
// byte limit the stem gives way: 241 + 4 bytes become 237 + 4 + 4, again 245.
TEST(FreeNameIn, NumbersPastTakenNames) {
  // The cases share this folder and their files stay, so the case that finds file.zip free must
  // come before the one that makes it.
  TempDir dir;
  struct Case {
    const char* name;
    std::vector<std::string> present;  // files made first
    std::string ask;
    std::string want;
  };
  const Case cases[] = {
      {"free", {}, "file.zip", "file.zip"},
      {"file exists", {"file.zip"}, "file.zip", "file (1).zip"},
      {"numbers go on", {"n.zip", "n (1).zip"}, "n.zip", "n (2).zip"},
      {"part file exists", {"p.zip.vorq.part"}, "p.zip", "p (1).zip"},
      {"state file exists", {"s.zip.vorq.json"}, "s.zip", "s (1).zip"},
      {"last extension only", {"archive.tar.gz"}, "archive.tar.gz", "archive.tar (1).gz"},
      {"dot-first name", {".bashrc"}, ".bashrc", ".bashrc (1)"},
      {"no extension", {"README"}, "README", "README (1)"},
      {"a long extension is kept", {"x.verylongextension1234"}, "x.verylongextension1234", "x (1).verylongextension1234"},
      {"byte limit on the numbered name", {repeat("a", 241) + ".zip"}, repeat("a", 241) + ".zip",
       repeat("a", 237) + " (1).zip"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& p : c.present) dir.write(p, "x");
    EXPECT_EQ(naming::free_name_in(dir.path(), c.ask), dir / c.want);
  }
  fs::create_directory(dir / "folder.d");
  EXPECT_EQ(naming::free_name_in(dir.path(), "folder.d"), dir / "folder (1).d") << "a folder takes the name too";
  // The link's target does not exist, so a test that follows links would call the name free.
  fs::create_symlink(dir / "nowhere", dir / "dangling");
  EXPECT_TRUE(naming::is_taken(dir / "dangling")) << "a dangling link is an entry";
  auto guard = naming::reserve_name(dir / "r.zip");
  ASSERT_TRUE(guard.has_value());
  EXPECT_TRUE(naming::is_taken(dir / "r.zip"));
  EXPECT_EQ(naming::free_name_in(dir.path(), "r.zip"), dir / "r (1).zip") << "reserved by a running download";
}

TEST(TargetPath, FitsThenFrees) {
  TempDir dir;
  const std::string long_name = repeat("b", 300) + ".iso";
  const fs::path got = naming::target_path(dir.path(), long_name);
  EXPECT_EQ(got.parent_path(), dir.path());
  // The folder takes its share of the common budget and the name gets the rest, up to 230 units.
  // With a 20-unit folder that is 243 - 20 = 223, or 219 letters and .iso.
  EXPECT_EQ(got.filename().native().size(),  // ASCII: units are bytes
            std::min<std::size_t>(naming::kFolderAndNameUnits - dir.path().native().size(), naming::kMaxNameUnits));
  EXPECT_TRUE(got.filename().native().ends_with(".iso"));
  dir.write(got.filename().native(), "x");
  const fs::path second = naming::target_path(dir.path(), long_name);
  EXPECT_TRUE(second.filename().native().ends_with(" (1).iso")) << second;
}

// Names chosen for downloads set up at the same moment are reserved as they are chosen, so each
// gets its own, from any thread; a name cut to fit its folder still fits once it is numbered.
TEST(TargetPath, ReservedFreeNamesAreOnePerDownloadAndFitWhenNumbered) {
  TempDir dir;
  const std::string huge = naming::sanitize_file_name(repeat("n", 100'000) + ".bin");
  // Holding each guard keeps its name taken for the next round. The vector moves its guards as it
  // grows, so a move must carry the reservation along.
  std::vector<naming::NameGuard> guards;
  std::set<fs::path> chosen;
  for (int i = 0; i < 200; ++i) {
    guards.push_back(naming::reserve_free_name(dir.path(), huge));
    const fs::path& path = guards.back().path();
    EXPECT_TRUE(chosen.insert(path).second) << path;
    EXPECT_TRUE(naming::fits_path_limit(path)) << path;
    // ASCII: units are bytes.
    EXPECT_LE(dir.path().native().size() + path.filename().native().size(), naming::kFolderAndNameUnits) << path;
    // A longer number takes its units from the letters, so even the last name, ending in
    // (199).bin, stays within the budget.
    EXPECT_TRUE(path.filename().native().ends_with(i == 0 ? "n.bin" : " (" + std::to_string(i) + ").bin")) << path;
  }

  // Each thread writes only its own slot and the vector keeps its size, so no lock is needed; the
  // guards are read after the joins.
  std::vector<std::optional<naming::NameGuard>> raced(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < raced.size(); ++i)
    threads.emplace_back([&, i] { raced[i] = naming::reserve_free_name(dir.path(), "same.bin"); });
  for (auto& t : threads) t.join();
  std::set<fs::path> raced_paths;
  for (const auto& guard : raced) raced_paths.insert(guard->path());
  EXPECT_EQ(raced_paths.size(), raced.size());
  EXPECT_TRUE(raced_paths.contains(dir / "same.bin"));
  EXPECT_TRUE(raced_paths.contains(dir / "same (7).bin"));
}

// Here the stem alone decides, whatever the extension: report.pdf on disk makes report.zip take a
// number.
TEST(FreeNameByListing, Cases) {
  TempDir dir;
  dir.write("report.pdf", "x");
  dir.write("NOTES", "x");
  dir.write("\xc3\x84RGER.txt", "x");  // ÄRGER.txt
  EXPECT_EQ(naming::free_name_by_listing(dir.path(), "report.zip"), dir / "report (1).zip");
  EXPECT_EQ(naming::free_name_by_listing(dir.path(), "notes.md"), dir / "notes (1).md") << "case ignored";
  EXPECT_EQ(naming::free_name_by_listing(dir.path(), "\xc3\xa4rger.zip"), dir / "\xc3\xa4rger (1).zip")
      << "Unicode lower-casing";
  EXPECT_EQ(naming::free_name_by_listing(dir.path(), "fresh.bin"), dir / "fresh.bin");
  // The caller can refuse further stems, and numbered ones are put to the same test: x and x (1)
  // are refused, so x (2) is given.
  auto reject_x = [](std::string_view stem) { return stem != "x" && stem != "x (1)"; };
  EXPECT_EQ(naming::free_name_by_listing(dir.path(), "x.dat", reject_x), dir / "x (2).dat") << "the caller's test";
  auto guard = naming::reserve_name(dir / "held.zip");
  EXPECT_EQ(naming::free_name_by_listing(dir.path(), "held.zip"), dir / "held (1).zip");
  EXPECT_EQ(naming::free_name_by_listing(dir / "missing", "a.txt"), dir / "missing" / "a.txt")
      << "a folder that can't be listed counts as empty";
}

TEST(NameBatch, TakenStemsAcrossOneIntake) {
  TempDir dir;
  dir.write("a.b.c", "x");
  // Reading the folder takes the name and each shorter stem that ends before a dot, so a later
  // file clashes whichever of them it uses.
  naming::NameBatch batch(dir.path(), {"movie"});
  EXPECT_TRUE(batch.taken.contains("a"));
  EXPECT_TRUE(batch.taken.contains("a.b"));
  EXPECT_TRUE(batch.taken.contains("a.b.c"));
  EXPECT_EQ(naming::batch_free_name(batch, "a.txt"), dir / "a (1).txt");
  // A name given out joins the batch. No x.zip is written, yet X.rar then gets a number, because
  // its stem matches x without regard to case.
  EXPECT_EQ(naming::batch_free_name(batch, "x.zip"), dir / "x.zip");
  EXPECT_EQ(naming::batch_free_name(batch, "X.rar"), dir / "X (1).rar");
  EXPECT_EQ(naming::batch_free_name(batch, "movie.mp4"), dir / "movie (1).mp4") << "the caller's texts";
  // This name is reserved after the batch read the folder, so reservations must be looked up at
  // the call itself.
  auto guard = naming::reserve_name(dir / "busy.mkv");
  EXPECT_EQ(naming::batch_free_name(batch, "busy.mkv"), dir / "busy (1).mkv");
}

// Different spellings of one path share a claim, so paths are compared in a tidied form, but with
// their letter case kept.
TEST(ReservedNames, OneClaimPerPath) {
  {
    auto first = naming::reserve_name("/d/f.zip");
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(naming::reserve_name("/d/f.zip").has_value());
    EXPECT_FALSE(naming::reserve_name("/d//f.zip").has_value()) << "doubled separator";
    EXPECT_FALSE(naming::reserve_name("/d/f.zip/").has_value()) << "trailing separator";
    EXPECT_FALSE(naming::reserve_name("/d/./f.zip").has_value()) << "current-folder component";
    EXPECT_TRUE(naming::is_name_reserved("/d/f.zip"));
    auto other_case = naming::reserve_name("/d/F.zip");
    EXPECT_TRUE(other_case.has_value()) << "letter case counts";
    // The claim moves to the new guard. The optional still holds the emptied one, and resetting it
    // runs the destructor, which must leave the claim alone.
    naming::NameGuard moved = std::move(*first);
    first.reset();  // the moved-from guard releases nothing
    EXPECT_TRUE(naming::is_name_reserved("/d/f.zip"));
  }
  EXPECT_FALSE(naming::is_name_reserved("/d/f.zip"));
  EXPECT_TRUE(naming::reserve_name("/d/f.zip").has_value()) << "free again after the guard ended";
  naming::release_name("/not/reserved");  // no effect
}

TEST(ReservedNames, ThreadsRaceForOnePath) {
  std::atomic<int> winners{0};
  std::vector<std::optional<naming::NameGuard>> guards(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < guards.size(); ++i) {
    threads.emplace_back([&, i] {
      // The guard goes into the vector and lives past the joins. If it ended inside its thread,
      // the path would be free again and a later thread could win too.
      guards[i] = naming::reserve_name("/race/target.bin");
      if (guards[i]) ++winners;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(winners.load(), 1);
}

}  // namespace
