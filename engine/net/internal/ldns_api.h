#pragma once
// ldns, opened at run time: only a download whose DNS is a chosen server needs it, so the program
// starts without it. The types and declarations are ldns's own; the functions are reached through
// the pointers gathered here.

#include "platform/shared_library.h"

#include <expected>
#include <memory>
#include <string>

// ldns defines bool, true and false as macros unless stdbool.h came first; in C++ that header
// defines none of them.
#include <stdbool.h>

#include <ldns/ldns.h>

namespace dns::wire {

// The ldns functions the DNS messages and the hosts file need, each typed by ldns's declaration.
struct LdnsApi {
  decltype(&::ldns_pkt_free) pkt_free = nullptr;
  decltype(&::ldns_rdf_deep_free) rdf_deep_free = nullptr;
  decltype(&::ldns_rr_list_deep_free) rr_list_deep_free = nullptr;
  decltype(&::ldns_rr_rdf) rr_rdf = nullptr;
  decltype(&::ldns_rdf_data) rdf_data = nullptr;
  decltype(&::ldns_rdf_size) rdf_size = nullptr;
  decltype(&::ldns_rr_get_type) rr_get_type = nullptr;
  decltype(&::ldns_rr_owner) rr_owner = nullptr;
  decltype(&::ldns_rr_ttl) rr_ttl = nullptr;
  decltype(&::ldns_rdf2str) rdf2str = nullptr;
  decltype(&::ldns_dname_new_frm_str) dname_new_frm_str = nullptr;
  decltype(&::ldns_pkt_query_new) pkt_query_new = nullptr;
  decltype(&::ldns_pkt_set_id) pkt_set_id = nullptr;
  decltype(&::ldns_pkt2wire) pkt2wire = nullptr;
  decltype(&::ldns_wire2pkt) wire2pkt = nullptr;
  decltype(&::ldns_get_errorstr_by_id) get_errorstr_by_id = nullptr;
  decltype(&::ldns_pkt_qr) pkt_qr = nullptr;
  decltype(&::ldns_pkt_id) pkt_id = nullptr;
  decltype(&::ldns_pkt_tc) pkt_tc = nullptr;
  decltype(&::ldns_pkt_get_rcode) pkt_get_rcode = nullptr;
  decltype(&::ldns_pkt_answer) pkt_answer = nullptr;
  decltype(&::ldns_rr_list_rr_count) rr_list_rr_count = nullptr;
  decltype(&::ldns_rr_list_rr) rr_list_rr = nullptr;
  decltype(&::ldns_lookup_by_id) lookup_by_id = nullptr;
  decltype(&::ldns_get_rr_list_hosts_frm_file) get_rr_list_hosts_frm_file = nullptr;
  ldns_lookup_table* rcodes = nullptr;  // the table ldns_rcodes, names of the answer codes

  std::shared_ptr<const platform::SharedLibrary> library{};  // keeps the pointers valid
};

// Opens `soname` and gathers every function; the first one missing fails the whole.
[[nodiscard]] std::expected<LdnsApi, platform::LibraryError> load_ldns_api(const std::string& soname);

// The program's ldns, opened on the first call (once, whichever thread comes first) and kept open
// until the process ends. The error when it could not be opened stays the answer. Any thread.
[[nodiscard]] const std::expected<LdnsApi, platform::LibraryError>& ldns_api();

}  // namespace dns::wire
