/*
 * Runs one blocking libcurl transfer and gathers its outcome into a Got. The callbacks append body
 * bytes and header lines to that Got while curl_easy_perform runs, and the result code, status and
 * HTTP version are filled in afterwards. A caller that passes its own handle can keep a connection
 * open from one request to the next.
 */
#include "testing/tests/http_get.h"

#include <algorithm>
#include <cctype>

namespace fixture::test {
namespace {

struct SlistFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using Slist = std::unique_ptr<curl_slist, SlistFree>;

// An empty vector gives a null Slist, which get() reads as leaving that option unset.
Slist to_slist(const std::vector<std::string>& items) {
  curl_slist* list = nullptr;
  for (const auto& i : items) list = curl_slist_append(list, i.c_str());
  return Slist(list);
}

// libcurl takes a returned count other than size * n for a failed write and ends the transfer.
std::size_t on_body(char* data, std::size_t size, std::size_t n, void* user) {
  static_cast<Got*>(user)->body.append(data, size * n);
  return size * n;
}

// libcurl hands over one complete header line per call, without a terminating NUL. "Content-Range:
// bytes 0-9/10\r\n" is stored as the pair "Content-Range" and "bytes 0-9/10"; a line with no
// colon, such as the blank one that ends the headers, is skipped.
std::size_t on_header(char* data, std::size_t size, std::size_t n, void* user) {
  auto* got = static_cast<Got*>(user);
  std::string_view line(data, size * n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    got->headers.clear();  // a new response (redirect, 100 Continue)
  } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
    auto value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    got->headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  }
  return size * n;
}

}  // namespace

CurlHandle make_handle() { return CurlHandle(curl_easy_init()); }

std::optional<std::string> Got::header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (std::equal(k.begin(), k.end(), name.begin(), name.end(),
                   [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); }))
      return v;
  return std::nullopt;
}

Got get(CURL* c, const std::string& url, const GetOptions& o) {
  Got got;
  curl_easy_reset(c);
  // libcurl keeps only the pointers to these lists, so they must outlive curl_easy_perform.
  const Slist headers = to_slist(o.headers);
  const Slist resolve = to_slist(o.resolve);
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, 60L);  // a safety net against a hung fixture, not a check
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &got);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &got);
  curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  if (!o.range.empty()) curl_easy_setopt(c, CURLOPT_RANGE, o.range.c_str());
  if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  if (resolve) curl_easy_setopt(c, CURLOPT_RESOLVE, resolve.get());
  if (o.head) curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  if (o.follow) curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  if (!o.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, o.ca_file.c_str());
  if (o.post) {
    // The body isn't copied either; the explicit size lets it hold NUL bytes.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, o.post->data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(o.post->size()));
  }
  // A 404 still gives CURLE_OK here; code reports only transfer failures.
  got.code = curl_easy_perform(c);
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &got.status);
  curl_easy_getinfo(c, CURLINFO_HTTP_VERSION, &got.http_version);
  return got;
}

Got get(const std::string& url, const GetOptions& options) {
  const CurlHandle c = make_handle();
  return get(c.get(), url, options);
}

}  // namespace fixture::test
