// The remote control of the real `zarodownload --headless`, probed from outside with the tools an
// operator would use: openssl s_client for the TLS versions and suites it accepts, curl for the
// plain-HTTP redirect on the same port and for one API call of a paired device.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "testing/child_process.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Sets an environment variable (or removes it, for none) for the test's life.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class HeadlessRemote : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = fixture::free_loopback_port();
    service_ = fixture::spawn_child({ZD_APP_PATH, "--headless", "--data", data_.string(), "--downloads",
                                     (dir_ / "downloads").string(), "--port", std::to_string(port_), "--listen",
                                     "127.0.0.1"},
                                    dir_ / "service.out", "");
    ASSERT_TRUE(wait_listening()) << fixture::read_text_file(dir_ / "service.out");
    ASSERT_EQ(run({"/usr/bin/openssl", "x509", "-inform", "DER", "-in", (data_ / "remote" / "cert.der").string(),
                   "-out", pem_.string()}),
              0)
        << last_;
  }
  void TearDown() override { fixture::stop_child(service_, 5s); }

  // True once the program reports its listening address (its first frame has run).
  bool wait_listening() const {
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < until) {
      if (fixture::read_text_file(dir_ / "service.out").find("The remote control listens at") != std::string::npos)
        return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  // Runs a tool to its end with nothing on its input; its output is in last_.
  int run(std::vector<std::string> args) {
    const auto out = dir_ / "tool.out";
    const int status = fixture::run_child(std::move(args), out, "");
    last_ = fixture::read_text_file(out);
    return status;
  }
  // One TLS handshake with the given client options, verifying the certificate for 127.0.0.1.
  int s_client(std::vector<std::string> options) {
    std::vector<std::string> args{"/usr/bin/openssl", "s_client", "-connect", fmt::format("127.0.0.1:{}", port_),
                                  "-CAfile", pem_.string(), "-verify_return_error", "-verify_ip", "127.0.0.1",
                                  "-brief"};
    args.insert(args.end(), options.begin(), options.end());
    return run(std::move(args));
  }
  std::string curl(std::vector<std::string> args) {
    std::vector<std::string> argv{"/usr/bin/curl", "-s", "-S", "-i", "--max-time", "10", "--noproxy", "*",
                                  "--cacert", pem_.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    run(std::move(argv));
    return last_;
  }
  std::string url(std::string_view scheme, std::string_view path) const {
    return fmt::format("{}://127.0.0.1:{}{}", scheme, port_, path);
  }

  ScopedEnv remote_{"VORQ_REMOTE", nullptr};  // the remote control on, as configured
  const fixture::TempFolder folder_{"zd-headless-remote"};  // removed after TearDown stopped the program
  const fs::path dir_ = folder_.path(), data_ = dir_ / "data", pem_ = dir_ / "cert.pem";
  std::uint16_t port_ = 0;
  pid_t service_ = -1;
  std::string last_;
};

TEST_F(HeadlessRemote, TlsVersionsAndSuites) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    bool accepted;
  };
  // The client side is opened up (security level 0) so that a refusal is the server's own.
  const Case kCases[] = {
      {"TLS 1.3", {"-tls1_3"}, true},
      {"TLS 1.2, ECDHE with AES-GCM", {"-tls1_2", "-cipher", "ECDHE-ECDSA-AES128-GCM-SHA256"}, true},
      {"TLS 1.2, ECDHE with ChaCha20-Poly1305", {"-tls1_2", "-cipher", "ECDHE-ECDSA-CHACHA20-POLY1305"}, true},
      {"TLS 1.2, ECDHE with CBC (not AEAD)",
       {"-tls1_2", "-cipher", "ECDHE-ECDSA-AES128-SHA256:ECDHE-ECDSA-AES256-SHA:@SECLEVEL=0"},
       false},
      {"TLS 1.2, no ECDHE", {"-tls1_2", "-cipher", "AES128-GCM-SHA256:AES256-GCM-SHA384:@SECLEVEL=0"}, false},
      {"TLS 1.1", {"-tls1_1", "-cipher", "DEFAULT:@SECLEVEL=0"}, false},
      {"TLS 1.0", {"-tls1", "-cipher", "DEFAULT:@SECLEVEL=0"}, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const int status = s_client(c.options);
    if (c.accepted) {
      EXPECT_EQ(status, 0) << last_;
      EXPECT_NE(last_.find("CONNECTION ESTABLISHED"), std::string::npos) << last_;
    } else {
      EXPECT_NE(status, 0) << last_;
      EXPECT_EQ(last_.find("CONNECTION ESTABLISHED"), std::string::npos) << last_;
      // Refused by the server's answer, not by the client before anything was sent.
      EXPECT_NE(last_.find("alert"), std::string::npos) << last_;
    }
  }
}

TEST_F(HeadlessRemote, PlainHttpIsRedirectedOnTheSamePort) {
  const auto out = curl({url("http", "/app.js")});
  EXPECT_TRUE(out.starts_with("HTTP/1.1 301 Moved Permanently\r\n")) << out;
  EXPECT_NE(out.find(fmt::format("Location: https://127.0.0.1:{}/\r\n", port_)), std::string::npos) << out;
  // The same port speaks HTTPS with the program's own certificate.
  EXPECT_TRUE(curl({url("https", "/")}).starts_with("HTTP/1.1 200")) << last_;
}

TEST_F(HeadlessRemote, PairedDeviceListsTheDownloads) {
  ScopedEnv data("VORQ_DATA_DIR", data_.c_str());
  ASSERT_EQ(run({ZD_LAUNCHER_PATH, "api", "on"}), 0) << last_;
  ASSERT_EQ(run({ZD_LAUNCHER_PATH, "--json", "pair"}), 0) << last_;
  const auto code = nlohmann::json::parse(last_)["code"].get<std::string>();

  const auto paired = curl({"-H", "Content-Type: application/json", "--data",
                            fmt::format(R"({{"code":"{}","name":"Phone"}})", code), url("https", "/api/pair")});
  ASSERT_TRUE(paired.starts_with("HTTP/1.1 200")) << paired;
  const auto token = nlohmann::json::parse(paired.substr(paired.find("\r\n\r\n") + 4))["token"].get<std::string>();

  EXPECT_TRUE(curl({url("https", "/api/list")}).starts_with("HTTP/1.1 401")) << last_;
  const auto listed = curl({"-H", "Authorization: Bearer " + token, url("https", "/api/list")});
  ASSERT_TRUE(listed.starts_with("HTTP/1.1 200")) << listed;
  const auto body = nlohmann::json::parse(listed.substr(listed.find("\r\n\r\n") + 4));
  EXPECT_TRUE(body["downloads"].is_array()) << body.dump();
}

}  // namespace
