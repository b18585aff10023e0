/*
 * Checks how the service's certificate is made, reused and renewed, using temporary folders.
 * load_or_make_certificate keeps a key, a certificate and a small record of the last day in one
 * folder; the tests change one of these, call it again and compare fingerprints to see whether the
 * pair was kept or replaced. The first test also has the openssl program read the certificate, so
 * it needs /usr/bin/openssl.
 */
#include "remote/certs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "remote/host_rules.h"
#include "testing/child_process.h"

namespace {

namespace fs = std::filesystem;

// The first two become DNS entries of the certificate, the last two IP entries.
const std::vector<std::string> kNames{"localhost", "mypc", "127.0.0.1", "fd00::1"};

// Sends the program's output to a file and returns its text. A failed run is reported, but the
// text is still returned for the checks that follow.
std::string openssl_says(const std::vector<std::string>& args) {
  const auto out = fixture::make_temp_folder("remote-openssl") / "out.txt";
  std::vector<std::string> argv{"/usr/bin/openssl"};
  argv.insert(argv.end(), args.begin(), args.end());
  EXPECT_EQ(fixture::run_child(argv, out, ""), 0);
  return fixture::read_text_file(out);
}

TEST(Certs, MadeReusedAndCheckedByOpenssl) {
  const auto folder = fixture::make_temp_folder("remote-certs") / "remote";
  auto made = remote::load_or_make_certificate(folder, kNames);
  ASSERT_TRUE(made) << made.error();
  // A SHA-256 value is 32 bytes: 64 hex digits and 31 colons between the pairs make 95.
  EXPECT_EQ(made->fingerprint.size(), 95U);
  for (const auto* file : {"key.der", "cert.der", "cert.json"}) EXPECT_TRUE(fs::exists(folder / file)) << file;
  struct stat st{};
  ASSERT_EQ(::stat((folder / "key.der").c_str(), &st), 0);
  // The mask drops the file type bits, leaving the permissions: only the owner may read or write
  // the key.
  EXPECT_EQ(st.st_mode & 0777, 0600);
  EXPECT_EQ(fixture::read_text_file(folder / "cert.json"), "{\"until\":" + std::to_string(remote::day_number() + 800) + "}");

  const auto fp = openssl_says({"x509", "-inform", "DER", "-in", (folder / "cert.der").string(), "-noout", "-fingerprint", "-sha256"});
  EXPECT_NE(fp.find(made->fingerprint), std::string::npos) << fp;
  const auto text = openssl_says({"x509", "-inform", "DER", "-in", (folder / "cert.der").string(), "-noout", "-text"});
  for (const auto* want : {"CN = Zaro Download", "DNS:localhost, DNS:mypc, IP Address:127.0.0.1, IP Address:FD00:0:0:0:0:0:0:1",
                           "TLS Web Server Authentication", "ecdsa-with-SHA256", "prime256v1", "Version: 3"})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;

  // Asking for fewer names than the certificate holds does not replace it.
  auto again = remote::load_or_make_certificate(folder, {"localhost"});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->fingerprint, made->fingerprint);
}

TEST(Certs, RenewedWhenThirtyDaysOrFewerLeftOrFilesMissing) {
  const auto folder = fixture::make_temp_folder("remote-renew");
  const auto first = remote::load_or_make_certificate(folder, kNames);
  ASSERT_TRUE(first);
  const auto today = remote::day_number();
  // 31 days left is the smallest number that keeps the certificate; 30, further down, renews it.
  // Only the record is rewritten, so it is the record that decides, not the dates inside the
  // certificate. The extra member is ignored.
  fixture::write_text_file(folder / "cert.json", "{\"until\":" + std::to_string(today + 31) + ",\"x\":1}");
  auto kept = remote::load_or_make_certificate(folder, kNames);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->fingerprint, first->fingerprint);
  fixture::write_text_file(folder / "cert.json", "{\"until\":" + std::to_string(today + 30) + "}");
  auto renewed = remote::load_or_make_certificate(folder, kNames);
  ASSERT_TRUE(renewed);
  EXPECT_NE(renewed->fingerprint, first->fingerprint);
  fs::remove(folder / "cert.der");
  auto remade = remote::load_or_make_certificate(folder, kNames);
  ASSERT_TRUE(remade);
  EXPECT_NE(remade->fingerprint, renewed->fingerprint);
}

TEST(Certs, RefusedPairIsRemadeOnce) {
  const auto folder = fixture::make_temp_folder("remote-refused");
  const auto first = remote::load_or_make_certificate(folder, kNames);
  ASSERT_TRUE(first);
  const auto other = fixture::make_temp_folder("remote-other");
  ASSERT_TRUE(remote::load_or_make_certificate(other, kNames));
  fs::copy_file(other / "key.der", folder / "key.der", fs::copy_options::overwrite_existing);  // a key that does not fit
  // All files are present and the record is far from its end, so only a check that key and
  // certificate fit together can lead to a new pair.
  auto mended = remote::load_or_make_certificate(folder, kNames);
  ASSERT_TRUE(mended) << mended.error();
  EXPECT_NE(mended->fingerprint, first->fingerprint);
}

TEST(Certs, MadeRecord) {
  EXPECT_EQ(remote::read_made_record(R"({"until":20000})"), 20000);
  EXPECT_EQ(remote::read_made_record(R"({"until":-5} )"), -5);
  // A day has to be a whole number, given once, with nothing but white space after the object. A
  // negative one is still read.
  EXPECT_EQ(remote::read_made_record(R"({"until":"20000"})"), std::nullopt);
  EXPECT_EQ(remote::read_made_record(R"({"until":1.5})"), std::nullopt);
  EXPECT_EQ(remote::read_made_record(R"({"until":1,"until":2})"), std::nullopt);
  EXPECT_EQ(remote::read_made_record(R"({"until":1}x)"), std::nullopt);
}

TEST(Certs, NonAsciiNameIsRefused) {
  const auto folder = fixture::make_temp_folder("remote-names");
  auto made = remote::load_or_make_certificate(folder, {"localhost", "r\xC3\xA9seau"});
  ASSERT_FALSE(made);
  // The error has to quote the refused name, and one bad name is enough to stop the certificate,
  // although "localhost" is fine.
  EXPECT_NE(made.error().find("r\xC3\xA9seau"), std::string::npos);
  EXPECT_FALSE(fs::exists(folder / "cert.der"));
}

}  // namespace
