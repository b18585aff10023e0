/*
 * Turns host names into DNS query messages and answers into addresses, and keeps the hosts file as
 * a table in memory. Work that needs ldns first fetches the shared function table, and reports its
 * load error or, for the hosts file, returns an empty table. The id given to make_query must be
 * given again to parse_answer, which rejects a message with another one. ldns objects live only
 * within a call: what leaves is copied into strings and asio addresses.
 */
#include "engine/net/internal/dns_wire.h"
#include "core/ascii.h"
#include "engine/net/internal/ldns_api.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>

namespace dns::wire {
namespace {

// Each owner frees through the library's own function.
using Pkt = std::unique_ptr<ldns_pkt, decltype(LdnsApi::pkt_free)>;
using Rdf = std::unique_ptr<ldns_rdf, decltype(LdnsApi::rdf_deep_free)>;
using RrList = std::unique_ptr<ldns_rr_list, decltype(LdnsApi::rr_list_deep_free)>;

ldns_rr_type rr_type(QueryType type) { return type == QueryType::A ? LDNS_RR_TYPE_A : LDNS_RR_TYPE_AAAA; }

// Makes "host." and "host" compare equal; "." alone becomes empty.
std::string_view without_trailing_dots(std::string_view s) {
  while (s.ends_with('.')) s.remove_suffix(1);
  return s;
}

// Reads the address from the record's first data field as raw bytes in network order, the order
// asio's bytes_type uses. The size is checked before the copy, so a field of another length gives
// nullopt, as do other record types.
std::optional<asio::ip::address> address_of(const LdnsApi& ldns, const ldns_rr* rr) {
  const ldns_rdf* rdf = ldns.rr_rdf(rr, 0);
  if (rdf == nullptr) return std::nullopt;
  const auto* data = ldns.rdf_data(rdf);
  if (ldns.rr_get_type(rr) == LDNS_RR_TYPE_A && ldns.rdf_size(rdf) == 4) {
    asio::ip::address_v4::bytes_type b;
    std::copy_n(data, 4, b.begin());
    return asio::ip::address_v4(b);
  }
  if (ldns.rr_get_type(rr) == LDNS_RR_TYPE_AAAA && ldns.rdf_size(rdf) == 16) {
    asio::ip::address_v6::bytes_type b;
    std::copy_n(data, 16, b.begin());
    return asio::ip::address_v6(b);
  }
  return std::nullopt;
}

// Gives the name in the form HostsTable::lookup compares with: "Host.Example." becomes
// "host.example". ldns allocates the text, so it is freed here once copied.
std::string owner_name(const LdnsApi& ldns, const ldns_rr* rr) {
  char* text = ldns.rdf2str(ldns.rr_owner(rr));
  if (text == nullptr) return {};
  std::string out = ascii::lower(without_trailing_dots(text));
  std::free(text);
  return out;
}

}  // namespace

// The load result is kept for the whole process, so later calls repeat the first outcome without
// opening anything.
std::expected<void, std::string> wire_ready() {
  const auto& api = ldns_api();
  if (!api) return std::unexpected(platform::display_library_error(api.error()));
  return {};
}

std::expected<std::string, std::string> make_query(std::string_view host, QueryType type, std::uint16_t id) {
  const auto& api = ldns_api();
  if (!api) return std::unexpected(platform::display_library_error(api.error()));
  const LdnsApi& ldns = *api;
  // ldns wants a terminated string, which a string_view doesn't promise.
  const std::string name(host);
  Rdf dname(ldns.dname_new_frm_str(name.c_str()), ldns.rdf_deep_free);
  if (!dname) return std::unexpected(name + " is not a valid DNS name");
  // The packet takes the name over.
  Pkt pkt(ldns.pkt_query_new(dname.release(), rr_type(type), LDNS_RR_CLASS_IN, LDNS_RD), ldns.pkt_free);
  if (!pkt) return std::unexpected(std::string("cannot build a DNS query"));
  ldns.pkt_set_id(pkt.get(), id);
  // pkt2wire allocates this buffer; it is copied into a string by its size, since wire bytes may
  // contain zeros, and then freed.
  uint8_t* wire = nullptr;
  size_t size = 0;
  const ldns_status status = ldns.pkt2wire(&wire, pkt.get(), &size);
  if (status != LDNS_STATUS_OK) return std::unexpected(std::string(ldns.get_errorstr_by_id(status)));
  std::string out(reinterpret_cast<const char*>(wire), size);
  std::free(wire);
  return out;
}

// The checks run from the outside in: readable, meant for this query, complete, response code,
// then records. The status starts as Failed, so an early return only has to set the error text.
Answer parse_answer(std::string_view message, std::uint16_t id, QueryType type) {
  Answer out;
  const auto& api = ldns_api();
  if (!api) {
    out.error = platform::display_library_error(api.error());
    return out;
  }
  const LdnsApi& ldns = *api;
  ldns_pkt* raw = nullptr;
  const ldns_status status = ldns.wire2pkt(&raw, reinterpret_cast<const uint8_t*>(message.data()), message.size());
  // Takes ownership before the status is looked at, so every return below frees the packet.
  Pkt pkt(raw, ldns.pkt_free);
  if (status != LDNS_STATUS_OK || !pkt) {
    out.error = std::string("unreadable answer: ") + ldns.get_errorstr_by_id(status);
    return out;
  }
  // The QR bit tells a response from a query, so a query echoed back is refused even when its id
  // matches.
  if (!ldns.pkt_qr(pkt.get()) || ldns.pkt_id(pkt.get()) != id) {
    out.error = "an answer to another question";
    return out;
  }
  // A truncated message may lack some records, so it fails as a whole and yields no partial list.
  if (ldns.pkt_tc(pkt.get())) {
    out.error = "the answer was cut short";
    return out;
  }
  const ldns_pkt_rcode rcode = ldns.pkt_get_rcode(pkt.get());
  // A definite statement that the name doesn't exist, kept apart from Failed and without an error
  // text.
  if (rcode == LDNS_RCODE_NXDOMAIN) {
    out.status = Answer::Status::NoSuchName;
    return out;
  }
  if (rcode != LDNS_RCODE_NOERROR) {
    // The table has no entry for some codes; those are shown as their number.
    const ldns_lookup_table* name = ldns.lookup_by_id(ldns.rcodes, static_cast<int>(rcode));
    out.error = std::string("the server answered ") + (name != nullptr ? name->name : std::to_string(rcode));
    return out;
  }
  const ldns_rr_list* answers = ldns.pkt_answer(pkt.get());
  // Starts at the maximum so that the first address sets it: records with 300 and 60 seconds give
  // 60. Without any address the result is 0, not this start value.
  std::uint32_t ttl = std::numeric_limits<std::uint32_t>::max();
  for (size_t i = 0; answers != nullptr && i < ldns.rr_list_rr_count(answers); ++i) {
    const ldns_rr* rr = ldns.rr_list_rr(answers, i);
    // Skips the alias records an answer may hold. The owner name isn't compared, because an
    // alias's addresses stand under the name it points to.
    if (ldns.rr_get_type(rr) != rr_type(type)) continue;
    if (auto ip = address_of(ldns, rr)) {
      out.addresses.push_back(*ip);
      ttl = std::min(ttl, ldns.rr_ttl(rr));
    }
  }
  out.status = out.addresses.empty() ? Answer::Status::NoData : Answer::Status::Addresses;
  out.ttl = out.addresses.empty() ? 0 : ttl;
  return out;
}

std::shared_ptr<const HostsTable> HostsTable::read(const std::filesystem::path& file) {
  auto table = std::make_shared<HostsTable>();
  const auto& api = ldns_api();
  if (!api) return table;
  const LdnsApi& ldns = *api;
  // A named, writable string, because the ldns function takes a non-const char pointer.
  std::string path = file.string();
  RrList list(ldns.get_rr_list_hosts_frm_file(path.data()), ldns.rr_list_deep_free);
  if (!list) return table;
  for (size_t i = 0; i < ldns.rr_list_rr_count(list.get()); ++i) {
    const ldns_rr* rr = ldns.rr_list_rr(list.get(), i);
    // One entry per name and address in file order, so a name with several addresses appears
    // several times.
    if (auto ip = address_of(ldns, rr)) table->entries_.emplace_back(owner_name(ldns, rr), *ip);
  }
  return table;
}

std::vector<asio::ip::address> HostsTable::lookup(std::string_view host) const {
  // Must normalise exactly as owner_name does, or names that differ only in case or a final dot
  // would be missed.
  const std::string name = ascii::lower(without_trailing_dots(host));
  std::vector<asio::ip::address> v4, v6;
  for (const auto& [owner, ip] : entries_) {
    if (owner != name) continue;
    auto& list = ip.is_v4() ? v4 : v6;
    if (std::find(list.begin(), list.end(), ip) == list.end()) list.push_back(ip);
  }
  v4.insert(v4.end(), v6.begin(), v6.end());
  return v4;
}

}  // namespace dns::wire
