/*
 * Opens ldns at run time and fills a table of pointers into it, all or nothing: one missing symbol
 * fails the load, so callers that get a table need not test its entries. The process-wide accessor
 * loads once and gives each caller that same result.
 */
#include "engine/net/internal/ldns_api.h"

#ifndef ZD_LDNS_SONAME
#error "ZD_LDNS_SONAME names ldns's shared library (set by the build)"
#endif

namespace dns::wire {

std::expected<LdnsApi, platform::LibraryError> load_ldns_api(const std::string& soname) {
  auto opened = platform::SharedLibrary::open(soname);
  if (!opened) return std::unexpected(std::move(opened.error()));
  LdnsApi api;
  // The pointers bound below are valid only while the library stays loaded, so the table carries
  // the handle, and copies of the table share it.
  api.library = std::make_shared<const platform::SharedLibrary>(std::move(*opened));
  // The binder holds any error until the check after the last bind. Each string must be the
  // exported name of the function its field is typed for.
  platform::FunctionBinder bind(*api.library);
  bind(api.pkt_free, "ldns_pkt_free");
  bind(api.rdf_deep_free, "ldns_rdf_deep_free");
  bind(api.rr_list_deep_free, "ldns_rr_list_deep_free");
  bind(api.rr_rdf, "ldns_rr_rdf");
  bind(api.rdf_data, "ldns_rdf_data");
  bind(api.rdf_size, "ldns_rdf_size");
  bind(api.rr_get_type, "ldns_rr_get_type");
  bind(api.rr_owner, "ldns_rr_owner");
  bind(api.rr_ttl, "ldns_rr_ttl");
  bind(api.rdf2str, "ldns_rdf2str");
  bind(api.dname_new_frm_str, "ldns_dname_new_frm_str");
  bind(api.pkt_query_new, "ldns_pkt_query_new");
  bind(api.pkt_set_id, "ldns_pkt_set_id");
  bind(api.pkt2wire, "ldns_pkt2wire");
  bind(api.wire2pkt, "ldns_wire2pkt");
  bind(api.get_errorstr_by_id, "ldns_get_errorstr_by_id");
  bind(api.pkt_qr, "ldns_pkt_qr");
  bind(api.pkt_id, "ldns_pkt_id");
  bind(api.pkt_tc, "ldns_pkt_tc");
  bind(api.pkt_get_rcode, "ldns_pkt_get_rcode");
  bind(api.pkt_answer, "ldns_pkt_answer");
  bind(api.rr_list_rr_count, "ldns_rr_list_rr_count");
  bind(api.rr_list_rr, "ldns_rr_list_rr");
  bind(api.lookup_by_id, "ldns_lookup_by_id");
  bind(api.get_rr_list_hosts_frm_file, "ldns_get_rr_list_hosts_frm_file");
  // ldns_rcodes is a data table, not a function, so it is looked up and cast separately. Skipping
  // it after a failed bind keeps the earlier error.
  if (!bind.error()) {
    if (auto table = api.library->symbol("ldns_rcodes")) api.rcodes = static_cast<ldns_lookup_table*>(*table);
    else bind.error() = std::move(table.error());
  }
  if (bind.error()) return std::unexpected(std::move(*bind.error()));
  return api;
}

// Initialising a local static runs once, and callers that arrive meanwhile wait for it. A failed
// load is kept as well and isn't tried again.
const std::expected<LdnsApi, platform::LibraryError>& ldns_api() {
  // Never destroyed: a lookup on another thread may still be inside ldns while the process exits.
  static const auto* const loaded = new std::expected<LdnsApi, platform::LibraryError>(load_ldns_api(ZD_LDNS_SONAME));
  return *loaded;
}

}  // namespace dns::wire
