#pragma once
// Asks the original address again to learn which address serves the file now.

#include "core/cancel_token.h"
#include "core/url.h"
#include "engine/download.h"
#include "engine/http/download_client.h"
#include "engine/http/http_header.h"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <optional>

namespace download {

// Which address serves the file now, and with which headers; nothing on any failure.
struct ProbedAddress {
  url::Url address{};
  http::HeaderList headers{};
};
asio::awaitable<std::optional<ProbedAddress>> probe_final_address(const DownloadOptions& options, url::Url address,
                                                                  http::HeaderList headers, std::uint64_t size,
                                                                  std::shared_ptr<DownloadClient> client,
                                                                  rt::CancelToken token);

}  // namespace download
