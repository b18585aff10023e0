/*
 * Runs opentracker as a child on a loopback port, with a whitelist of the info hashes it is to
 * serve, and asks it over plain HTTP how many seeders it counts. The whitelist is written once,
 * before the first start; each try at starting then takes a new port. The query goes to the port
 * that the successful try left behind.
 */
#include "testing/opentracker.h"

#include "testing/child_process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace fixture {
namespace {

constexpr int kPortAttempts = 5;

// The 20 bytes of a hexadecimal info hash, percent-encoded for a query.
std::string query_hash(std::string_view hex) {
  std::string out;
  // Two digits make one byte: "ab12" becomes "%ab%12", and a 40-digit hash gives 20 escapes. An
  // odd last digit is dropped.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += "%" + std::string(hex.substr(i, 2));
  return out;
}

// One HTTP/1.0 GET on 127.0.0.1; the whole answer, empty on any failure.
std::string loopback_get(std::uint16_t port, const std::string& target) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return {};
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    // In HTTP/1.0 without keep-alive the server closes the connection after its answer, so the
    // loop below can read until recv() returns 0 and needs no Content-Length.
    const std::string request = "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    // MSG_NOSIGNAL turns a connection closed by the other side into an error return; otherwise
    // SIGPIPE could end the test process.
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
      char buffer[4096];
      for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return answer;
}

}  // namespace

std::optional<std::filesystem::path> OpenTracker::program() { return find_program("", "opentracker"); }

OpenTracker::OpenTracker(const std::vector<std::string>& info_hashes) {
  const auto binary = program();
  if (!binary) throw std::runtime_error("opentracker is not installed");
  std::string whitelist;
  for (const auto& hash : info_hashes) whitelist += hash + "\n";
  write_text_file(dir_ / "whitelist.txt", whitelist);
  const auto log = dir_ / "opentracker.log";
  const bool root = ::geteuid() == 0;
  for (int attempt = 1;; ++attempt) {
    port_ = free_loopback_port();
    // -p is the TCP port and -P the UDP port; both get the same number.
    std::vector<std::string> args = {binary->string(), "-i", "127.0.0.1", "-p", std::to_string(port_),
                                     "-P", std::to_string(port_)};
    if (root) {
      // It will not run as root: it shuts itself in its folder and drops to nobody, so the
      // whitelist is named from inside that folder.
      args.insert(args.end(), {"-d", dir_.string(), "-u", "nobody", "-w", "whitelist.txt"});
    } else {
      args.insert(args.end(), {"-w", (dir_ / "whitelist.txt").string()});
    }
    try {
      pid_ = spawn_child(args, log, "");
      // Any result but kReady falls through to the next try with another port.
      if (wait_until_listening(pid_, port_, log, "opentracker") == ChildStart::kReady) return;
    } catch (...) {
      // The destructor doesn't run for an object whose constructor throws, so the child is stopped
      // here.
      stop_child(pid_, std::chrono::seconds(2));
      throw;
    }
    if (attempt == kPortAttempts) throw std::runtime_error("opentracker found no free port:\n" + read_text_file(log));
  }
}

OpenTracker::~OpenTracker() { stop_child(pid_, std::chrono::seconds(5)); }

std::string OpenTracker::announce_url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/announce"; }

std::uint64_t OpenTracker::seeders(std::string_view info_hash) const {
  const std::string answer = loopback_get(port_, "/scrape?info_hash=" + query_hash(info_hash));
  // d5:filesd20:<hash>d8:completei<N>e...
  const auto at = answer.find("8:completei");
  // No answer and an answer without this hash both count as 0 seeders, so 0 alone doesn't show
  // that the tracker was reached.
  if (at == std::string::npos) return 0;
  std::uint64_t n = 0;
  // The search text is 11 characters long, so reading starts at the first digit and ends at the
  // "e" that closes the number: "8:completei12e" gives 1, then 1 * 10 + 2 = 12. The length prefix
  // "8:" keeps the search from matching the key "10:incomplete".
  for (std::size_t i = at + 11; i < answer.size() && answer[i] >= '0' && answer[i] <= '9'; ++i) n = n * 10 + static_cast<std::uint64_t>(answer[i] - '0');
  return n;
}

}  // namespace fixture
