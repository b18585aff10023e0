#include "engine/net/internal/dns_wire.h"
#include "core/ascii.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>

// Last: ldns may define bool as a macro.
#include <ldns/ldns.h>

namespace dns::wire {
namespace {

struct PktFree {
  void operator()(ldns_pkt* p) const { ldns_pkt_free(p); }
};
struct RdfFree {
  void operator()(ldns_rdf* r) const { ldns_rdf_deep_free(r); }
};
struct RrListFree {
  void operator()(ldns_rr_list* l) const { ldns_rr_list_deep_free(l); }
};
using Pkt = std::unique_ptr<ldns_pkt, PktFree>;
using Rdf = std::unique_ptr<ldns_rdf, RdfFree>;
using RrList = std::unique_ptr<ldns_rr_list, RrListFree>;

ldns_rr_type rr_type(QueryType type) { return type == QueryType::A ? LDNS_RR_TYPE_A : LDNS_RR_TYPE_AAAA; }

std::string_view without_trailing_dots(std::string_view s) {
  while (s.ends_with('.')) s.remove_suffix(1);
  return s;
}

std::optional<asio::ip::address> address_of(const ldns_rr* rr) {
  const ldns_rdf* rdf = ldns_rr_rdf(rr, 0);
  if (rdf == nullptr) return std::nullopt;
  const auto* data = ldns_rdf_data(rdf);
  if (ldns_rr_get_type(rr) == LDNS_RR_TYPE_A && ldns_rdf_size(rdf) == 4) {
    asio::ip::address_v4::bytes_type b;
    std::copy_n(data, 4, b.begin());
    return asio::ip::address_v4(b);
  }
  if (ldns_rr_get_type(rr) == LDNS_RR_TYPE_AAAA && ldns_rdf_size(rdf) == 16) {
    asio::ip::address_v6::bytes_type b;
    std::copy_n(data, 16, b.begin());
    return asio::ip::address_v6(b);
  }
  return std::nullopt;
}

std::string owner_name(const ldns_rr* rr) {
  char* text = ldns_rdf2str(ldns_rr_owner(rr));
  if (text == nullptr) return {};
  std::string out = ascii::lower(without_trailing_dots(text));
  std::free(text);
  return out;
}

}  // namespace

std::expected<std::string, std::string> make_query(std::string_view host, QueryType type, std::uint16_t id) {
  const std::string name(host);
  Rdf dname(ldns_dname_new_frm_str(name.c_str()));
  if (!dname) return std::unexpected(name + " is not a valid DNS name");
  // The packet takes the name over.
  Pkt pkt(ldns_pkt_query_new(dname.release(), rr_type(type), LDNS_RR_CLASS_IN, LDNS_RD));
  if (!pkt) return std::unexpected(std::string("cannot build a DNS query"));
  ldns_pkt_set_id(pkt.get(), id);
  uint8_t* wire = nullptr;
  size_t size = 0;
  const ldns_status status = ldns_pkt2wire(&wire, pkt.get(), &size);
  if (status != LDNS_STATUS_OK) return std::unexpected(std::string(ldns_get_errorstr_by_id(status)));
  std::string out(reinterpret_cast<const char*>(wire), size);
  std::free(wire);
  return out;
}

Answer parse_answer(std::string_view message, std::uint16_t id, QueryType type) {
  Answer out;
  ldns_pkt* raw = nullptr;
  const ldns_status status =
      ldns_wire2pkt(&raw, reinterpret_cast<const uint8_t*>(message.data()), message.size());
  Pkt pkt(raw);
  if (status != LDNS_STATUS_OK || !pkt) {
    out.error = std::string("unreadable answer: ") + ldns_get_errorstr_by_id(status);
    return out;
  }
  if (!ldns_pkt_qr(pkt.get()) || ldns_pkt_id(pkt.get()) != id) {
    out.error = "an answer to another question";
    return out;
  }
  if (ldns_pkt_tc(pkt.get())) {
    out.error = "the answer was cut short";
    return out;
  }
  const ldns_pkt_rcode rcode = ldns_pkt_get_rcode(pkt.get());
  if (rcode == LDNS_RCODE_NXDOMAIN) {
    out.status = Answer::Status::NoSuchName;
    return out;
  }
  if (rcode != LDNS_RCODE_NOERROR) {
    const ldns_lookup_table* name = ldns_lookup_by_id(ldns_rcodes, static_cast<int>(rcode));
    out.error = std::string("the server answered ") + (name != nullptr ? name->name : std::to_string(rcode));
    return out;
  }
  const ldns_rr_list* answers = ldns_pkt_answer(pkt.get());
  std::uint32_t ttl = std::numeric_limits<std::uint32_t>::max();
  for (size_t i = 0; answers != nullptr && i < ldns_rr_list_rr_count(answers); ++i) {
    const ldns_rr* rr = ldns_rr_list_rr(answers, i);
    if (ldns_rr_get_type(rr) != rr_type(type)) continue;
    if (auto ip = address_of(rr)) {
      out.addresses.push_back(*ip);
      ttl = std::min(ttl, ldns_rr_ttl(rr));
    }
  }
  out.status = out.addresses.empty() ? Answer::Status::NoData : Answer::Status::Addresses;
  out.ttl = out.addresses.empty() ? 0 : ttl;
  return out;
}

std::shared_ptr<const HostsTable> HostsTable::read(const std::filesystem::path& file) {
  auto table = std::make_shared<HostsTable>();
  std::string path = file.string();
  RrList list(ldns_get_rr_list_hosts_frm_file(path.data()));
  if (!list) return table;
  for (size_t i = 0; i < ldns_rr_list_rr_count(list.get()); ++i) {
    const ldns_rr* rr = ldns_rr_list_rr(list.get(), i);
    if (auto ip = address_of(rr)) table->entries_.emplace_back(owner_name(rr), *ip);
  }
  return table;
}

std::vector<asio::ip::address> HostsTable::lookup(std::string_view host) const {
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
