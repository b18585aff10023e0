#pragma once
// DNS messages and the hosts file, read and written by ldns, which is opened on first use.

#include <asio/ip/address.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dns::wire {

enum class QueryType { A, AAAA };

// Opens ldns on the first call; the text naming the library when it can't be opened ("cannot load
// libldns.so.3: ..."). Every function below fails with that text too. Any thread.
[[nodiscard]] std::expected<void, std::string> wire_ready();

// A recursive query for `host` (class IN). Fails with a text when the name can't be a DNS name.
[[nodiscard]] std::expected<std::string, std::string> make_query(std::string_view host, QueryType type,
                                                                 std::uint16_t id);

struct Answer {
  enum class Status {
    Addresses,  // at least one record of the asked type
    NoData,     // the name exists without such records
    NoSuchName, // NXDOMAIN
    Failed,     // any other answer, or one that can't be read
  };
  Status status = Status::Failed;
  std::vector<asio::ip::address> addresses{};
  std::uint32_t ttl = 0;  // the smallest of the address records
  std::string error{};    // Failed: what was wrong ("the server answered SERVFAIL")
};

// Reads the answer to the query `id` of `type`.
[[nodiscard]] Answer parse_answer(std::string_view message, std::uint16_t id, QueryType type);

// The hosts file's names (lower case, no trailing dot) with their IPv4 then IPv6 addresses.
class HostsTable {
 public:
  // A missing or unreadable file, or ldns missing, gives an empty table.
  [[nodiscard]] static std::shared_ptr<const HostsTable> read(const std::filesystem::path& file);
  [[nodiscard]] std::vector<asio::ip::address> lookup(std::string_view host) const;

 private:
  std::vector<std::pair<std::string, asio::ip::address>> entries_;
};

}  // namespace dns::wire
