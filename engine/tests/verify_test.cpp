/*
 * Checks file digests, the parsing of checksums and digest headers, and the verification of a part
 * file against outside references and fixed values. Digests of a large and an empty file are
 * compared with what gzip, md5sum, sha256sum and openssl print, and header tests feed those same
 * digests back as servers would send them. The later tests run verify_part_file and SlotPool on a
 * runtime, taking slots from outside to make a task wait. The verification pool is shared by the
 * whole process, so a test has to give back every slot it takes.
 */
#include "engine/files/verify.h"

#include "core/runtime.h"
#include "engine/http/base64.h"
#include "engine/files/internal/slot_pool.h"
#include "engine/files/state.h"
#include "temp_dir.h"
#include "testing/pattern.h"
#include "testing/text_case.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <tuple>

namespace {

namespace fs = std::filesystem;
using engine_test::TempDir;
using verify::Hash;
using verify::HashAlgo;

// Runs a shell command and gives its standard output.
std::string run(const std::string& command) {
  // Only standard output is collected and the exit status is not looked at. A tool that can't run
  // therefore gives an empty string, which the length check in MatchesTheReferenceTools catches.
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buf[4096];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  ::pclose(pipe);
  return out;
}

// Without white space find_first_of gives npos and the whole string is kept. Leading white space
// would give an empty word, so callers strip it first.
std::string first_word(const std::string& s) { return s.substr(0, s.find_first_of(" \t\n")); }

std::string hex(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  for (auto b : bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    // High half first: 0xAB gives digit 10, then digit 11, so "ab".
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// The reference tools' digests of one file: hexadecimal, and Base64 of the raw digest.
struct Reference {
  HashAlgo algo;
  std::string hex;
};

std::vector<Reference> reference_digests(const fs::path& file) {
  // The quotes keep the shell from splitting or expanding the path; this holds as long as the path
  // has no single quote in it.
  const std::string f = "'" + file.native() + "'";
  // gzip ends its stream with the CRC-32 of the input, 4 bytes little-endian; od -tx4 on this
  // little-endian machine prints them as the usual 8-digit value.
  std::string crc = run("gzip -c " + f + " | tail -c8 | head -c4 | od -An -tx4");
  // od puts a space before the value, and first_word would stop at it and return nothing.
  crc.erase(0, crc.find_first_not_of(' '));
  return {
      {HashAlgo::Crc32, first_word(crc)},
      {HashAlgo::Md5, first_word(run("md5sum " + f))},
      {HashAlgo::Sha1, first_word(run("openssl dgst -sha1 -r " + f))},
      {HashAlgo::Sha256, first_word(run("sha256sum " + f))},
      {HashAlgo::Sha512, first_word(run("openssl dgst -sha512 -r " + f))},
  };
}

// Encodes the raw digest, not its hexadecimal text, as the headers carry it. The -w0 matters for
// SHA-512: its 64 bytes make 88 characters, and base64 would otherwise break the line after 76,
// where first_word would cut it.
std::string reference_base64(const fs::path& file, std::string_view openssl_algo) {
  return first_word(run("openssl dgst -" + std::string(openssl_algo) + " -binary '" + file.native() + "' | base64 -w0"));
}

// gtest builds a new fixture for each test, so every test has its own folder with both files in
// it.
class FileDigest : public ::testing::Test {
 protected:
  void SetUp() override {
    big_ = dir_ / "big.bin";
    fixture::write_pattern_file(big_, 3 * 1024 * 1024 + 17);  // more than three reads
    empty_ = dir_.write("empty.bin", "");
  }
  TempDir dir_;
  fs::path big_, empty_;
};

TEST_F(FileDigest, MatchesTheReferenceTools) {
  for (const fs::path& file : {big_, empty_}) {
    for (const Reference& ref : reference_digests(file)) {
      SCOPED_TRACE(std::string(verify::display_name(ref.algo)) + " of " + file.filename().string());
      // Two hexadecimal digits per byte, so 64 for SHA-256's 32 bytes. Stopping here tells a
      // missing or odd tool apart from a wrong digest.
      ASSERT_EQ(ref.hex.size(), verify::digest_length(ref.algo) * 2) << "reference tool output";
      auto digest = verify::file_digest(file, ref.algo);
      ASSERT_TRUE(digest.has_value()) << digest.error().message;
      EXPECT_EQ(hex(*digest), ref.hex);
      // The tools' own output lines read back as the same checksum.
      const Hash want{ref.algo, *digest};
      // The line names no algorithm, so the parser has to find it from the number of digits and
      // ignore the file name after them.
      EXPECT_EQ(verify::parse_checksum(ref.hex + "  " + file.native()), want);
      EXPECT_EQ(verify::parse_checksum(verify::hash_to_hex(want)), want);
    }
  }
}

// Fixed values that need no outside tool, so the start and end of each of these algorithms are
// checked even when no data comes between.
TEST_F(FileDigest, EmptyInputDigests) {
  EXPECT_EQ(hex(*verify::file_digest(empty_, HashAlgo::Crc32)), "00000000");
  EXPECT_EQ(hex(*verify::file_digest(empty_, HashAlgo::Md5)), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(hex(*verify::file_digest(empty_, HashAlgo::Sha256)),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST_F(FileDigest, MissingFileIsAnIoError) {
  auto r = verify::file_digest(dir_ / "missing", HashAlgo::Md5);
  ASSERT_FALSE(r.has_value());
  // Both the code and the text are compared: the message has to begin with the full path and end
  // with the system's error number.
  EXPECT_EQ(r.error().code, std::error_code(ENOENT, std::system_category()));
  EXPECT_EQ(r.error().message, (dir_ / "missing").native() + ": No such file or directory (os error 2)");
}

TEST_F(FileDigest, ServedDigestHeadersMatchTheFile) {
  // These come from openssl, so a mistake in the project's own Base64 or hashing can't cancel
  // itself out.
  const std::string b256 = reference_base64(big_, "sha256");
  const std::string b512 = reference_base64(big_, "sha512");
  const std::string b1 = reference_base64(big_, "sha1");
  const std::string bmd5 = reference_base64(big_, "md5");
  auto digest = [&](HashAlgo a) { return Hash{a, *verify::file_digest(big_, a)}; };
  // Each case gives a name, the headers in the order received and the digest to be chosen.
  // Strength decides, not position: SHA-512 wins from the middle of a list between MD5 and SHA-1.
  // An entry with crc32c is passed over, since that is a different checksum from CRC-32.
  const std::tuple<const char*, std::vector<std::pair<std::string, std::string>>, std::optional<Hash>> cases[] = {
      {"repr-digest, structured form", {{"Repr-Digest", "sha-256=:" + b256 + ":"}}, digest(HashAlgo::Sha256)},
      {"digest, bare form", {{"Digest", "SHA-256=" + b256}}, digest(HashAlgo::Sha256)},
      {"sha-512", {{"digest", "sha-512=" + b512}}, digest(HashAlgo::Sha512)},
      {"sha", {{"digest", "SHA=" + b1}}, digest(HashAlgo::Sha1)},
      {"sha-1", {{"digest", "sha-1=" + b1}}, digest(HashAlgo::Sha1)},
      {"md5 in digest", {{"digest", "md5=" + bmd5}}, digest(HashAlgo::Md5)},
      {"content-md5", {{"Content-MD5", bmd5}}, digest(HashAlgo::Md5)},
      {"x-goog-hash", {{"x-goog-hash", "crc32c=n03x6A==, md5=" + bmd5}}, digest(HashAlgo::Md5)},
      {"x-goog-hash values apart", {{"x-goog-hash", "crc32c=n03x6A=="}, {"x-goog-hash", "md5=" + bmd5}},
       digest(HashAlgo::Md5)},
      {"strongest wins", {{"content-md5", bmd5}, {"repr-digest", "sha-256=:" + b256 + ":"}}, digest(HashAlgo::Sha256)},
      {"several in one value", {{"digest", "md5=" + bmd5 + ", sha-512=" + b512 + ",sha-1=" + b1}},
       digest(HashAlgo::Sha512)},
      {"unknown algorithms skipped", {{"repr-digest", "sha-384=:AAAA:, unixsum=30637, sha-256=:" + b256 + ":"}},
       digest(HashAlgo::Sha256)},
      {"crc32c alone is nothing", {{"x-goog-hash", "crc32c=n03x6A=="}}, std::nullopt},
      {"nothing", {{"content-type", "application/zip"}}, std::nullopt},
  };
  for (const auto& [name, headers, want] : cases) {
    SCOPED_TRACE(name);
    std::vector<verify::HeaderView> views;
    for (const auto& [n, v] : headers) views.push_back({n, v});
    EXPECT_EQ(verify::server_digest(std::span<const verify::HeaderView>(views)), want);
  }
}

TEST(ServerDigest, ChoosesAndSkips) {
  // The two fill bytes show which header was chosen when both carry the same algorithm: a result
  // full of 0xBB can only come from the b value.
  const std::vector<std::uint8_t> a32(32, 0xAA), b32(32, 0xBB), a16(16, 0xAA), b16(16, 0xBB);
  const std::string sa32 = base64::encode(a32), sb32 = base64::encode(b32);
  const std::string sa16 = base64::encode(a16), sb16 = base64::encode(b16);
  // 31 bytes and 32 bytes both encode to 44 characters, so this value can be refused only by
  // counting the decoded bytes.
  const std::string short31 = base64::encode(std::vector<std::uint8_t>(31, 1));
  // Ties within one algorithm and values to refuse. Cutting the last character of sa32 removes its
  // single '=' of padding: the data bits are all there, yet the value must not count. A refused
  // value drops out alone, so the MD5 after the one with the \x01 byte is still used.
  const std::tuple<const char*, std::vector<std::pair<std::string, std::string>>, std::optional<Hash>> cases[] = {
      {"digest beats repr-digest of the same algorithm",
       {{"digest", "sha-256=" + sb32}, {"repr-digest", "sha-256=:" + sa32 + ":"}}, Hash{HashAlgo::Sha256, b32}},
      {"later value of one header wins", {{"repr-digest", "sha-256=:" + sa32 + ":"}, {"repr-digest", "sha-256=:" + sb32 + ":"}},
       Hash{HashAlgo::Sha256, b32}},
      {"x-goog-hash beats content-md5", {{"x-goog-hash", "md5=" + sb16}, {"content-md5", sa16}}, Hash{HashAlgo::Md5, b16}},
      {"only the first content-md5", {{"content-md5", sa16}, {"content-md5", sb16}}, Hash{HashAlgo::Md5, a16}},
      {"31 bytes ignored", {{"digest", "sha-256=" + short31}}, std::nullopt},
      {"wrong length for md5", {{"content-md5", sa32}}, std::nullopt},
      {"not canonical Base64", {{"digest", "sha-256=" + sa32.substr(0, sa32.size() - 1)}}, std::nullopt},
      {"invisible byte skips the value", {{"digest", "sha-256=" + sa32 + "\x01"}, {"digest", "md5=" + sa16}},
       Hash{HashAlgo::Md5, a16}},
      {"tab is visible", {{"digest", "\tsha-256=\t" + sa32}}, Hash{HashAlgo::Sha256, a32}},
      {"piece without '='", {{"digest", "sha-256"}}, std::nullopt},
      {"x-goog-hash prefix is exact", {{"x-goog-hash", "MD5=" + sa16}}, std::nullopt},
  };
  for (const auto& [name, headers, want] : cases) {
    SCOPED_TRACE(name);
    std::vector<verify::HeaderView> views;
    for (const auto& [n, v] : headers) views.push_back({n, v});
    EXPECT_EQ(verify::server_digest(std::span<const verify::HeaderView>(views)), want);
  }
  // A type of the test's own, to show that server_digest takes items with a name and a value
  // without their being HeaderView.
  struct Header {
    std::string name, value;
  };
  const std::vector<Header> any_list = {{"Digest", "md5=" + sa16}};
  EXPECT_EQ(verify::server_digest(any_list), (Hash{HashAlgo::Md5, a16})) << "any list of name/value items";
}

TEST(ParseChecksum, Cases) {
  const std::string h64 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
  const std::string h32 = "d41d8cd98f00b204e9800998ecf8427e";
  const std::string h40 = "da39a3ee5e6b4b0d3255bfef95601890afd80709";
  const std::string h128(128, 'f');
  // Reads two digits at a time, so "e3b0" becomes 0xE3, 0xB0. The text must be valid hexadecimal
  // with an even number of digits, since std::stoi throws on anything else.
  auto bytes = [](const std::string& hex_text) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < hex_text.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(hex_text.substr(i, 2), nullptr, 16)));
    return out;
  };
  const Hash sha256{HashAlgo::Sha256, bytes(h64)};
  // Without a name the digit count picks the algorithm: 8 is CRC-32, 32 MD5, 40 SHA-1, 64 SHA-256
  // and 128 SHA-512. With a name the count must fit it, so md5 with 40 digits is refused. The "zz"
  // case keeps 64 characters in all, so that only the bad digits can fail it. The Unicode case has
  // U+3000 before the digits and U+00A0 after them.
  const fixture::TextCase<std::optional<Hash>> cases[] = {
      {"sha256=", "sha256=" + h64, sha256},
      {"SHA-256:", "SHA-256:" + h64, sha256},
      {"Sha-256 with spaces after the colon", "  Sha-256:  " + h64 + "  ", sha256},
      {"bare 64 digits", h64, sha256},
      {"upper-case digits", "SHA256:E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855", sha256},
      {"checksum list line", h32 + "  *file.iso", Hash{HashAlgo::Md5, bytes(h32)}},
      {"bare 8 digits", "DEADBEEF", Hash{HashAlgo::Crc32, {0xDE, 0xAD, 0xBE, 0xEF}}},
      {"crc32 name", "crc32:deadbeef", Hash{HashAlgo::Crc32, {0xDE, 0xAD, 0xBE, 0xEF}}},
      {"bare 40 digits", h40, Hash{HashAlgo::Sha1, bytes(h40)}},
      {"SHA-1 name", "SHA-1=" + h40, Hash{HashAlgo::Sha1, bytes(h40)}},
      {"bare 128 digits", h128, Hash{HashAlgo::Sha512, bytes(h128)}},
      {"Unicode white space around", "\xe3\x80\x80" + h64 + "\xc2\xa0", sha256},
      {"space before the separator", "SHA-256 :" + h64, std::nullopt},
      {"md5 with 40 digits", "md5:" + h40, std::nullopt},
      {"10 digits", "0123456789", std::nullopt},
      {"odd count", h64.substr(1), std::nullopt},
      {"not hexadecimal", "sha256:" + h64.substr(2) + "zz", std::nullopt},
      {"unknown name", "sha384:" + h64, std::nullopt},
      {"empty name", ":" + h64, std::nullopt},
      {"empty", "", std::nullopt},
      {"only a name", "sha256:", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(verify::parse_checksum(c.text), c.want);
  }
  // Zeros must survive: 0x0A is written "0a" and 0x00 "00", giving eight digits for four bytes.
  EXPECT_EQ(verify::hash_to_hex(Hash{HashAlgo::Crc32, {0x0A, 0xBC, 0x00, 0x01}}), "crc32:0abc0001");
}

// ---- the engine's verification step ----

class VerifyPartFile : public ::testing::Test {
 protected:
  // Only the part file is written; the target itself doesn't exist. sha_ comes from the code under
  // test, whose digests the FileDigest tests check separately.
  void SetUp() override {
    target_ = dir_ / "file.bin";
    fixture::write_pattern_file(state::part_file_path(target_), 100'000);
    sha_ = Hash{HashAlgo::Sha256, *verify::file_digest(state::part_file_path(target_), HashAlgo::Sha256)};
  }

  struct Outcome {
    // Starts as an error, so a task that ends without storing a result can't pass for a success.
    std::expected<void, download::DownloadError> result = std::unexpected(download::DownloadError::Cancelled{});
    int verifying = 0;
    std::vector<std::string> messages;
  };

  // Runs one verification to its end and returns what the hooks saw. The task refers to expected
  // and the fixture by reference, which holds because join_blocking keeps this call open until the
  // task is over.
  Outcome check(std::optional<Hash> expected) {
    auto out = std::make_shared<Outcome>();
    auto task = [&, out]() -> asio::awaitable<void> {
      verify::VerifyHooks hooks;
      hooks.verifying = [out] { ++out->verifying; };
      hooks.push_message = [out](std::string m) { out->messages.push_back(std::move(m)); };
      out->result = co_await verify::verify_part_file(runtime_, target_, expected, std::move(hooks));
    };
    // This tells only that the task ran through; a failed verification is an ordinary result and
    // lands in out->result.
    EXPECT_TRUE(rt::spawn(runtime_, task).join_blocking().has_value());
    return *out;
  }

  // Members are destroyed in reverse order, so dir_ removes its folder while runtime_ still
  // exists. A test should join its tasks before it returns.
  rt::Runtime runtime_;
  TempDir dir_;
  fs::path target_;
  Hash sha_;
};

TEST_F(VerifyPartFile, Outcomes) {
  Outcome none = check(std::nullopt);
  EXPECT_TRUE(none.result.has_value());
  // With no checksum to compare, the hook that announces the verification must not be called.
  EXPECT_EQ(none.verifying, 0);

  Outcome match = check(sha_);
  EXPECT_TRUE(match.result.has_value());
  EXPECT_EQ(match.verifying, 1);
  EXPECT_EQ(match.messages, std::vector<std::string>{"Checksum verified (SHA-256)"});

  Hash wrong = sha_;
  // Flipping one bit keeps the digest at its proper length, so only the comparison itself can
  // fail.
  wrong.value[0] ^= 1;
  Outcome mismatch = check(wrong);
  ASSERT_FALSE(mismatch.result.has_value());
  EXPECT_EQ(download::display_error(mismatch.result.error()),
            "the file's SHA-256 checksum doesn't match (the data is kept; redownload it)");
  EXPECT_TRUE(fs::exists(state::part_file_path(target_))) << "the part file is kept";

  // Comes last because the checks above need the part file.
  fs::remove(state::part_file_path(target_));
  Outcome missing = check(sha_);
  ASSERT_FALSE(missing.result.has_value());
  EXPECT_TRUE(missing.result.error().is<download::DownloadError::Io>());
  // A success, a mismatch and a read error have all gone through the pool by now, so a path that
  // kept its slot would show here.
  EXPECT_EQ(verify::SlotPool::verification().available(), verify::kVerificationSlots) << "slots given back";
}

// Holds `n` slots of a pool from outside the runtime.
std::vector<verify::SlotPool::Permit> take(rt::Runtime& runtime, verify::SlotPool& pool, std::size_t n) {
  auto task = [&pool, n]() -> asio::awaitable<std::vector<verify::SlotPool::Permit>> {
    std::vector<verify::SlotPool::Permit> permits;
    for (std::size_t i = 0; i < n; ++i) permits.push_back(co_await pool.acquire());
    co_return permits;
  };
  return std::move(*rt::spawn(runtime, task).join_blocking());
}

// Polls about once a millisecond, for at least 100 seconds before giving up. A failed ASSERT_TRUE
// leaves only this helper, so the calling test goes on to its next line.
template <class Pred>
void assert_eventually(Pred pred) {
  for (int i = 0; i < 100'000 && !pred(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(pred());
}

TEST_F(VerifyPartFile, WaitsForOneOfTwoProcessWideSlots) {
  verify::SlotPool& pool = verify::SlotPool::verification();
  auto held = take(runtime_, pool, 2);
  EXPECT_EQ(pool.available(), 0u);
  // A default expected<void> already counts as success, so this says something only together with
  // the check that the task was joined without an error.
  auto out = std::make_shared<std::expected<void, download::DownloadError>>();
  auto task = [&, out]() -> asio::awaitable<void> {
    *out = co_await verify::verify_part_file(runtime_, target_, sha_);
  };
  auto handle = rt::spawn(runtime_, task);
  // Needed before the next check: a task that hasn't started is unfinished too, and would pass
  // without ever waiting for a slot.
  assert_eventually([&] { return pool.waiting() == 1; });
  EXPECT_FALSE(handle.is_finished()) << "a third verification waits";
  held.pop_back();  // one slot free
  EXPECT_TRUE(handle.join_blocking().has_value());
  EXPECT_TRUE(out->has_value());
  held.clear();
  EXPECT_EQ(pool.available(), 2u);
}

// Six tasks compete for two slots, and the gate keeps the first two inside until the count has
// been checked.
TEST(SlotPool, AtMostTwoAtOnce) {
  rt::Runtime runtime;
  verify::SlotPool pool(2);
  std::atomic<int> inside{0}, most{0};
  rt::Event gate;
  std::vector<rt::JoinHandle<void>> tasks;
  for (int i = 0; i < 6; ++i) {
    tasks.push_back(rt::spawn(runtime, [&]() -> asio::awaitable<void> {
      auto permit = co_await pool.acquire();
      const int now = ++inside;
      int seen = most.load();
      // Raises most to now unless another task has stored a higher value. A failed exchange
      // reloads seen, so with now at 1 and most already 2 the loop ends and leaves the 2.
      while (now > seen && !most.compare_exchange_weak(seen, now)) {
      }
      co_await gate.wait();
      // Must come before the permit is released at the end of the coroutine; otherwise the next
      // task could enter and count itself as a third.
      --inside;
    }));
  }
  // Six tasks less two holders leaves four waiting. Only at this point is the count of tasks
  // inside settled.
  assert_eventually([&] { return pool.available() == 0 && pool.waiting() == 4; });
  EXPECT_EQ(inside.load(), 2);
  // The four waiting tasks reach the gate after this call, so one set has to let them through as
  // well.
  gate.set();
  // The tasks use this function's locals by reference, so all of them have to end before it
  // returns.
  for (auto& t : tasks) EXPECT_TRUE(t.join_blocking().has_value());
  EXPECT_EQ(most.load(), 2);
  EXPECT_EQ(pool.available(), 2u);
  EXPECT_EQ(pool.waiting(), 0u);
}

TEST(SlotPool, AnAbortedWaiterHoldsNoSlot) {
  rt::Runtime runtime;
  verify::SlotPool pool(1);
  auto held = take(runtime, pool, 1);
  auto waiter = rt::spawn(runtime, [&]() -> asio::awaitable<void> { auto p = co_await pool.acquire(); });
  // Makes sure the task is queued in the pool, so that the abort hits a real waiter and not a task
  // yet to start.
  assert_eventually([&] { return pool.waiting() == 1; });
  waiter.abort();
  EXPECT_FALSE(waiter.join_blocking().has_value());
  EXPECT_EQ(pool.waiting(), 0u);
  // The freed slot must return to the pool and not go to the aborted waiter; taking it once more
  // shows that it can still be used.
  held.clear();
  EXPECT_EQ(pool.available(), 1u);
  auto again = take(runtime, pool, 1);
  EXPECT_EQ(again.size(), 1u);
}

}  // namespace
