#pragma once
// Test peers and sandboxes for name resolution: dnsmasq and unbound on 127.0.0.1, network
// namespaces joined by veth links, and a thread with a hosts file of its own.

#include "engine/net/resolve.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace rt {
class Runtime;
}

namespace dnstest {

// A child process killed and reaped with its owner (and killed when its starting thread ends).
class Child {
 public:
  Child() = default;
  Child(std::vector<std::string> argv, const std::filesystem::path& output);
  Child(Child&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}
  Child& operator=(Child&& other) noexcept;
  ~Child();
  [[nodiscard]] bool running();

 private:
  pid_t pid_ = -1;
};

// Runs a program to its end; its exit status, with its output in `output` when given.
int run(const std::vector<std::string>& argv, std::string* output = nullptr);

[[nodiscard]] std::uint16_t free_tcp_port();
[[nodiscard]] std::filesystem::path make_temp_dir(const std::string& stem);
[[nodiscard]] std::string read_file(const std::filesystem::path& file);
void write_file(const std::filesystem::path& file, const std::string& text);

struct Record {
  std::string name;
  std::string address;
};

// dnsmasq answering the zone example.test from `records` (other names in it: NXDOMAIN), over
// UDP and TCP on a free port.
class Dnsmasq {
 public:
  explicit Dnsmasq(std::initializer_list<Record> records);
  ~Dnsmasq();
  [[nodiscard]] std::uint16_t port() const { return port_; }
  [[nodiscard]] asio::ip::tcp::endpoint endpoint() const;

 private:
  std::filesystem::path dir_;
  std::uint16_t port_ = 0;
  Child child_;
};

// unbound serving example.test from `records` (NXDOMAIN for other names in it, REFUSED outside)
// over plain TCP (no UDP), DNS over TLS and DNS over HTTPS, with a fresh certificate for
// 127.0.0.1 and localhost.
class Unbound {
 public:
  explicit Unbound(std::initializer_list<Record> records);
  ~Unbound();
  [[nodiscard]] std::uint16_t tcp_port() const { return tcp_port_; }
  [[nodiscard]] std::uint16_t tls_port() const { return tls_port_; }
  [[nodiscard]] std::uint16_t https_port() const { return https_port_; }
  [[nodiscard]] const std::string& certificate() const { return certificate_; }  // PEM

 private:
  std::filesystem::path dir_;
  std::uint16_t tcp_port_ = 0, tls_port_ = 0, https_port_ = 0;
  std::string certificate_;
  Child child_;
};

[[nodiscard]] bool is_root();

// A network namespace made with `ip netns add`, deleted with the object.
class NetNamespace {
 public:
  explicit NetNamespace(std::string name);
  ~NetNamespace();
  [[nodiscard]] const std::string& name() const { return name_; }
  // Runs `ip -n <name> <args...>`; throws with its output when it fails.
  void ip(const std::vector<std::string>& args) const;

 private:
  std::string name_;
};

// Runs `body` on a new thread that first joins the network namespace `netns` (when given) and,
// when `files` is not empty, a mount namespace of its own in which each (source, target) pair
// bind-mounts source over target (/etc/hosts, /etc/resolv.conf). Everything the body starts
// (runtimes, servers) lives there. Returns once the body has ended; rethrows its exception.
using FileSwap = std::pair<std::filesystem::path, std::filesystem::path>;
void run_isolated(const std::optional<std::string>& netns, const std::vector<FileSwap>& files,
                  const std::function<void()>& body);

// A whole download of `url` as the engine does it: the host resolved by `resolver` on the port
// being connected, the client bound to `adapter`. The body, or the error text.
struct Fetched {
  int status = 0;
  std::string body;
  std::string local_address;
};
std::expected<Fetched, std::string> fetch(rt::Runtime& runtime, const dns::EngineResolver& resolver,
                                          const net::AdapterChoice& adapter, const std::string& url);

// Real servers under the sanitizer build on a busy machine answer slower than the default allows.
inline dns::ResolverOptions patient_options() {
  dns::ResolverOptions options;
  options.timeout = std::chrono::seconds(30);
  return options;
}

}  // namespace dnstest
