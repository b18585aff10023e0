/*
 * Exercises the extraction layer against real folders on disk, from the checks on entry names up
 * to placing the finished tree. The writer tests share one fixture that owns a scratch folder and
 * an extraction state; each call on that state adds to its counters and its skipped list, so the
 * order of calls within a test matters. Refused entries come in two kinds: some are recorded as
 * skipped while the call still succeeds, others end the call with an error. The tests therefore
 * check the return value, the skipped list and the disk separately. The placing test builds its
 * own temporary folders and hands them over one by one to the same destination, so later steps
 * meet names that earlier ones left there.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "extract/entry_path.h"
#include "extract/place_result.h"
#include "extract/safe_writer.h"
#include "extract/temp_folder.h"
#include "extract/tree_walk.h"
#include "testing/child_process.h"

namespace {

namespace fs = std::filesystem;
using extract::ErrorKind;

std::string read_all(const fs::path& path) { return fixture::read_text_file(path); }

// A reader over a fixed text, handed out in pieces of at most `step` bytes.
extract::ByteReader text_reader(std::string text, std::size_t step = 1 << 20) {
  // The remaining text sits behind a shared pointer, so copies of the reader continue from the
  // same position instead of each starting over.
  auto rest = std::make_shared<std::string>(std::move(text));
  return [rest, step](char* buffer, std::size_t size) -> extract::Result<std::size_t> {
    // Once the text is used up this is 0, which is how the reader reports its end.
    const std::size_t n = std::min({size, step, rest->size()});
    std::copy_n(rest->data(), n, buffer);
    rest->erase(0, n);
    return n;
  };
}

// Members are initialised in the order declared: `dir` has to come before `temp`, which is created
// inside it. `run` borrows the root path and descriptor from `temp`, so it is only usable while
// the fixture lives. The extraction root lies below `dir`, which leaves room beside it for files
// that count as outside.
struct Scratch {
  fs::path dir = fixture::make_temp_folder("safe");
  extract::Result<extract::TempFolder> temp = extract::TempFolder::create(dir / "dest");
  extract::Extraction run;
  Scratch() {
    run.root = temp->folder();
    run.root_fd = temp->fd();
    // 1 GiB, far above what these tests write, so only a test that lowers the limit runs into it.
    run.limit = 1 << 30;
    run.max_entries = 1000;
    run.max_depth = 64;
  }
  // The body runs before the members are destroyed, so `temp` is destroyed when its folder is
  // already gone.
  ~Scratch() { fs::remove_all(dir); }
};

TEST(EntryPaths, RefusalsAndPlainParts) {
  struct Case {
    std::string name;
    std::string want;  // the parts joined by '/', or the refusal
  };
  // 65 folders, 130 characters. With "f" added that makes 66 parts, over the limit of 64. Cutting
  // the first 4 characters drops two folders, and 63 folders plus "f" give exactly 64.
  const std::string deep = [] {
    std::string s;
    for (int i = 0; i < 65; ++i) s += "d/";
    return s;
  }();
  const Case cases[] = {
      {"/etc/x", "absolute path"},
      {"\\x", "absolute path"},
      {"a/../b", "goes outside the folder"},
      {"..\\..\\evil", "goes outside the folder"},
      {"C:x", "drive or stream name"},
      {"a/b:stream", "drive or stream name"},
      {"./", "empty name"},
      {"", "empty name"},
      {deep + "f", "folders too deep"},
      {deep.substr(4) + "f", std::string(deep.substr(4)) + "f"},  // 64 parts pass
      {"a//b/./c", "a/b/c"},
      {"dir\\sub\\file.txt", "dir/sub/file.txt"},
      {"a/con.txt", "a/_con.txt"},
  };
  for (const Case& c : cases) {
    // Names the failing case in the test output, cut short because the deep names run past 120
    // characters.
    SCOPED_TRACE(c.name.substr(0, 40));
    const auto parts = extract::safe::check_entry_path(c.name, 64);
    std::string got;
    // Folds both outcomes into one string, so a single comparison covers accepted names and
    // refusals alike.
    if (parts) {
      for (const std::string& part : *parts) got += got.empty() ? part : "/" + part;
    } else {
      got = std::string(parts.error());
    }
    // For this case `want` is not compared; the name must be accepted and must come out changed.
    if (c.name == "a/con.txt") {
      EXPECT_TRUE(parts.has_value());
      EXPECT_NE(got, "a/con.txt");  // device names are renamed, whatever the rule's exact form
    } else {
      EXPECT_EQ(got, c.want);
    }
  }
}

TEST(EntryPaths, NumberedNames) {
  EXPECT_EQ(extract::safe::numbered_name("report.pdf", 1), "report (1).pdf");
  // The number goes before the last dot, but a dot at the very start does not begin an extension,
  // so here it goes at the end.
  EXPECT_EQ(extract::safe::numbered_name(".profile", 1), ".profile (1)");
  EXPECT_EQ(extract::safe::numbered_name("a.tar.gz", 2), "a.tar (2).gz");
  EXPECT_EQ(extract::safe::numbered_name("noext", 3), "noext (3)");
}

TEST(SafeWriter, DuplicateNamesAreNumbered) {
  Scratch r;
  ASSERT_TRUE(extract::safe::write_file(r.run, "x.txt", 3, text_reader("one")).has_value());
  ASSERT_TRUE(extract::safe::write_file(r.run, "x.txt", 3, text_reader("two")).has_value());
  EXPECT_EQ(read_all(r.run.root / "x.txt"), "one");
  EXPECT_EQ(read_all(r.run.root / "x (1).txt"), "two");
  // Both entries count under the name they asked for or a numbered one: 3 + 3 bytes, two entries.
  EXPECT_EQ(r.run.written, 6u);
  EXPECT_EQ(r.run.entries, 2u);
}

// A program's release: its names as they are, a later entry in an earlier one's place, the
// archive's permission bits whatever the umask, and links that stay inside.
TEST(SafeWriter, ReleaseRules) {
  Scratch r;
  // Under the ordinary rules "con.txt" would be renamed and "a:b" refused; with exact names both
  // must reach the disk unchanged.
  r.run.exact_names = true;
  r.run.replace_taken = true;
  ASSERT_TRUE(extract::safe::write_file(r.run, "bin/con.txt", 3, text_reader("one")).has_value());
  ASSERT_TRUE(extract::safe::write_file(r.run, "bin/con.txt", 3, text_reader("two"), 0755).has_value());
  ASSERT_TRUE(extract::safe::write_file(r.run, "a:b", 1, text_reader("x")).has_value());
  EXPECT_EQ(read_all(r.run.root / "bin" / "con.txt"), "two");
  EXPECT_EQ(fs::status(r.run.root / "bin" / "con.txt").permissions(), static_cast<fs::perms>(0755));
  EXPECT_EQ(read_all(r.run.root / "a:b"), "x");

  // Each of these calls succeeds, even for a link that is refused, so the outcome shows only in
  // the skipped list and on disk.
  ASSERT_TRUE(extract::safe::add_link(r.run, "bin/tool", "con.txt").has_value());
  ASSERT_TRUE(extract::safe::add_link(r.run, "bin/up", "..").has_value());
  ASSERT_TRUE(extract::safe::add_link(r.run, "bin/out", "../..").has_value());   // climbs out on paper
  ASSERT_TRUE(extract::safe::add_link(r.run, "abs", "/etc").has_value());
  // As text, "up/.." from "bin" comes back to "bin". On disk "up" leads to the root, and ".." from
  // there is the root's parent, so this link leaves the folder only when "up" is followed.
  ASSERT_TRUE(extract::safe::add_link(r.run, "bin/far", "up/..").has_value());   // out through "up"
  ASSERT_TRUE(extract::safe::add_link(r.run, "bin/none", "missing").has_value());
  ASSERT_TRUE(extract::safe::add_link(r.run, "bin/up/x", "con.txt").has_value());  // through a link
  // Runs after all links are added, since where a link ends can depend on other links.
  ASSERT_TRUE(extract::safe::drop_links_leaving(r.run).has_value());
  // The order is part of the check: "bin/far" was added before "bin/up/x" yet is listed after it,
  // because it is judged only in the final pass.
  EXPECT_EQ(r.run.skipped, (std::vector<extract::Skipped>{{"bin/out", "link leaving the folder"},
                                                          {"abs", "link leaving the folder"},
                                                          {"bin/up/x", "through a link"},
                                                          {"bin/far", "link leaving the folder"},
                                                          {"bin/none", "link to nothing"}}));
  // Reading goes through the link, so this also shows that it leads to the replaced file.
  EXPECT_EQ(read_all(r.run.root / "bin" / "tool"), "two");
  EXPECT_EQ(fs::read_symlink(r.run.root / "bin" / "up"), "..");
  // "x" is where "bin/up/x" would have landed had "bin/up" been followed to the root.
  for (const char* gone : {"bin/out", "abs", "bin/far", "bin/none", "x"}) {
    // The link's own status is asked for, because a plain existence check follows links and would
    // report a dangling one such as "bin/none" as gone while it was still there.
    EXPECT_FALSE(fs::exists(fs::symlink_status(r.run.root / gone))) << gone;
  }
}

TEST(SafeWriter, DeclaredSizeHasOneMebibyteOfSlack) {
  Scratch r;
  // The declared 10 bytes plus 1,048,576 is the largest size that passes; the next write has one
  // byte more and fails.
  const std::string fits(10 + 1'048'576, 'a');
  EXPECT_TRUE(extract::safe::write_file(r.run, "ok.bin", 10, text_reader(fits)).has_value());
  const auto over = extract::safe::write_file(r.run, "big.bin", 10, text_reader(fits + "b"));
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error(), extract::damaged("big.bin is bigger than it says"));
}

TEST(SafeWriter, TotalLimitStopsBeforeWriting) {
  Scratch r;
  r.run.limit = 100;
  // No size is declared, so it is the running total that has to stop this entry.
  const auto result = extract::safe::write_file(r.run, "bomb.bin", std::nullopt, text_reader(std::string(101, 'x')));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, ErrorKind::too_large);
  // The count includes the piece that broke the limit, 101 bytes against 100, although none of it
  // reached the file.
  EXPECT_EQ(result.error().written, 101u);
  EXPECT_EQ(result.error().limit, 100u);
  EXPECT_EQ(read_all(r.run.root / "bomb.bin"), "");
}

TEST(SafeWriter, EntryLimitAndStopFlag) {
  Scratch r;
  r.run.max_entries = 2;
  EXPECT_TRUE(extract::safe::add_dir(r.run, "a").has_value());
  // A refused name still uses up an entry, so "a" and this one fill the limit of 2 and the next
  // call fails.
  EXPECT_TRUE(extract::safe::add_dir(r.run, "../refused").has_value());  // counted, only skipped
  const auto third = extract::safe::add_dir(r.run, "c");
  ASSERT_FALSE(third.has_value());
  EXPECT_EQ(third.error().kind, ErrorKind::too_many_entries);

  Scratch s;
  std::atomic<bool> stop{true};
  // The flag is set before the call, so the write must give up although its one byte is well
  // within the limits.
  s.run.stop = &stop;
  const auto stopped = extract::safe::write_file(s.run, "f", std::nullopt, text_reader("x"));
  ASSERT_FALSE(stopped.has_value());
  EXPECT_EQ(stopped.error().kind, ErrorKind::cancelled);
}

TEST(SafeWriter, NothingIsWrittenThroughALink) {
  Scratch r;
  const fs::path outside = r.dir / "outside";
  fs::create_directories(outside);
  // Another program swapped a folder of the tree for a link.
  fs::create_directory_symlink(outside, r.run.root / "sub");
  // The target does not exist, so opening this link for writing could create it in `outside`; the
  // emptiness check below would show that too.
  fs::create_symlink(outside / "target.txt", r.run.root / "file.txt");
  ASSERT_TRUE(extract::safe::write_file(r.run, "sub/evil.txt", 4, text_reader("evil")).has_value());
  ASSERT_TRUE(extract::safe::add_dir(r.run, "sub/deeper").has_value());
  ASSERT_TRUE(extract::safe::write_file(r.run, "file.txt", 4, text_reader("safe")).has_value());
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_EQ(r.run.skipped, (std::vector<extract::Skipped>{{"sub/evil.txt", "through a link"},
                                                          {"sub/deeper", "through a link"}}));
  // A link in the file's own place is never opened: the entry gets a numbered name.
  EXPECT_EQ(read_all(r.run.root / "file (1).txt"), "safe");
}

TEST(TreeAudit, RemovesLinksDevicesAndUnsafeNames) {
  Scratch r;
  const fs::path outside = r.dir / "keep.txt";
  fixture::write_text_file(outside, "keep");
  fs::create_directories(r.run.root / "d");
  fixture::write_text_file(r.run.root / "d" / "ok.txt", "ok");
  fs::create_symlink(outside, r.run.root / "d" / "link");
  fixture::write_text_file(r.run.root / "name:stream", "x");
  ASSERT_EQ(::mkfifo((r.run.root / "pipe").c_str(), 0600), 0);
  auto removed = extract::safe::audit_tree(r.run.root, 64);
  ASSERT_TRUE(removed.has_value());
  // Directory order is not fixed, so the list is sorted by name before it is compared.
  std::sort(removed->begin(), removed->end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  EXPECT_EQ(*removed, (std::vector<extract::Skipped>{{"d/link", "link"},
                                                     {"name:stream", "drive or stream name"},
                                                     {"pipe", "link or device"}}));
  // Removing a link must take away the link itself and leave its target alone.
  EXPECT_EQ(read_all(outside), "keep");
  EXPECT_TRUE(fs::exists(r.run.root / "d" / "ok.txt"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(r.run.root / "d" / "link")));
}

TEST(PlaceResult, ModesAndTakenNames) {
  const fs::path dir = fixture::make_temp_folder("place");
  const fs::path dest = dir / "dest";
  // Fills a fresh temporary folder inside `dest` and hands over its ownership. Each file holds its
  // own relative path as content, so a file can still be recognised after it was renamed.
  const auto make = [&](std::vector<std::string> files, std::vector<std::string> folders) {
    auto temp = extract::TempFolder::create(dest);
    for (const auto& f : folders) fs::create_directories(temp->folder() / f);
    for (const auto& f : files) fixture::write_text_file(temp->folder() / f, f);
    return std::move(*temp);
  };
  std::vector<fs::path> reported;
  const auto on_file = [&](const fs::path& p) { reported.push_back(p); };
  using extract::safe::Placing;

  // One top-level folder goes straight in, in mode 0.
  auto one = extract::safe::place_result(make({"top/a.txt"}, {"top"}), "arc", Placing::folder_when_several, on_file);
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(one->folder, dest);
  EXPECT_EQ(one->files, 1u);
  // The callback gets the final path, not the temporary one. `reported` keeps growing in later
  // calls, so the exact comparison belongs here.
  EXPECT_EQ(reported, std::vector<fs::path>{dest / "top" / "a.txt"});

  // A file and a folder go into a folder named after the archive; a taken name is numbered.
  fs::create_directories(dest / "arc");
  auto several = extract::safe::place_result(make({"f.txt", "g/h.txt"}, {"g"}), "arc", Placing::folder_when_several, on_file);
  ASSERT_TRUE(several.has_value());
  EXPECT_EQ(several->folder, dest / "arc (1)");
  EXPECT_EQ(several->files, 2u);
  // A numbered folder counts as well: "arc" was taken, and the files inside kept their names.
  EXPECT_EQ(several->numbered, 1u);

  // Straight in: an existing file is never replaced.
  fixture::write_text_file(dest / "f.txt", "mine");
  auto straight = extract::safe::place_result(make({"f.txt"}, {}), "arc", Placing::straight, on_file);
  ASSERT_TRUE(straight.has_value());
  EXPECT_EQ(read_all(dest / "f.txt"), "mine");
  // The content is the name the file had in the archive, which proves that the new file was the
  // one renamed.
  EXPECT_EQ(read_all(dest / "f (1).txt"), "f.txt");
  EXPECT_EQ(straight->numbered, 1u);

  // Mode 1 with nothing leaves an empty folder; mode 0 leaves nothing.
  auto empty_always = extract::safe::place_result(make({}, {}), "none", Placing::always_folder, on_file);
  ASSERT_TRUE(empty_always.has_value());
  EXPECT_TRUE(fs::is_directory(dest / "none"));
  auto empty = extract::safe::place_result(make({}, {}), "nothing", Placing::folder_when_several, on_file);
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->folder, dest);
  EXPECT_FALSE(fs::exists(dest / "nothing"));

  // No temporary folder is left behind.
  for (const auto& entry : fs::directory_iterator(dest)) {
    // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
    // The temporary folders were made in `dest` itself, so a leftover would show up here.
    EXPECT_EQ(entry.path().filename().string().rfind(".vorq-extract-", 0), std::string::npos) << entry.path();
  }
  fs::remove_all(dir);
}

}  // namespace
