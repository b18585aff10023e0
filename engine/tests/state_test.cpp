/*
 * Tests the saving of a download's resume record as JSON beside the target file, its loading back,
 * and the helpers around it. The file cases go through a real temporary folder: write_fields turns
 * a ResumeState into a file, load turns a file into a record or an error, and the test compares
 * exact text or the whole record. Two sample records and one literal text are shared, so changing
 * one of them moves expectations in several tests. The later tests cover flushing the part file
 * before a save, renaming files left under older suffixes, counting downloaded bytes and picking
 * validators from a server's answer.
 */
#include "engine/files/state.h"
#include "engine/files/state_load.h"

#include "engine/tests/test_values.h"
#include "temp_dir.h"
#include "testing/text_case.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using engine_test::read_file;
using engine_test::TempDir;
using state::ResumeState;
using state::SavedSegment;
using state::Validators;

using engine_test::address;
using engine_test::repeat;

// Fills the optional fields and sets both flags, so the written text shows the keys that a minimal
// record prints as null or leaves out. The size and the last end are 2^64 - 1, which a round trip
// through double would turn into 2^64, and the quotes inside the etag force escaping. The digest
// has 32 bytes, the length of a SHA-256.
ResumeState full_record() {
  ResumeState r;
  r.url = address("https://x.example/f.zip");
  r.final_url = address("https://user:pw@cdn.example/f.zip?sig=1");
  r.dest = "/d/f.zip";
  r.size = 18446744073709551615ull;
  r.validators = Validators{"\"abc\"", "cdn.example", "Sun, 06 Nov 1994 08:49:37 GMT"};
  r.segments = {{0, 100, 500}, {500, 500, 18446744073709551615ull}};
  r.content_type = "application/zip";
  r.checksum = verify::Hash{verify::HashAlgo::Sha256, std::vector<std::uint8_t>(32, 0xAB)};
  r.asked_as_vorq = true;
  r.final_get = true;
  return r;
}

// Leaves validators, segments, content type, checksum and both flags at their defaults. It must
// stay equal to what kMinimalText loads as, and several accepted forms below start from it.
ResumeState minimal_record() {
  ResumeState r;
  r.url = address("https://x.example/");
  r.final_url = address("https://x.example/");
  r.dest = "/d/f";
  return r;
}

const std::string kMinimalText = R"({
  "version": 1,
  "url": "https://x.example/",
  "final_url": "https://x.example/",
  "dest": "/d/f",
  "size": 0,
  "validators": {
    "etag": null,
    "etag_host": null,
    "last_modified": null
  },
  "segments": [],
  "content_type": null,
  "checksum": null
})";

// The suffix is appended and the extension is kept. Replacing the extension instead would give
// setup.exe and setup.zip in one folder the same state file.
TEST(StatePaths, SuffixGoesOnTheWholeName) {
  EXPECT_EQ(state::state_file_path("/x/a.tar.gz"), fs::path("/x/a.tar.gz.vorq.json"));
  EXPECT_EQ(state::part_file_path("/x/a.tar.gz"), fs::path("/x/a.tar.gz.vorq.part"));
  EXPECT_EQ(state::state_file_path("/x/setup.exe"), fs::path("/x/setup.exe.vorq.json"));
}

// Compares bytes, so key order, indentation and the missing final newline are all part of the
// format. The second write goes to the same path, which also shows that a longer text replaces the
// shorter one completely.
TEST(StateFile, WrittenLayoutIsExact) {
  TempDir dir;
  const fs::path p = dir / "f.vorq.json";
  ASSERT_TRUE(state::write_fields(minimal_record(), p).has_value());
  EXPECT_EQ(read_file(p), kMinimalText);

  ASSERT_TRUE(state::write_fields(full_record(), p).has_value());
  const std::string want = R"({
  "version": 1,
  "url": "https://x.example/f.zip",
  "final_url": "https://user:pw@cdn.example/f.zip?sig=1",
  "dest": "/d/f.zip",
  "size": 18446744073709551615,
  "validators": {
    "etag": "\"abc\"",
    "etag_host": "cdn.example",
    "last_modified": "Sun, 06 Nov 1994 08:49:37 GMT"
  },
  "segments": [
    {
      "start": 0,
      "cursor": 100,
      "end": 500
    },
    {
      "start": 500,
      "cursor": 500,
      "end": 18446744073709551615
    }
  ],
  "content_type": "application/zip",
  "checksum": {
    "algo": "Sha256",
    "value": ")" + repeat("ab", 32) + R"("
  },
  "asked_as_vorq": true,
  "final_get": true
})";
  EXPECT_EQ(read_file(p), want);
}

// A field that is written but not read, or read but not written, breaks the equality here,
// provided one of the three records gives it a value other than its default.
TEST(StateFile, LoadsBackIdentical) {
  TempDir dir;
  ResumeState unicode_dest = full_record();
  // Mixes multi-byte UTF-8, quotes and a backslash in the path, and the next line puts a control
  // character in the content type. JSON doesn't allow the last three raw inside a string, so the
  // writer has to escape them and the loader has to undo it.
  unicode_dest.dest = "/d/\xe6\xbc\xa2\xe5\xad\x97 \"quoted\"\\.bin";
  unicode_dest.content_type = "text/plain; charset=\x01";
  unicode_dest.checksum = verify::Hash{verify::HashAlgo::Crc32, {0xDE, 0xAD, 0xBE, 0xEF}};
  for (const ResumeState& r : {minimal_record(), full_record(), unicode_dest}) {
    SCOPED_TRACE(r.dest.native());
    const fs::path p = dir / "r.vorq.json";
    ASSERT_TRUE(state::write_fields(r, p).has_value());
    auto back = state::load(p);
    ASSERT_TRUE(back.has_value()) << state::load_error_text(back.error());
    EXPECT_EQ(*back, r);
  }
}

// The final URL of full_record() carries a user name and password, so group and others must have
// no access. A file created with mode 0666 under the usual umask 022 would end as 0644 and fail
// here. The mode is checked again after a rewrite, since a save that replaces the file could bring
// in a new mode.
TEST(StateFile, CreatedReadableByTheOwnerOnly) {
  TempDir dir;
  const fs::path p = dir / "secret.vorq.json";
  ASSERT_TRUE(state::write_fields(full_record(), p).has_value());
  struct stat st {};
  ASSERT_EQ(::stat(p.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_TRUE(state::write_fields(minimal_record(), p).has_value());
  ASSERT_EQ(::stat(p.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "a rewrite too";
}

// Pins the whole error text, position included, so a change in the order in which the parser
// notices things shows up as a different column. Version, size, segments and the nested fields are
// broken one at a time, with the rest of the text left valid.
TEST(StateFile, MalformedFilesGiveTheirTexts) {
  TempDir dir;
  const std::string head = R"("version": 1, "url": "https://x.example/", "final_url": "https://x.example/", "dest": "/d/f")";
  // Puts the tested part behind the fixed head, which is 92 characters long, so the part starts at
  // column 96. For "size": 0 it fills columns 96 to 104 and the closing brace is column 105, where
  // the missing segments are noticed. Editing the head shifts the columns of the cases built with
  // it.
  auto with = [&](std::string rest) { return "{" + head + ", " + rest + "}"; };
  struct Case {
    const char* name;
    std::string text;
    std::string message;  // after "{path}: "
  };
  // Positions are where the parser stands when it gives up, counted from 1. A duplicate key is
  // reported at the closing quote of the second key (column 128), before its value is read, while
  // a bad digest is reported at the closing quote of the value. A null is refused for the
  // validators object, though null is accepted for the content type and the checksum. Version 2 is
  // a valid u32, so it gets a message of its own without a position.
  const Case cases[] = {
      {"not JSON", "nope", "expected ident at line 1 column 2"},
      {"empty", "", "EOF while parsing a value at line 1 column 0"},
      {"byte-order mark", "\xef\xbb\xbf" + kMinimalText, "expected value at line 1 column 1"},
      {"trailing data", kMinimalText + "\n{}", "trailing characters at line 16 column 1"},
      {"wrong top-level type", "5", "invalid type: integer `5`, expected struct ResumeState at line 1 column 1"},
      {"missing segments", with(R"("size": 0)"), "missing field `segments` at line 1 column 105"},
      {"missing size", with(R"("segments": [])"), "missing field `size` at line 1 column 110"},
      {"duplicate key", with(R"("size": 0, "segments": [], "size": 1)"), "duplicate field `size` at line 1 column 128"},
      {"unknown algo",
       with(R"("size": 0, "segments": [], "checksum": {"algo": "sha256", "value": "00"})"),
       "unknown variant `sha256`, expected one of `Crc32`, `Md5`, `Sha1`, `Sha256`, `Sha512` at line 1 column 151"},
      {"odd hex digits", with(R"("size": 0, "segments": [], "checksum": {"algo": "Md5", "value": "abc"})"),
       "odd number of digits at line 1 column 164"},
      {"bad hex character", with(R"("size": 0, "segments": [], "checksum": {"algo": "Md5", "value": "00g0"})"),
       "invalid character 'g' at position 2 at line 1 column 165"},
      {"version below 0", R"({"version": -1})", "invalid value: integer `-1`, expected u32 at line 1 column 14"},
      {"version above u32", R"({"version": 4294967296})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 22"},
      {"size above u64", with(R"("size": 18446744073709551616, "segments": [])"),
       "invalid value: integer `18446744073709551616`, expected u64 at line 1 column 123"},
      {"fractional size", with(R"("size": 1.5, "segments": [])"),
       "invalid type: floating point `1.5`, expected u64 at line 1 column 106"},
      {"unparsable URL", R"({"version": 1, "url": "not a url"})",
       "invalid value: string \"not a url\", expected an absolute URL at line 1 column 33"},
      {"validators null", with(R"("size": 0, "segments": [], "validators": null)"),
       "invalid type: null, expected struct Validators at line 1 column 140"},
      {"segment of wrong type", with(R"("size": 0, "segments": ["x"])"),
       "invalid type: string \"x\", expected struct SavedSegment at line 1 column 122"},
      {"segment without end", with(R"("size": 0, "segments": [{"start": 0, "cursor": 0}])"),
       "missing field `end` at line 1 column 144"},
      {"checksum of wrong type", with(R"("size": 0, "segments": [], "checksum": 5)"),
       "invalid type: integer `5`, expected struct Hash at line 1 column 135"},
      {"flag of wrong type", with(R"("size": 0, "segments": [], "asked_as_vorq": "yes")"),
       "invalid type: string \"yes\", expected a boolean at line 1 column 144"},
      {"content type of wrong type", with(R"("size": 0, "segments": [], "content_type": 5)"),
       "invalid type: integer `5`, expected a string at line 1 column 139"},
      {"array form too short", R"([1, "https://x.example/"])",
       "invalid length 2, expected struct ResumeState with 12 elements at line 1 column 25"},
      {"segment array too short", with(R"("size": 0, "segments": [[0, 5]])"),
       "invalid length 2, expected struct SavedSegment with 3 elements at line 1 column 125"},
      {"hash array too short", with(R"("size": 0, "segments": [], "checksum": ["Md5"])"),
       "invalid length 1, expected struct Hash with 2 elements at line 1 column 141"},
      {"unsupported version", R"({"version": 2, "url": "https://x.example/", "final_url": "https://x.example/",
          "dest": "/d/f", "size": 0, "segments": []})",
       "unsupported version 2"},
  };
  const fs::path p = dir / "bad.vorq.json";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("bad.vorq.json", c.text);
    auto r = state::load(p);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(state::load_error_text(r.error()), p.native() + ": " + c.message);
  }
  // A file that can't be opened has its own error kind and the system's text, so a caller can tell
  // it from a file with bad contents. Error 2 is ENOENT.
  auto missing = state::load(dir / "missing.vorq.json");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind, state::LoadError::Kind::Unreadable);
  EXPECT_EQ(state::load_error_text(missing.error()),
            (dir / "missing.vorq.json").native() + ": No such file or directory (os error 2)");
}

// What is given as a state file may be anything: a pipe or a device is refused without waiting or
// reading on, a huge file without reading it, each with why.
TEST(StateFile, OnlyAFileOfAStateFilesSizeIsRead) {
  // Each case is a path whose kind or size has to be found out before its contents are read.
  TempDir dir;
  const auto pipe = dir / "pipe.vorq.json";
  // Opening a pipe for reading normally blocks until a writer opens it, and no writer comes here.
  // A loader that waited would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const auto huge = dir / "huge.vorq.json";
  { std::ofstream(huge) << "{"; }
  // One byte over the limit is the smallest size that must be refused. The lone brace would
  // otherwise be reported as broken JSON, so the message also shows that the size check comes
  // first.
  fs::resize_file(huge, state::kMaxStateFileBytes + 1);  // sparse: nothing is written
  // The device never reaches an end of file, so reading until the end would not return. A
  // directory isn't a regular file either, but it is reported with the system's own EISDIR text.
  const std::pair<fs::path, std::string> cases[] = {
      {pipe, "not a state file: it is no regular file"},
      {"/dev/zero", "not a state file: it is no regular file"},
      {huge, "not a state file: it is larger than 64 MB"},
      {dir.path(), "Is a directory (os error 21)"},
  };
  for (const auto& [path, why] : cases) {
    SCOPED_TRACE(path.native());
    const auto r = state::load(path);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(state::load_error_text(r.error()), path.native() + ": " + why);
  }
}

// The loader takes more than the writer produces: keys in another order, missing optional keys,
// unknown keys, upper-case hex digits, and arrays in place of objects. Each form must load as the
// same record as its plain counterpart.
TEST(StateFile, AcceptedForms) {
  TempDir dir;
  const std::string head = R"("version": 1, "url": "https://x.example/", "final_url": "https://x.example/", "dest": "/d/f")";
  ResumeState with_flags = minimal_record();
  with_flags.asked_as_vorq = true;
  ResumeState upper_hex = minimal_record();
  upper_hex.checksum = verify::Hash{verify::HashAlgo::Md5, std::vector<std::uint8_t>(16, 0xAB)};
  // Shared by both array cases, which must give the same record although one writes the segment as
  // [0, 4, 10] and the other as an object.
  ResumeState from_array = minimal_record();
  from_array.size = 10;
  from_array.segments = {{0, 4, 10}};
  from_array.validators.etag = "\"e\"";
  // In array form the position decides the field, so the null between the validators and the
  // segments can't be dropped: without it the segments would land one place too early. Places at
  // the end may be left off, and so may the later entries of the validators array. The full form
  // has the 12 elements that the error for a short array names.
  const fixture::TextCase<ResumeState> cases[] = {
      {"keys left out", "{" + head + R"(, "size": 0, "segments": []})", minimal_record()},
      {"explicit nulls and false flags",
       "{" + head + R"(, "size": 0, "segments": [], "content_type": null, "checksum": null, "final_get": false})",
       minimal_record()},
      {"unknown keys anywhere are skipped",
       "{" + head + R"(, "size": 0, "extra": [{"a": 1}, {"b": [2]}], "segments": [],
          "validators": {"x": 1, "etag": null}})",
       minimal_record()},
      {"flag set", "{" + head + R"(, "size": 0, "segments": [], "asked_as_vorq": true})", with_flags},
      {"upper-case digest", "{" + head + R"(, "size": 0, "segments": [],
          "checksum": {"value": "ABABABABABABABABABABABABABABABAB", "algo": "Md5", "note": "x"}})",
       upper_hex},
      {"array form with optional tail left off",
       R"([1, "https://x.example/", "https://x.example/", "/d/f", 10, ["\"e\""], null, [[0, 4, 10]]])", from_array},
      {"array form in full",
       R"([1, "https://x.example/", "https://x.example/", "/d/f", 10, ["\"e\"", null, null], null,
           [{"start": 0, "cursor": 4, "end": 10}], null, null, false, false])",
       from_array},
      {"white space around", "\n\t " + kMinimalText + "\r\n ", minimal_record()},
  };
  const fs::path p = dir / "ok.vorq.json";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("ok.vorq.json", c.text);
    auto r = state::load(p);
    ASSERT_TRUE(r.has_value()) << state::load_error_text(r.error());
    EXPECT_EQ(*r, c.want);
  }
  // The next save drops unknown keys and writes the digest in lower case.
  dir.write("ok.vorq.json", "{" + head + R"(, "size": 0, "extra": [{"a": 1}], "segments": [],
      "checksum": {"algo": "Md5", "value": "ABABABABABABABABABABABABABABABAB"}})");
  auto r = state::load(p);
  ASSERT_TRUE(r.has_value());
  ASSERT_TRUE(state::write_fields(*r, p).has_value());
  const std::string text = read_file(p);
  EXPECT_EQ(text.find("extra"), std::string::npos);
  EXPECT_NE(text.find("\"value\": \"abababababababababababababababab\""), std::string::npos);
}

// Older files hold one "validator" string instead of the "validators" object. The loader has to
// decide from the text alone whether it is an entity tag or a date, and drops it when it is
// neither.
TEST(StateFile, LegacyValidator) {
  TempDir dir;
  // The extra text is appended straight after the segments array, so it must bring its own leading
  // comma. The final URL has a different host from the first URL and a port, which makes the
  // source of the tag's host visible.
  auto load_with = [&](std::string extra) {
    dir.write("l.vorq.json", R"({"version": 1, "url": "https://x.example/a", "final_url": "https://cdn.example:8443/a",
        "dest": "/d/a", "size": 0, "segments": [])" + extra + "}");
    auto r = state::load(dir / "l.vorq.json");
    EXPECT_TRUE(r.has_value()) << state::load_error_text(r.error());
    // The lambda returns a value, so it can't use a fatal assertion. The fallback record keeps a
    // failed load from reading an empty result after the expectation has already reported it.
    return r.value_or(ResumeState{}).validators;
  };
  // A strong tag is paired with the host of the final URL without its port: cdn.example:8443 gives
  // cdn.example. The three HTTP date forms are kept letter for letter, not rewritten into one
  // form. A weak tag or a leading space leaves nothing to resume by. The new object wins when it
  // holds a value, but an empty one counts as absent and the old text is used.
  const std::tuple<const char*, std::string, Validators> cases[] = {
      {"quoted word", R"(, "validator": "\"v1\"")", {"\"v1\"", "cdn.example", std::nullopt}},
      {"IMF date", R"(, "validator": "Sun, 06 Nov 1994 08:49:37 GMT")",
       {std::nullopt, std::nullopt, "Sun, 06 Nov 1994 08:49:37 GMT"}},
      {"RFC 850 date", R"(, "validator": "Sunday, 06-Nov-94 08:49:37 GMT")",
       {std::nullopt, std::nullopt, "Sunday, 06-Nov-94 08:49:37 GMT"}},
      {"asctime date", R"(, "validator": "Sun Nov  6 08:49:37 1994")",
       {std::nullopt, std::nullopt, "Sun Nov  6 08:49:37 1994"}},
      {"weak tag", R"(, "validator": "W/\"v1\"")", {}},
      {"not trimmed", R"(, "validator": " \"v1\"")", {}},
      {"null", R"(, "validator": null)", {}},
      {"validators win", R"(, "validator": "\"old\"", "validators": {"etag": "\"new\"", "etag_host": "h"})",
       {"\"new\"", "h", std::nullopt}},
      {"empty validators object", R"(, "validators": {}, "validator": "\"v\"")", {"\"v\"", "cdn.example", std::nullopt}},
  };
  for (const auto& [name, extra, want] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(load_with(extra), want);
  }
  // The legacy text is never written back.
  dir.write("l.vorq.json", R"({"version": 1, "url": "https://x.example/a", "final_url": "https://x.example/a",
      "dest": "/d/a", "size": 0, "segments": [], "validator": "\"v\""})");
  auto r = state::load(dir / "l.vorq.json");
  ASSERT_TRUE(r.has_value());
  ASSERT_TRUE(state::write_fields(*r, dir / "l.vorq.json").has_value());
  EXPECT_EQ(read_file(dir / "l.vorq.json").find("\"validator\""), std::string::npos);
}

// JSON text must be valid UTF-8, while a Linux path may hold any bytes. The write has to fail
// before the existing file is touched, since that file may still describe a download that can be
// resumed.
TEST(StateFile, InvalidDestIsNotWrittenAndTheOldFileStays) {
  TempDir dir;
  const fs::path p = dir / "u.vorq.json";
  ASSERT_TRUE(state::write_fields(minimal_record(), p).has_value());
  ResumeState bad = minimal_record();
  bad.dest = std::string("/d/\xed\xa0\x80.bin");  // a lone surrogate, as UTF-8 bytes
  auto w = state::write_fields(bad, p);
  ASSERT_FALSE(w.has_value());
  EXPECT_EQ(w.error().message, "path contains invalid UTF-8 characters");
  EXPECT_EQ(read_file(p), kMinimalText);
}

// Checks the order flush, then write: the cursors may reach the state file when the bytes they
// claim have reached the disk. With the order reversed, a crash in between could leave a state
// file ahead of its data.
TEST(StateFile, FlushAndWrite) {
  TempDir dir;
  const fs::path part = dir.write("f.vorq.part", std::string(1000, 'x'));
  const fs::path p = dir / "f.vorq.json";
  const int fd = ::open(part.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ResumeState r = minimal_record();
  r.size = 1000;
  const std::vector<SavedSegment> segs = {{0, 400, 500}, {500, 900, 1000}};
  // On success the given segments also become the record's own. The descriptor stays with the
  // caller, which closes it on the next line.
  ASSERT_TRUE(state::flush_and_write(r, fd, segs, p).has_value());
  ::close(fd);
  EXPECT_EQ(r.segments, segs);
  auto back = state::load(p);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->segments, segs);
  // A failed flush leaves the state file untouched.
  const std::string before = read_file(p);
  // Descriptor -1 makes the flush fail with EBADF. The empty segment list must then reach neither
  // the file nor the record; storing it in the record before the flush would lose the last good
  // cursors.
  auto w = state::flush_and_write(r, -1, {}, p);
  ASSERT_FALSE(w.has_value());
  EXPECT_EQ(w.error().code, std::error_code(EBADF, std::system_category()));
  EXPECT_EQ(read_file(p), before);
  EXPECT_EQ(r.segments, segs);
}

// The missing folder isn't created on the way: the save fails, and its message starts with the
// text that the download's own error display later builds on.
TEST(StateFile, SaveErrorsComeFromTheSafeSave) {
  TempDir dir;
  auto w = state::write_fields(minimal_record(), dir / "no-such-folder" / "f.vorq.json");
  ASSERT_FALSE(w.has_value());
  EXPECT_TRUE(w.error().message.starts_with("cannot save ")) << w.error().message;
}

// Files under the old suffix are taken over when an old state file exists and neither new name is
// in use. The return value tells whether that happened. The contents are not parsed, which is why
// a state file holding just "s" is enough here.
TEST(AdoptLegacyFiles, Cases) {
  TempDir dir;
  const fs::path t = dir / "a.zip";
  auto p = [&](const char* suffix) { return fs::path(t.native() + suffix); };
  // Removing a file that isn't there is no error for fs::remove, so one list fits the end of each
  // round whatever it left behind.
  auto clear = [&] {
    for (const char* s : {".velunt.json", ".velunt.part", ".vorq.json", ".vorq.part"}) fs::remove(p(s));
  };
  // Only the old state file: renamed, and made private to its owner.
  dir.write("a.zip.velunt.json", "s");
  // Sets mode 0644 explicitly, so the check for 0600 afterwards doesn't depend on the umask the
  // test runs under. A bare rename would keep the old mode.
  fs::permissions(p(".velunt.json"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                         fs::perms::others_read);
  EXPECT_TRUE(state::adopt_legacy_files(t));
  EXPECT_TRUE(fs::exists(p(".vorq.json")));
  EXPECT_EQ(fs::status(p(".vorq.json")).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(fs::exists(p(".velunt.json")));
  clear();
  // Both old files: both renamed.
  dir.write("a.zip.velunt.json", "s");
  dir.write("a.zip.velunt.part", "data");
  EXPECT_TRUE(state::adopt_legacy_files(t));
  EXPECT_EQ(read_file(p(".vorq.part")), "data");
  EXPECT_EQ(read_file(p(".vorq.json")), "s");
  clear();
  // A current state file already there: nothing changes.
  dir.write("a.zip.velunt.json", "old");
  dir.write("a.zip.vorq.json", "new");
  EXPECT_FALSE(state::adopt_legacy_files(t));
  EXPECT_EQ(read_file(p(".velunt.json")), "old");
  EXPECT_EQ(read_file(p(".vorq.json")), "new");
  clear();
  // A current part file already there: nothing changes.
  dir.write("a.zip.velunt.json", "old");
  dir.write("a.zip.vorq.part", "new");
  EXPECT_FALSE(state::adopt_legacy_files(t));
  EXPECT_TRUE(fs::exists(p(".velunt.json")));
  clear();
  // No old state file: false, even with an old part file.
  dir.write("a.zip.velunt.part", "data");
  // A part file without its state file doesn't say which ranges are filled, so it is left under
  // its old name.
  EXPECT_FALSE(state::adopt_legacy_files(t));
  EXPECT_TRUE(fs::exists(p(".velunt.part")));
}

TEST(DownloadedBytes, SumsWrittenBytes) {
  // The sum is cursor minus start over the segments: {0, 100, 500} and {500, 500, 1000} give 100 +
  // 0. A cursor below its start would wrap to a huge number in unsigned arithmetic, so {100, 50,
  // 200} counts 0 and the other segment still adds its 10. A total past 2^64 - 1 stays at that
  // value.
  const std::tuple<const char*, std::vector<SavedSegment>, std::uint64_t> cases[] = {
      {"empty", {}, 0},
      {"two segments", {{0, 100, 500}, {500, 500, 1000}}, 100},
      {"complete", {{0, 500, 500}, {500, 1000, 1000}}, 1000},
      {"damaged segment counts nothing", {{100, 50, 200}, {200, 210, 300}}, 10},
      {"saturates", {{0, UINT64_MAX, UINT64_MAX}, {0, 10, 20}}, UINT64_MAX},
  };
  for (const auto& [name, segments, want] : cases) {
    SCOPED_TRACE(name);
    ResumeState r;
    r.segments = segments;
    EXPECT_EQ(state::downloaded_bytes(r), want);
  }
}

// Covers which of an answer's headers are good enough to prove later that the remote file is still
// the same. Missing headers are passed as nullopt.
TEST(Validators, FromAnswer) {
  using O = std::optional<std::string_view>;
  struct Case {
    const char* name;
    O etag, last_modified, date, host;
    Validators want;
  };
  const O lm = "Sun, 06 Nov 1994 08:49:37 GMT";
  // A tag that is present but weak or unquoted discards the date as well, even when the date alone
  // would do. Without a tag, Last-Modified counts when Date is at least one second later: 08:49:37
  // against 08:49:38 is kept, against 08:49:37 it isn't, because the file could change again
  // within that second. The host is stored with a tag and not with a date alone.
  const Case cases[] = {
      {"spaces around a strong tag", " \"abc\" ", std::nullopt, std::nullopt, "h.example", {"\"abc\"", "h.example", {}}},
      {"weak tag keeps nothing", "W/\"abc\"", lm, "Sun, 06 Nov 1994 08:50:37 GMT", "h", {}},
      {"unquoted tag keeps nothing", "abc", lm, "Sun, 06 Nov 1994 08:50:37 GMT", "h", {}},
      {"same second", std::nullopt, lm, "Sun, 06 Nov 1994 08:49:37 GMT", "h", {}},
      {"one second later", std::nullopt, lm, "Sun, 06 Nov 1994 08:49:38 GMT", "h", {{}, {}, std::string(*lm)}},
      {"no date", std::nullopt, lm, std::nullopt, "h", {}},
      {"date before", std::nullopt, lm, "Sun, 06 Nov 1994 08:49:36 GMT", "h", {}},
      {"unreadable last-modified", std::nullopt, "yesterday", "Sun, 06 Nov 1994 08:49:38 GMT", "h", {}},
      {"both kept", "\"t\"", lm, "Sunday, 06-Nov-94 09:00:00 GMT", "h", {"\"t\"", "h", std::string(*lm)}},
      {"two quotes only", "\"\"", std::nullopt, std::nullopt, "h", {"\"\"", "h", {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(state::validators_from_answer(c.etag, c.last_modified, c.date, c.host), c.want);
  }
}

TEST(Validators, StrongEtag) {
  EXPECT_TRUE(state::is_strong_etag("\"\""));
  EXPECT_TRUE(state::is_strong_etag("\"abc\""));
  // The shortest strong tag is two quotes. A single quote both starts and ends with a quote, so a
  // check without a minimum length would accept it.
  EXPECT_FALSE(state::is_strong_etag("\""));
  EXPECT_FALSE(state::is_strong_etag("W/\"abc\""));
  EXPECT_FALSE(state::is_strong_etag("abc"));
  EXPECT_FALSE(state::is_strong_etag("\"a\"b\""));
  EXPECT_FALSE(state::is_strong_etag(""));
}

}  // namespace
