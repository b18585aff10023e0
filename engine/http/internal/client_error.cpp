/*
 * Turns a failed transfer into the engine's error. The error's kind picks the stage, and the
 * caller's `during` counts only where the kind alone does not settle it. Both functions that
 * return a DownloadError finish in wrap_client_error, except that a cancelled transfer leaves
 * before any mapping.
 */
#include "engine/http/internal/client_error.h"

#include <curl/curl.h>

namespace download {

ClientError client_error_from(const http::Error& error, ClientError::Stage during) {
  using Stage = ClientError::Stage;
  ClientError out;
  out.text = curl_easy_strerror(static_cast<CURLcode>(error.code));
  if (!error.message.empty()) out.causes.push_back(error.message);
  switch (error.kind) {
    case http::ErrorKind::Timeout:
      out.timeout = true;
      out.stage = during;
      break;
    case http::ErrorKind::Resolve:
    case http::ErrorKind::Connect:
    case http::ErrorKind::Tls:
      out.stage = Stage::Connect;
      break;
    case http::ErrorKind::Proxy:
      out.stage = Stage::Connect;
      out.proxy = error.proxy;
      out.proxy_status = static_cast<std::uint16_t>(error.proxy_status);
      break;
    case http::ErrorKind::Interrupted:
      out.stage = during;
      break;
    case http::ErrorKind::Protocol:
      // Undecodable content has its own stage; other protocol errors, such as CURLE_HTTP2, can
      // strike in either phase and keep the caller's.
      out.stage = error.code == CURLE_BAD_CONTENT_ENCODING ? Stage::Decode : during;
      break;
    // error_from_client returns before this for Cancelled, so the case serves only direct callers
    // of client_error_from.
    case http::ErrorKind::Cancelled:
    case http::ErrorKind::BadRequest:
    case http::ErrorKind::Other:
      out.stage = Stage::Other;
      break;
  }
  return out;
}

DownloadError error_from_client(const http::Error& error, ClientError::Stage during) {
  if (error.kind == http::ErrorKind::Cancelled) return DownloadError::Cancelled{};
  return wrap_client_error(client_error_from(error, during));
}

DownloadError client_setup_error(std::string text, std::string cause) {
  ClientError e{.stage = ClientError::Stage::Other, .text = std::move(text)};
  e.causes.push_back(std::move(cause));
  return wrap_client_error(std::move(e));
}

}  // namespace download
