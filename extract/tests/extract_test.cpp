/*
 * Runs whole extractions on real archives and checks what lands on disk, what is reported as
 * skipped and which error comes back. The fixture gives each test a fresh tree with sources in
 * src_, archives and output in dest_, and dir_ above them, where an escaping entry would show. A
 * test builds its archive with a tool, a script or libarchive, adjusts options(), extracts, and
 * compares tree() and text() with what it expects. Tests that need the sandbox skip themselves
 * where it can't be built. The last test checks the pure helpers around 7-Zip without starting it.
 */
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "extract/extract.h"
#include "extract/seven_zip.h"
#include "testing/child_process.h"

namespace {

namespace fs = std::filesystem;
using extract::ErrorKind;

// Archives are made here by the tools users have (zip, 7zz, tar, gzip) and by python3's zipfile for
// the hostile ones no tool would write.
class Extract : public ::testing::Test {
 protected:
  // src_ and dest_ are siblings, so an entry that climbs one level out of the destination lands in
  // dir_, outside both.
  void SetUp() override {
    dir_ = fixture::make_temp_folder("extract");
    src_ = dir_ / "src";
    dest_ = dir_ / "dest";
    fs::create_directories(src_);
    fs::create_directories(dest_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs a tool in `cwd`. The shell gets the folder as $0 and the command as "$@", then replaces
  // itself with the tool, so arguments keep their spaces and need no quoting. A failing tool is
  // reported with its log; the assertion leaves this helper only, not the test that called it.
  void run(std::vector<std::string> args, const fs::path& cwd) {
    std::vector<std::string> full{"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", cwd.string()};
    full.insert(full.end(), args.begin(), args.end());
    const int status = fixture::run_child(full, dir_ / "tool.log", "");
    ASSERT_EQ(status, 0) << fixture::read_text_file(dir_ / "tool.log");
  }
  // Runs in the destination, so relative names in a script create archives there.
  void python(const std::string& script) { run({"/usr/bin/python3", "-c", script}, dest_); }

  // A starting point that tests adjust: a limit of 1 GiB, well above what they unpack, and the
  // tools found on this machine. The callback captures the fixture, so the options must not
  // outlive it.
  extract::ExtractOptions options() {
    extract::ExtractOptions o;
    o.destination = dest_;
    o.limit = 1ull << 30;
    o.seven_zip = extract::external::find_7zip();
    o.sandbox = extract::external::find_bubblewrap();
    o.on_file = [this](const fs::path& p) { placed_.push_back(p); };
    return o;
  }
  // Everything below the destination except the archive itself, as sorted relative paths.
  std::vector<std::string> tree(const fs::path& archive) {
    std::vector<std::string> out;
    for (auto it = fs::recursive_directory_iterator(dest_); it != fs::recursive_directory_iterator(); ++it) {
      // An empty path matches nothing, so tree("") lists the archives as well.
      if (it->path() == archive) continue;
      out.push_back(fs::relative(it->path(), dest_).string() + (it->is_directory() ? "/" : ""));
    }
    // Directory order is unspecified; without sorting the comparisons would depend on the file
    // system.
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string text(const fs::path& rel) { return fixture::read_text_file(dest_ / rel); }
  // folder/hostile.rar: a RAR5 archive of two stored entries, "../up.txt" and "ok/fine.txt" ("data"),
  // laid out by hand since no free tool writes RAR.
  void make_rar(const fs::path& folder) {
    // vint stores seven bits a byte, lowest first, with the high bit set while more follow: the
    // mode 0o100644 (0x81a4) becomes a4 83 02. block puts the length before the fields and a CRC32
    // of both in front, so a changed field needs no other edit.
    run({"/usr/bin/python3", "-c", R"(
import struct, zlib
def vint(n):
    out = bytearray()
    while True:
        out.append((n & 0x7f) | (0x80 if n >> 7 else 0))
        n >>= 7
        if not n:
            return bytes(out)
def block(fields):
    body = vint(len(fields)) + fields
    return struct.pack('<I', zlib.crc32(body)) + body
def entry(name, data):
    # file header, data area; CRC32 present; unpacked size, mode, CRC, stored, Unix, name
    name = name.encode()
    return block(vint(2) + vint(2) + vint(len(data)) + vint(4) + vint(len(data)) + vint(0o100644) +
                 struct.pack('<I', zlib.crc32(data)) + vint(0) + vint(1) + vint(len(name)) + name) + data
out = b'Rar!\x1a\x07\x01\x00' + block(vint(1) + vint(0) + vint(0))
for name in ('../up.txt', 'ok/fine.txt'):
    out += entry(name, b'data')
open('hostile.rar', 'wb').write(out + block(vint(5) + vint(0) + vint(0)))
)"},
        folder);
  }
  // Runs of 7-Zip, real or stand-in, need the sandbox it always runs in.
  static bool sandboxed() {
    // Finding the program isn't enough, since the system may still refuse the namespaces it needs.
    const auto bubblewrap = extract::external::find_bubblewrap();
    return bubblewrap && extract::external::sandbox_works(*bubblewrap);
  }
  // A stand-in for 7-Zip that writes outside its folder when it runs, links a file from outside
  // into it, and writes one file inside.
  fs::path escaping_7zip() {
    // The file must exist before the script tries to hard-link it; its link count later tells
    // whether that worked. The script doesn't stop at a failed command, so f.txt is written even
    // when the escapes are refused.
    fixture::write_text_file(dir_ / "keep.txt", "keep");
    return stand_in_7zip("fake7z", "echo pwned > '" + (dir_ / "outside.txt").string() + "'\n"
                                   "ln '" + (dir_ / "keep.txt").string() + "' \"$out/hard\"\n"
                                   "ln -s /etc/passwd \"$out/link\"\n"
                                   "echo data > \"$out/f.txt\"\n");
  }
  // A stand-in for 7-Zip named `name` that runs `script` with its output folder in $out.
  fs::path stand_in_7zip(const std::string& name, const std::string& script) {
    // The loop finds the argument that starts with -o and strips those two characters, so "-o/t"
    // gives out=/t. The script is run directly, which is why it needs the execute permission.
    const fs::path tool = dir_ / name;
    fixture::write_text_file(tool, "#!/bin/sh\n"
                                   "for a; do case \"$a\" in -o*) out=\"${a#-o}\";; esac; done\n" + script);
    fs::permissions(tool, fs::perms::owner_all);
    return tool;
  }
  // Options for a run of `tool`, over a file `name` in the destination that starts as a 7z does.
  extract::ExtractOptions seven_zip_run(const fs::path& tool, const std::string& name) {
    // The octal escapes are the bytes bc af 27 1c, which complete the 7z signature after "7z";
    // detection goes by content, so this is enough to choose 7-Zip. `name` goes into the shell
    // text unquoted and must be a plain word.
    run({"/bin/sh", "-c", "printf '7z\\274\\257\\047\\034rest' > " + name}, dest_);
    auto o = options();
    o.seven_zip = tool;
    return o;
  }

  fs::path dir_, src_, dest_;
  std::vector<fs::path> placed_;
};

// Two items at the top level, a.txt and sub, get a folder of their own. Folders aren't counted as
// files: "alpha" and "beta" make 2 files, 5 + 4 = 9 bytes and two calls of on_file.
TEST_F(Extract, ZipFromTheToolGoesIntoAFolderNamedAfterIt) {
  fixture::write_text_file(src_ / "a.txt", "alpha");
  fs::create_directories(src_ / "sub");
  fixture::write_text_file(src_ / "sub" / "b.txt", "beta");
  run({"zip", "-r", "-q", (dest_ / "Pack.zip").string(), "a.txt", "sub"}, src_);
  const auto outcome = extract::lib::extract(dest_ / "Pack.zip", options());
  ASSERT_TRUE(outcome.has_value()) << extract::kind_name(outcome.error().kind) << " " << outcome.error().detail;
  EXPECT_EQ(outcome->folder, dest_ / "Pack");
  EXPECT_EQ(outcome->files, 2u);
  EXPECT_EQ(outcome->bytes, 9u);
  EXPECT_EQ(tree(dest_ / "Pack.zip"), (std::vector<std::string>{"Pack/", "Pack/a.txt", "Pack/sub/", "Pack/sub/b.txt"}));
  EXPECT_EQ(placed_.size(), 2u);
  // The folder made for it opens as any new folder does (it was left private, 0700).
  const ::mode_t mask = ::umask(022);
  ::umask(mask);
  // umask can only be read by setting it, hence the pair of calls that puts the old one back. With
  // a mask of 022 the folder must have 0755.
  EXPECT_EQ(fs::status(dest_ / "Pack").permissions(), static_cast<fs::perms>(0777 & ~mask));
}

TEST_F(Extract, ZipPasswordsZipCryptoAndAes) {
  fixture::write_text_file(src_ / "secret.txt", std::string(5000, 's'));
  run({"zip", "-q", "-P", "right", (dest_ / "zc.zip").string(), "secret.txt"}, src_);
  // The zip tool writes only the old ZipCrypto, so the AES archive comes from 7-Zip.
  run({"7zz", "a", "-bso0", "-tzip", "-mem=AES256", "-pright", (dest_ / "aes.zip").string(), "secret.txt"}, src_);
  for (const char* name : {"zc.zip", "aes.zip"}) {
    SCOPED_TRACE(name);
    auto o = options();
    // The order of attempts matters for the kind of error: with no password the answer is
    // needs_password, and only a password that was given can be wrong_password.
    const auto none = extract::lib::extract(dest_ / name, o);
    ASSERT_FALSE(none.has_value());
    EXPECT_EQ(none.error().kind, ErrorKind::needs_password);
    o.password = "wrong";
    const auto wrong = extract::lib::extract(dest_ / name, o);
    ASSERT_FALSE(wrong.has_value());
    EXPECT_EQ(wrong.error().kind, ErrorKind::wrong_password);
    o.password = "right";
    o.subfolder = 2;
    const auto right = extract::lib::extract(dest_ / name, o);
    ASSERT_TRUE(right.has_value()) << right.error().detail;
    EXPECT_EQ(text("secret.txt"), std::string(5000, 's'));
    // Both archives hold the same name, so the second must not find the file of the first.
    fs::remove(dest_ / "secret.txt");
  }
}

TEST_F(Extract, HostileZipEntriesAreLeftOut) {
  // One name for each way out: climbing, an absolute path, backslashes and a drive prefix. The
  // upper 16 bits of external_attr hold the Unix mode, which makes the last entry a symlink whose
  // data is its target. The raw string passes doubled backslashes to Python, which writes single
  // ones.
  python(R"(
import zipfile, stat
z = zipfile.ZipFile('hostile.zip', 'w')
z.writestr('../escape.txt', 'x')
z.writestr('/abs.txt', 'x')
z.writestr('..\\..\\win.txt', 'x')
z.writestr('C:evil.txt', 'x')
z.writestr('dir\\', '')
z.writestr('dir\\inner.txt', 'inner')
z.writestr('good.txt', 'good')
link = zipfile.ZipInfo('link')
link.external_attr = (stat.S_IFLNK | 0o777) << 16
link.create_system = 3
z.writestr(link, '/etc/passwd')
z.close()
)");
  const auto outcome = extract::lib::extract(dest_ / "hostile.zip", options());
  // Bad entries don't fail the run; they are listed with a reason and the rest is extracted.
  ASSERT_TRUE(outcome.has_value()) << outcome.error().detail;
  std::vector<std::string> reasons;
  for (const auto& s : outcome->skipped) reasons.push_back(s.name + ": " + s.reason);
  std::sort(reasons.begin(), reasons.end());
  // The zip reader turns a Windows archive's backslashes into slashes.
  EXPECT_EQ(reasons, (std::vector<std::string>{"../../win.txt: goes outside the folder", "../escape.txt: goes outside the folder",
                                               "/abs.txt: absolute path", "C:evil.txt: drive or stream name", "link: link"}));
  // "dir\" and "dir\inner.txt" end up as a folder with a file in it, so the backslash is a
  // separator here and not part of a name.
  EXPECT_EQ(tree(dest_ / "hostile.zip"),
            (std::vector<std::string>{"hostile/", "hostile/dir/", "hostile/dir/inner.txt", "hostile/good.txt"}));
  EXPECT_FALSE(fs::exists(dir_ / "escape.txt"));
  EXPECT_FALSE(fs::exists("/abs.txt"));
}

TEST_F(Extract, Cp437NamesAndUtf8Names) {
  // The replaced name keeps its length: the two UTF-8 bytes of the umlaut become one, and the cent
  // sign adds one, so both are 10 bytes. The lengths and offsets in the headers therefore stay
  // right, and only the flags need editing.
  python(R"(
import zipfile
z = zipfile.ZipFile('names.zip', 'w')
i = zipfile.ZipInfo('x')
i.filename = 'caf\u00e9.txt'
z.writestr(i, 'utf8')
z.close()
# A name without the UTF-8 flag whose bytes are code page 437: 0x84 is a-umlaut, 0x9b the cent sign.
z = zipfile.ZipFile('dos.zip', 'w')
z.writestr('pl\u00e4ce.txt', 'dos')
z.close()
raw = open('dos.zip','rb').read()
raw = raw.replace('pl\u00e4ce.txt'.encode('utf-8'), b'pl\x84ce\x9b.txt')
raw = bytearray(raw)
# clear the UTF-8 flag (bit 11) in both headers
for sig, off in ((b'PK\x03\x04', 6), (b'PK\x01\x02', 8)):
    i = raw.find(sig)
    flags = int.from_bytes(raw[i+off:i+off+2], 'little') & ~0x800
    raw[i+off:i+off+2] = flags.to_bytes(2, 'little')
open('dos.zip','wb').write(bytes(raw))
)");
  auto o = options();
  o.subfolder = 2;
  ASSERT_TRUE(extract::lib::extract(dest_ / "names.zip", o).has_value());
  EXPECT_EQ(text("café.txt"), "utf8");
  const auto dos = extract::lib::extract(dest_ / "dos.zip", o);
  ASSERT_TRUE(dos.has_value()) << dos.error().detail;
  EXPECT_EQ(text("pläce¢.txt"), "dos");
}

TEST_F(Extract, OverlappingEntriesAreRefusedBeforeWriting) {
  // In same.zip both central entries have offset 0, and build writes a local header only when the
  // offset equals the body's length, so the second adds none. In nested.zip the inner header
  // starts at 30 + 7 + 3 = 40: the fixed header, the name "out.txt" and three bytes of x. Names
  // and checksums are all valid, so only the overlap can cause the refusal.
  python(R"(
import struct, zlib
def local(name, data):
    return struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, 0, 0, 0, 0, zlib.crc32(data), len(data), len(data), len(name), 0) + name + data
def central(name, data, offset):
    return struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 20, 20, 0, 0, 0, 0, zlib.crc32(data), len(data), len(data), len(name), 0, 0, 0, 0, 0, offset) + name
def build(path, entries):
    body = b''
    cd = b''
    for name, data, offset in entries:
        cd += central(name, data, offset)
    for name, data, offset in entries:
        if offset == len(body):
            body += local(name, data)
    end = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, len(entries), len(entries), len(cd), len(body), 0)
    open(path, 'wb').write(body + cd + end)
# two central entries pointing at one local header
build('same.zip', [(b'a.txt', b'A' * 10, 0), (b'b.txt', b'A' * 10, 0)])
# a local header inside another entry's data
inner = local(b'in.txt', b'B' * 5)
outer_data = b'x' * 3 + inner + b'y' * 3
body = local(b'out.txt', outer_data)
cd = central(b'out.txt', outer_data, 0) + central(b'in.txt', b'B' * 5, 30 + 7 + 3)
end = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 2, 2, len(cd), len(body), 0)
open('nested.zip', 'wb').write(body + cd + end)
)");
  for (const char* name : {"same.zip", "nested.zip"}) {
    SCOPED_TRACE(name);
    const auto outcome = extract::lib::extract(dest_ / name, options());
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error(), extract::damaged("entries overlap"));
  }
  // Neither attempt left an output or temporary folder behind.
  EXPECT_EQ(tree(""), (std::vector<std::string>{"nested.zip", "same.zip"}));
}

TEST_F(Extract, ZipBombStopsAtTheLimit) {
  // 64 MiB of zeros deflate to a small file, so the archive's own size gives no hint of what it
  // unpacks to.
  python(R"(
import zipfile
z = zipfile.ZipFile('bomb.zip', 'w', zipfile.ZIP_DEFLATED)
z.writestr('zeros.bin', b'\0' * (64 << 20))
z.close()
)");
  auto o = options();
  o.limit = 8 << 20;
  const auto outcome = extract::lib::extract(dest_ / "bomb.zip", o);
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error().kind, ErrorKind::too_large);
  // The error carries the limit that was passed, 8 MiB, not the size reached.
  EXPECT_EQ(outcome.error().limit, 8u << 20);
  EXPECT_EQ(tree(""), std::vector<std::string>{"bomb.zip"});

  // A size that lies: the header says 10 bytes, the data is far more.
  python(R"(
import zipfile
z = zipfile.ZipFile('liar.zip', 'w', zipfile.ZIP_DEFLATED)
z.writestr('liar.bin', b'\0' * (4 << 20))
z.close()
raw = bytearray(open('liar.zip', 'rb').read())
for sig, off in ((b'PK\x03\x04', 22), (b'PK\x01\x02', 24)):
    i = raw.find(sig)
    raw[i+off:i+off+4] = (10).to_bytes(4, 'little')
open('liar.zip', 'wb').write(bytes(raw))
)");
  // Both headers claim 10 bytes, so they agree with each other, and 4 MiB is far below the 1 GiB
  // limit. Only comparing the claim with the data that really comes out can catch this, hence
  // damaged and not too_large.
  const auto liar = extract::lib::extract(dest_ / "liar.zip", options());
  ASSERT_FALSE(liar.has_value());
  EXPECT_EQ(liar.error().kind, ErrorKind::damaged);
}

TEST_F(Extract, SplitZipAndMissingPart) {
  fixture::write_text_file(src_ / "big.txt", std::string(300'000, 'q'));
  // Stored without compression, 300,000 bytes fill two parts of 102,400 and reach into a third, so
  // there is a middle part to remove below.
  run({"7zz", "a", "-bso0", "-tzip", "-mx0", "-v100k", (dest_ / "set.zip").string(), "big.txt"}, src_);
  ASSERT_TRUE(fs::exists(dest_ / "set.zip.003"));
  auto o = options();
  const auto outcome = extract::lib::extract(dest_ / "set.zip.001", o);
  ASSERT_TRUE(outcome.has_value()) << outcome.error().detail;
  EXPECT_EQ(text("big.txt").size(), 300'000u);

  fs::remove(dest_ / "set.zip.002");
  const auto missing = extract::lib::extract(dest_ / "set.zip.001", o);
  ASSERT_FALSE(missing.has_value());
  // Part 003 is still there, so the gap is known by its number.
  EXPECT_EQ(missing.error(), extract::missing_volume(2));
}

TEST_F(Extract, TarWithLinksDevicesAndFifos) {
  fixture::write_text_file(src_ / "file.txt", "data");
  fs::create_symlink("/etc/passwd", src_ / "sym");
  fs::create_hard_link(src_ / "file.txt", src_ / "hard.txt");
  // A fifo must be skipped without being opened: opening one that nobody writes to could block.
  ASSERT_EQ(::mkfifo((src_ / "fifo").c_str(), 0600), 0);
  // file.txt goes first: tar stores the first name of a file with its data and a later one as a
  // hard link, so hard.txt becomes a link entry.
  std::vector<std::string> members{"file.txt", "sym", "hard.txt", "fifo"};
  // Making a device node needs privileges, so it joins the archive only where that works, and the
  // count of skipped entries below follows the list.
  if (::mknod((src_ / "null").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0) members.push_back("null");
  std::vector<std::string> args{"tar", "-czf", (dest_ / "mixed.tgz").string()};
  args.insert(args.end(), members.begin(), members.end());
  run(args, src_);
  const auto outcome = extract::lib::extract(dest_ / "mixed.tgz", options());
  ASSERT_TRUE(outcome.has_value()) << outcome.error().detail;
  EXPECT_EQ(outcome->files, 1u);
  EXPECT_EQ(outcome->skipped.size(), members.size() - 1);
  for (const auto& s : outcome->skipped) EXPECT_EQ(s.reason, "link or device") << s.name;
  // With one file left after skipping, no folder is made around it.
  EXPECT_EQ(tree(dest_ / "mixed.tgz"), std::vector<std::string>{"file.txt"});
}

TEST_F(Extract, TarWithTraversalNamesAndXz) {
  // The raw string is closed and reopened to splice in real paths, so the links point at folders
  // that exist and a followed link would leave a visible trace.
  python(R"(
import tarfile, io
t = tarfile.open('evil.tar.xz', 'w:xz')
def add(name, kind=tarfile.REGTYPE, target=''):
    data = b'payload' if kind == tarfile.REGTYPE else b''
    info = tarfile.TarInfo(name)
    info.type = kind
    info.linkname = target
    info.size = len(data)
    t.addfile(info, io.BytesIO(data))
add('../up.txt')
add('/root.txt')
add('ok/fine.txt')
# A link out of the folder with an entry below it, a hard link to a file outside, a device.
add('sym', tarfile.SYMTYPE, ')" + dir_.string() + R"(')
add('sym/through.txt')
add('hard', tarfile.LNKTYPE, ')" + (dir_ / "src").string() + R"(')
add('dev', tarfile.CHRTYPE)
t.close()
)");
  const auto outcome = extract::lib::extract(dest_ / "evil.tar.xz", options());
  ASSERT_TRUE(outcome.has_value()) << outcome.error().detail;
  // Compared without sorting: skipped entries are reported in archive order.
  EXPECT_EQ(outcome->skipped, (std::vector<extract::Skipped>{{"../up.txt", "goes outside the folder"},
                                                             {"/root.txt", "absolute path"},
                                                             {"sym", "link or device"},
                                                             {"hard", "link or device"},
                                                             {"dev", "link or device"}}));
  // sym was skipped as a link, so the entry below it gets a real folder of that name and
  // through.txt stays inside.
  EXPECT_EQ(tree(dest_ / "evil.tar.xz"),
            (std::vector<std::string>{"evil/", "evil/ok/", "evil/ok/fine.txt", "evil/sym/", "evil/sym/through.txt"}));
  EXPECT_FALSE(fs::exists(dir_ / "up.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "through.txt"));
}

// The archive's own name, which a server chooses, names the folder it goes into: dots alone never
// lead out of the destination.
TEST_F(Extract, ArchiveNamesOfDotsStayInside) {
  fixture::write_text_file(src_ / "a.txt", "a");
  fixture::write_text_file(src_ / "b.txt", "b");
  // Cutting ".zip" from "...zip" leaves "..", the parent folder; "...gz" below comes to the same.
  run({"zip", "-q", (dest_ / "...zip").string(), "a.txt", "b.txt"}, src_);
  run({"/bin/sh", "-c", "printf x | gzip > ...gz"}, dest_);
  const auto zip = extract::lib::extract(dest_ / "...zip", options());
  ASSERT_TRUE(zip.has_value()) << zip.error().detail;
  // Which name replaces ".." is left open; it only has to be directly below the destination.
  EXPECT_EQ(zip->folder.parent_path(), dest_);
  EXPECT_EQ(zip->files, 2u);
  const auto gz = extract::lib::extract(dest_ / "...gz", options());
  ASSERT_TRUE(gz.has_value()) << gz.error().detail;
  // A single stream's output name comes from the archive's name and passes the same checks as an
  // entry's, so it is skipped while the run itself succeeds.
  EXPECT_EQ(gz->skipped, (std::vector<extract::Skipped>{{"..", "goes outside the folder"}}));
  EXPECT_EQ(tree(""), (std::vector<std::string>{"...gz", "...zip", zip->folder.filename().string() + "/",
                                                zip->folder.filename().string() + "/a.txt",
                                                zip->folder.filename().string() + "/b.txt"}));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 3);  // src, dest, tool.log
}

TEST_F(Extract, SingleStreams) {
  // Two gzip members concatenated come out as one file.
  run({"/bin/sh", "-c", "printf one | gzip > data.GZ && printf two | gzip >> data.GZ && printf x | gzip > data.bin && "
                        "printf y | gzip > .gz && printf zz | xz > notes.xz"},
      dest_);
  auto o = options();
  // The names cover the suffix rule: any letter case, no known suffix, nothing but a suffix, and
  // xz. data.bin is recognised by its content alone.
  for (const char* name : {"data.GZ", "data.bin", ".gz", "notes.xz"}) {
    ASSERT_TRUE(extract::lib::extract(dest_ / name, o).has_value()) << name;
  }
  EXPECT_EQ(text("data"), "onetwo");
  EXPECT_EQ(text("data.bin.out"), "x");
  EXPECT_EQ(text(".gz.out"), "y");
  EXPECT_EQ(text("notes"), "zz");
}

// The content decides, whatever the name says, and a refused file leaves no folder of any kind.
TEST_F(Extract, NotAnArchiveLeavesNothing) {
  fixture::write_text_file(dest_ / "a.zip", "not a zip at all");
  const auto outcome = extract::lib::extract(dest_ / "a.zip", options());
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error().kind, ErrorKind::not_archive);
  EXPECT_EQ(tree(""), std::vector<std::string>{"a.zip"});
}

TEST_F(Extract, EmptyZipAndNoRoom) {
  // The 4 signature bytes and 18 zeros make the 22-byte end record, which is a complete zip with
  // no entries.
  fixture::write_text_file(dest_ / "empty.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  const auto outcome = extract::lib::extract(dest_ / "empty.zip", options());
  ASSERT_TRUE(outcome.has_value()) << outcome.error().detail;
  EXPECT_EQ(outcome->files, 0u);
  // No folder is made for nothing, so the outcome names the destination itself.
  EXPECT_EQ(outcome->folder, dest_);

  fixture::write_text_file(src_ / "one.txt", "1");
  run({"zip", "-q", (dest_ / "one.zip").string(), "one.txt"}, src_);
  auto o = options();
  // With a limit of 0 even a single byte is too much.
  o.limit = 0;
  const auto full = extract::lib::extract(dest_ / "one.zip", o);
  ASSERT_FALSE(full.has_value());
  EXPECT_EQ(full.error().kind, ErrorKind::too_large);
}

// For tests that run the real 7-Zip; they are skipped where it or its sandbox is unavailable.
class SevenZip : public Extract {
 protected:
  void SetUp() override {
    // The folders are made before any skip. A skip here leaves out the test body, but TearDown
    // still runs and removes them.
    Extract::SetUp();
    if (!extract::external::find_7zip()) GTEST_SKIP() << "7-Zip is not installed";
    if (!sandboxed()) GTEST_SKIP() << "7-Zip can't be sandboxed here";
  }
};

TEST_F(SevenZip, PlainPasswordAndSplitSets) {
  fixture::write_text_file(src_ / "s.txt", "seven");
  run({"7zz", "a", "-bso0", (dest_ / "plain.7z").string(), "s.txt"}, src_);
  // -mhe=on encrypts the header as well, so without the password not even the names can be listed.
  run({"7zz", "a", "-bso0", "-mhe=on", "-psecret", (dest_ / "locked.7z").string(), "s.txt"}, src_);
  fixture::write_text_file(src_ / "r.bin", std::string(250'000, 'r'));
  // At 102,400 bytes a part, 250,000 stored bytes make three parts, so removing 002 later leaves a
  // gap in the middle.
  run({"7zz", "a", "-bso0", "-mx0", "-v100k", (dest_ / "-dash.7z").string(), "r.bin"}, src_);

  auto o = options();
  o.subfolder = 2;
  ASSERT_TRUE(extract::lib::extract(dest_ / "plain.7z", o).has_value());
  EXPECT_EQ(text("s.txt"), "seven");
  // locked.7z holds the same name, so the old file must be gone for the last attempt to prove
  // anything.
  fs::remove(dest_ / "s.txt");

  const auto none = extract::lib::extract(dest_ / "locked.7z", o);
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().kind, ErrorKind::needs_password);
  o.password = "nope";
  const auto wrong = extract::lib::extract(dest_ / "locked.7z", o);
  ASSERT_FALSE(wrong.has_value());
  EXPECT_EQ(wrong.error().kind, ErrorKind::wrong_password);
  o.password = "secret";
  const auto right = extract::lib::extract(dest_ / "locked.7z", o);
  ASSERT_TRUE(right.has_value()) << right.error().detail;
  EXPECT_EQ(text("s.txt"), "seven");
  // For this 7-Zip run the byte count stays 0 although the file was written, so it can't be used
  // as the size of the output.
  EXPECT_EQ(right->bytes, 0u);

  // A name starting with a hyphen is still a file, and every part is there.
  o.password.reset();
  ASSERT_TRUE(extract::lib::extract(dest_ / "-dash.7z.001", o).has_value());
  EXPECT_EQ(text("r.bin").size(), 250'000u);
  fs::remove(dest_ / "-dash.7z.002");
  const auto missing = extract::lib::extract(dest_ / "-dash.7z.001", o);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), extract::missing_volume(2));

  // Without the program even a plain 7z is refused, with an error of its own.
  o.seven_zip.reset();
  const auto absent = extract::lib::extract(dest_ / "plain.7z", o);
  ASSERT_FALSE(absent.has_value());
  EXPECT_EQ(absent.error().kind, ErrorKind::seven_zip_missing);
  // Checked after all the runs above, so it covers successes and failures alike.
  EXPECT_TRUE(std::none_of(fs::directory_iterator(dest_), fs::directory_iterator(), [](const auto& e) {
    return e.path().filename().string().starts_with(".vorq-extract-");
  }));
}

// An archive that ends early is damaged when it stands alone; a set that ends early lacks a part.
TEST_F(SevenZip, CutShortArchiveIsDamagedAndCutShortSetLacksAVolume) {
  fixture::write_text_file(src_ / "r.bin", std::string(250'000, 'r'));
  run({"7zz", "a", "-bso0", "-mx0", (dest_ / "whole.7z").string(), "r.bin"}, src_);
  run({"7zz", "a", "-bso0", "-mx0", "-v100k", (dest_ / "set.7z").string(), "r.bin"}, src_);
  // Keeps about three fifths of the stored data and loses the end.
  fs::resize_file(dest_ / "whole.7z", 150'000);
  ASSERT_TRUE(fs::exists(dest_ / "set.7z.003"));
  // With the last part gone, 001 and 002 show no gap in their numbers. Only 7-Zip notices the
  // early end, and it can't say which part is lacking, hence number 0 below.
  fs::remove(dest_ / "set.7z.003");

  const auto single = extract::lib::extract(dest_ / "whole.7z", options());
  ASSERT_FALSE(single.has_value());
  EXPECT_EQ(single.error().kind, ErrorKind::damaged) << extract::kind_name(single.error().kind);
  const auto set = extract::lib::extract(dest_ / "set.7z.001", options());
  ASSERT_FALSE(set.has_value());
  EXPECT_EQ(set.error(), extract::missing_volume(0));
  EXPECT_EQ(tree(""), (std::vector<std::string>{"set.7z.001", "set.7z.002", "whole.7z"}));
}

// RAR goes to 7-Zip, but Debian's comes without RAR: what it can't open goes to the built-in reader.
TEST_F(SevenZip, RarThatThisSevenZipCantOpen) {
  make_rar(dest_);
  const auto outcome = extract::lib::extract(dest_ / "hostile.rar", options());
  ASSERT_TRUE(outcome.has_value()) << outcome.error().detail;
  // These checks hold whether this 7-Zip opens RAR itself or the built-in reader takes over.
  EXPECT_EQ(text("ok/fine.txt"), "data");
  EXPECT_FALSE(fs::exists(dir_ / "up.txt"));
}

TEST_F(SevenZip, LinksAreRemovedAfterwardsAndTargetsKept) {
  fixture::write_text_file(dir_ / "target.txt", "keep");
  fixture::write_text_file(src_ / "f.txt", "f");
  fs::create_symlink(dir_ / "target.txt", src_ / "l");
  // -snl stores the symlink as a link instead of the content of its target.
  run({"7zz", "a", "-bso0", "-snl", (dest_ / "links.7z").string(), "f.txt", "l"}, src_);
  const auto outcome = extract::lib::extract(dest_ / "links.7z", options());
  ASSERT_TRUE(outcome.has_value()) << outcome.error().detail;
  // The reason is "link" here, from the audit after 7-Zip has written; entries the built-in reader
  // refuses say "link or device".
  EXPECT_EQ(outcome->skipped, (std::vector<extract::Skipped>{{"l", "link"}}));
  // Removing the link must not touch what it points to.
  EXPECT_EQ(fixture::read_text_file(dir_ / "target.txt"), "keep");
  EXPECT_EQ(tree(dest_ / "links.7z"), std::vector<std::string>{"f.txt"});
}

TEST_F(SevenZip, BombIsStoppedAtTheLimit) {
  // zeros.bin is removed again so that the final listing can show only the archive; unpacked, it
  // would be 64,000,000 bytes against a limit of 8,388,608.
  run({"/bin/sh", "-c", "head -c 64000000 /dev/zero > zeros.bin && 7zz a -bso0 -mx1 bomb.7z zeros.bin && rm zeros.bin"},
      dest_);
  auto o = options();
  o.limit = 8 << 20;
  const auto bomb = extract::lib::extract(dest_ / "bomb.7z", o);
  ASSERT_FALSE(bomb.has_value());
  EXPECT_EQ(bomb.error().kind, ErrorKind::too_large);
  EXPECT_EQ(tree(""), std::vector<std::string>{"bomb.7z"});
}

// The user's stop ends a 7-Zip that would otherwise run on: a stand-in that never finishes.
TEST_F(Extract, StopKillsARunningSevenZip) {
  if (!sandboxed()) GTEST_SKIP() << "7-Zip can't be sandboxed here";
  // The marker is written first, so the stop can't come before the program is running.
  const fs::path tool = stand_in_7zip("slow7z", "echo started > \"$out/started\"\n"
                                               "exec sleep 600\n");
  auto o = seven_zip_run(tool, "slow.7z");
  auto stop = std::make_shared<std::atomic<bool>>(false);
  o.stop = stop;
  // extract blocks this thread until 7-Zip ends, so the flag has to be set from another one; both
  // share the atomic.
  std::thread stopper([&] {
    // Wait for the stand-in to have begun (it writes its marker into the temporary folder).
    for (;;) {
      for (const auto& e : fs::directory_iterator(dest_)) {
        if (e.path().filename().string().starts_with(".vorq-extract-") && fs::exists(e.path() / "started")) {
          stop->store(true);
          return;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));  // polling for the marker
    }
  });
  const auto start = std::chrono::steady_clock::now();
  const auto stopped = extract::lib::extract(dest_ / "slow.7z", o);
  // Joined before any assertion: an ASSERT that returned with the thread still joinable would end
  // the whole test program.
  stopper.join();
  ASSERT_FALSE(stopped.has_value());
  EXPECT_EQ(stopped.error().kind, ErrorKind::cancelled);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  EXPECT_EQ(tree(""), std::vector<std::string>{"slow.7z"});
}

// A stand-in for 7-Zip that misbehaves: it writes outside its folder and leaves a link behind.
TEST_F(Extract, SevenZipRunsSandboxedAndIsAudited) {
  if (!sandboxed()) GTEST_SKIP() << "7-Zip can't be sandboxed here";
  auto o = seven_zip_run(escaping_7zip(), "fake.7z");
  const auto outcome = extract::lib::extract(dest_ / "fake.7z", o);
  ASSERT_TRUE(outcome.has_value()) << outcome.error().detail;
  // Two defences are seen at work: the sandbox refuses the write outside, while the symlink, made
  // inside the writable folder, is only caught by the audit and reported as skipped.
  EXPECT_FALSE(fs::exists(dir_ / "outside.txt"));
  EXPECT_EQ(outcome->skipped, (std::vector<extract::Skipped>{{"link", "link"}}));
  EXPECT_EQ(text("f.txt"), "data\n");
  // A hard link can't reach across the sandbox's one writable folder.
  EXPECT_EQ(fs::hard_link_count(dir_ / "keep.txt"), 1u);
  EXPECT_FALSE(fs::exists(dest_ / "hard"));
}

// Where bubblewrap is missing or can't build its sandbox (user namespaces refused), 7-Zip never
// runs: the built-in reader extracts what it can read through the safety layer and the rest is
// refused with the reason.
TEST_F(Extract, WithoutASandboxSevenZipNeverRuns) {
  if (!extract::external::find_7zip()) GTEST_SKIP() << "7-Zip is not installed";
  // Stands in for a bubblewrap that is installed but not allowed to work: it explains itself on
  // standard error and fails.
  const fs::path refusing = dir_ / "bwrap";
  fixture::write_text_file(refusing, "#!/bin/sh\n"
                                     "echo 'bwrap: No permissions to creating new namespace' >&2\n"
                                     "exit 1\n");
  fs::permissions(refusing, fs::perms::owner_all);

  // A 7z archive made to escape, which no tool would write: names leading out, and a link to a
  // folder outside with an entry below it.
  {
    // libarchive writes names as they are given, so it can produce an archive that ordinary tools
    // wouldn't.
    archive* a = archive_write_new();
    archive_write_set_format_7zip(a);
    ASSERT_EQ(archive_write_open_filename(a, (src_ / "hostile.7z").c_str()), ARCHIVE_OK);
    // The second value is a link's target; an empty one makes a regular file with the four bytes
    // "data".
    const std::pair<std::string, std::string> entries[] = {
        {"../up.txt", ""}, {"/abs.txt", ""}, {"l", dir_.string()}, {"l/through.txt", ""}, {"ok/fine.txt", ""}};
    for (const auto& [name, link] : entries) {
      archive_entry* entry = archive_entry_new();
      archive_entry_set_pathname(entry, name.c_str());
      archive_entry_set_filetype(entry, link.empty() ? AE_IFREG : AE_IFLNK);
      archive_entry_set_perm(entry, 0644);
      if (!link.empty()) archive_entry_set_symlink(entry, link.c_str());
      archive_entry_set_size(entry, link.empty() ? 4 : 0);
      archive_write_header(a, entry);
      if (link.empty()) archive_write_data(a, "data", 4);
      archive_entry_free(entry);
    }
    // The 7z index comes at the end of the file, so the archive is complete only after this call.
    archive_write_close(a);
    archive_write_free(a);
  }
  make_rar(src_);
  fixture::write_text_file(src_ / "s.txt", "seven");
  fixture::write_text_file(src_ / "r.bin", std::string(250'000, 'r'));
  run({"7zz", "a", "-bso0", "-mhe=on", "-psecret", "locked.7z", "s.txt"}, src_);
  run({"7zz", "a", "-bso0", "-mx0", "-v100k", "split.7z", "r.bin"}, src_);

  struct Case {
    std::string name;
    std::string archive;
    std::vector<std::string> tree;  // empty: refused
    std::vector<extract::Skipped> skipped{};
  };
  // Files and folders are compared with the exact tree expected. Only the encrypted archive has to
  // be refused; the link "l" is skipped, so the entry below it gets a real folder.
  const Case cases[] = {
      {"made to escape", "hostile.7z", {"l/", "l/through.txt", "ok/", "ok/fine.txt"},
       {{"../up.txt", "goes outside the folder"}, {"/abs.txt", "absolute path"}, {"l", "link or device"}}},
      {"RAR", "hostile.rar", {"ok/", "ok/fine.txt"}, {{"../up.txt", "goes outside the folder"}}},
      {"split set", "split.7z.001", {"r.bin"}},
      {"encrypted", "locked.7z", {}},
  };
  // No bubblewrap at all and one that fails must behave alike, which makes eight runs with the
  // four cases.
  const std::optional<fs::path> sandboxes[] = {std::nullopt, refusing};
  int n = 0;
  for (const auto& sandbox : sandboxes) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name + (sandbox ? " (namespaces refused)" : " (no bubblewrap)"));
      // Each run gets its own folder, so nothing left by an earlier case can satisfy a later one.
      const fs::path out = dir_ / ("out" + std::to_string(++n));
      auto o = options();
      o.destination = out;
      o.subfolder = 2;
      // Given in each run, so locked.7z can't be refused for want of a password; the error has to
      // be no_sandbox.
      o.password = "secret";
      // If it ran even once without a sandbox, it would leave outside.txt in dir_.
      o.seven_zip = escaping_7zip();
      o.sandbox = sandbox;
      const auto outcome = extract::lib::extract(src_ / c.archive, o);
      EXPECT_FALSE(fs::exists(dir_ / "outside.txt"));
      EXPECT_FALSE(fs::exists(dir_ / "up.txt"));
      EXPECT_FALSE(fs::exists(dir_ / "through.txt"));
      std::vector<std::string> tree;
      // Iterating throws when the folder doesn't exist, so a refused run too must leave its
      // destination in place, only empty.
      for (auto it = fs::recursive_directory_iterator(out); it != fs::recursive_directory_iterator(); ++it) {
        tree.push_back(fs::relative(it->path(), out).string() + (it->is_directory() ? "/" : ""));
      }
      std::sort(tree.begin(), tree.end());
      EXPECT_EQ(tree, c.tree);
      if (c.tree.empty()) {
        ASSERT_FALSE(outcome.has_value());
        EXPECT_EQ(outcome.error().kind, ErrorKind::no_sandbox);
        continue;
      }
      ASSERT_TRUE(outcome.has_value()) << outcome.error().detail;
      EXPECT_EQ(outcome->skipped, c.skipped);
    }
  }
}

// Helpers a tool leaves running end with it.
TEST_F(Extract, SevenZipLeavesNothingRunning) {
  if (!sandboxed()) GTEST_SKIP() << "7-Zip can't be sandboxed here";
  // The helper is put in the background and outlives the script. Its unusual duration makes it
  // easy to tell from any other sleep on the machine.
  const auto o = seven_zip_run(stand_in_7zip("forking7z", "sleep 6173 &\n"
                                                         "echo data > \"$out/f.txt\"\n"),
                               "fork.7z");
  const auto outcome = extract::lib::extract(dest_ / "fork.7z", o);
  ASSERT_TRUE(outcome.has_value()) << outcome.error().detail;
  EXPECT_EQ(text("f.txt"), "data\n");
  for (const auto& process : fs::directory_iterator("/proc")) {
    const std::string cmdline = fixture::read_text_file(process.path() / "cmdline");
    // Arguments in /proc are separated by NUL bytes, so the text is 5 + 1 + 4 = 10 bytes and its
    // length must be given. The literal is split because "\0" followed by 61 would be read as one
    // octal escape.
    EXPECT_EQ(cmdline.find(std::string("sleep\0" "6173", 10)), std::string::npos) << process.path();
  }
}

TEST(SevenZipRunner, ClassifiesFailuresAndNeverPutsThePasswordOnTheCommandLine) {
  using extract::external::classify_failure;
  // The same complaint from 7-Zip means two things: needs_password when none was given,
  // wrong_password when one was.
  EXPECT_EQ(classify_failure("ERROR: Wrong password : x", false, false).kind, ErrorKind::needs_password);
  EXPECT_EQ(classify_failure("Can not open encrypted archive", true, false).kind, ErrorKind::wrong_password);
  // Only the last argument differs between these two: an early end means a lacking part in a set
  // and damage in a single archive.
  EXPECT_EQ(classify_failure("Unexpected end of archive", false, true), extract::missing_volume(0));
  EXPECT_EQ(classify_failure("Unexpected end of archive", false, false).kind, ErrorKind::damaged);
  EXPECT_EQ(classify_failure("ERROR: Missing volume : a.part2.rar", false, false), extract::missing_volume(0));
  // Blank lines and the spaces around the message are dropped, and the detail is in lower case.
  EXPECT_EQ(classify_failure("\r\n  ERROR: Data Error : File.TXT\r\n", false, false),
            extract::damaged("error: data error : file.txt"));
  EXPECT_EQ(classify_failure("", false, false), extract::damaged("7-Zip failed"));
  // The line about opening the file decides, though the first line alone would read as plain
  // damage.
  EXPECT_EQ(classify_failure("ERROR: a.rar\nCannot open the file as archive\n", false, false).kind,
            ErrorKind::not_archive);

  const auto line = extract::external::command_line("/usr/bin/bwrap", "/usr/bin/7zz", "-a.7z", "/t", true);
  ASSERT_EQ(line.front(), "/usr/bin/bwrap");
  const auto program = std::find(line.begin(), line.end(), "/usr/bin/7zz");
  ASSERT_NE(program, line.end());
  // Ends bubblewrap's own options, so what follows is the program to run.
  EXPECT_EQ(*(program - 1), "--");
  // The whole tail is compared, so a password switch would show at once. The second "--" keeps the
  // archive named "-a.7z" from being read as a switch.
  EXPECT_EQ(std::vector<std::string>(program, line.end()),
            (std::vector<std::string>{"/usr/bin/7zz", "x", "-y", "-bso0", "-bsp0", "-o/t", "--", "-a.7z"}));
  const std::vector<std::string> writable{"--bind", "/t", "/t"};
  // The search stops at the program, so the writable folder must be among bubblewrap's options; a
  // failed search returns the end of that range, which is `program`.
  EXPECT_NE(std::search(line.begin(), program, writable.begin(), writable.end()), program);
  const auto without = extract::external::command_line("/usr/bin/bwrap", "/usr/bin/7zz", "a.7z", "/t", false);
  // The bare switch appears only when there is no password; with one it is absent, as the exact
  // list above shows.
  EXPECT_NE(std::find(without.begin(), without.end(), "-p"), without.end());
}

}  // namespace
