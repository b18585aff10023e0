#pragma once
// A blocking libcurl client for the fixture tests.
#include <curl/curl.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testing/fixture_server.h"

namespace fixture::test {

struct CurlCleanup {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
using CurlHandle = std::unique_ptr<CURL, CurlCleanup>;
[[nodiscard]] CurlHandle make_handle();

struct GetOptions {
  std::string range{};                   // CURLOPT_RANGE, e.g. "100-199" or "-10"
  std::vector<std::string> headers{};   // "Name: value"
  bool head = false;
  bool follow = false;
  std::filesystem::path ca_file{};      // trusted CA; empty: the system store
  std::vector<std::string> resolve{};   // CURLOPT_RESOLVE entries
  std::optional<std::string> post{};    // POST body
};

struct Got {
  CURLcode code = CURLE_OK;
  long status = 0;
  long http_version = 0;   // CURLINFO_HTTP_VERSION
  std::string body;
  HeaderList headers;      // of the last response
  [[nodiscard]] std::optional<std::string> header(std::string_view name) const;
};

// Reuses `handle` (and its live connections); options from earlier calls are cleared first.
Got get(CURL* handle, const std::string& url, const GetOptions& options = {});
Got get(const std::string& url, const GetOptions& options = {});

}  // namespace fixture::test
