#pragma once
// The edge between the HTTP transport's errors and the engine's DownloadError.

#include "engine/download_error.h"
#include "engine/http/internal/http_transport.h"

namespace download {

// Where the transport failed: in send() (Request) or while reading the body (Body).
[[nodiscard]] ClientError client_error_from(const http::Error& error, ClientError::Stage during);
// Cancelled for a cancelled transfer, else wrap_client_error of client_error_from.
[[nodiscard]] DownloadError error_from_client(const http::Error& error, ClientError::Stage during);
// A client that could not be set up: what is wrong (`text`) and why (`cause`).
[[nodiscard]] DownloadError client_setup_error(std::string text, std::string cause);

}  // namespace download
