/*
 * Collects what a download's answers tell about its server and hands it out as one snapshot.
 * Answers bring the address, the scheme and the CDN, which is recognised from header signs;
 * connection times come in separately and turn into a round-trip estimate when the snapshot is
 * taken. One mutex guards the state, so a snapshot is consistent in itself.
 */
#include "engine/http/server.h"

#include <algorithm>

namespace server {
namespace {

bool has(std::span<const http::Header> headers, std::string_view name) {
  return http::find_header(headers, name) != nullptr;
}

// The first matching row wins; within a row any sign is enough.
std::optional<std::string_view> recognise_cdn(std::span<const http::Header> h) {
  // Order matters when signs mix: an answer with cf-ray and a Via naming google is Cloudflare.
  if (has(h, "cf-ray") || header_contains(h, "server", "cloudflare")) return "Cloudflare";
  if (has(h, "x-amz-cf-id") || header_contains(h, "via", "cloudfront")) return "Amazon CloudFront";
  if (header_contains(h, "x-served-by", "cache-") || has(h, "x-fastly-request-id")) return "Fastly";
  if (header_contains(h, "server", "akamai") || has(h, "x-akamai-transformed") || has(h, "akamai-grn")) return "Akamai";
  if (has(h, "x-azure-ref") || has(h, "x-msedge-ref")) return "Azure Front Door";
  if (has(h, "x-goog-generation") || header_contains(h, "server", "gws") || header_contains(h, "via", "google"))
    return "Google";
  if (has(h, "x-bunny-cache") || header_contains(h, "server", "bunnycdn") || has(h, "cdn-requestid")) return "Bunny CDN";
  return std::nullopt;
}

}  // namespace

bool header_contains(std::span<const http::Header> headers, std::string_view name, std::string_view lower_text) {
  const http::Header* h = http::find_header(headers, name);
  if (!h) return false;
  std::string lowered;
  lowered.reserve(h->value.size());
  for (char c : h->value) {
    const auto u = static_cast<unsigned char>(c);
    // One byte outside tab and printable ASCII makes the whole value count as no match, even if
    // the text stands elsewhere in it.
    if (u != '\t' && (u < 0x20 || u > 0x7E)) return false;
    lowered += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  }
  // Only the header is lowered, so `lower_text` must already be lower case: "CloudFront" is found
  // by "cloudfront".
  return lowered.find(lower_text) != std::string::npos;
}

std::optional<ServerSnapshot> ServerState::snapshot() const {
  std::lock_guard lock(mu_);
  if (!connect_time_ && !address_) return std::nullopt;
  ServerSnapshot s;
  // Setting up https is taken as two round trips, TCP and TLS: 80 ms gives 40 ms, while over http
  // 80 ms stays 80.
  if (connect_time_) s.round_trip = secure_ ? *connect_time_ / 2 : *connect_time_;
  s.cdn = cdn_;
  s.proxied = proxied_;
  s.address = address_;
  return s;
}

void ServerState::note_identity(const AnswerIdentity& answer) {
  std::lock_guard lock(mu_);
  if (answer.peer_address && !answer.peer_address->empty()) address_ = answer.peer_address;
  secure_ = answer.https;
  // An answer without a known sign keeps the CDN found earlier.
  if (auto cdn = recognise_cdn(answer.headers)) cdn_ = cdn;
}

void ServerState::set_proxied(bool proxied) {
  std::lock_guard lock(mu_);
  proxied_ = proxied;
}

void ServerState::note_connect_time(std::chrono::nanoseconds time) {
  std::lock_guard lock(mu_);
  // The smallest time is kept, as delays only add to it: 80, 60, then 90 ms leave 60.
  if (!connect_time_ || time < *connect_time_) connect_time_ = time;
}

std::optional<std::chrono::nanoseconds> connection_setup_time(bool new_connection, std::chrono::microseconds lookup,
                                                              std::chrono::microseconds tcp,
                                                              std::chrono::microseconds tls) {
  if (!new_connection) return std::nullopt;
  // The times count from one start, so the later one ends the setup: lookup 20, tcp 50 and tls 90
  // ms give 70 ms, and with tls 0 they give 30.
  const auto whole = std::max(tcp, tls);
  return whole > lookup ? std::chrono::nanoseconds(whole - lookup) : std::chrono::nanoseconds(0);
}

}  // namespace server
