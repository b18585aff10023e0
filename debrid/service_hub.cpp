#include "debrid/service_hub.h"

#include <curl/curl.h>

#include <memory>
#include <new>

namespace debrid {

namespace {

// libcurl's escaping: everything but the unreserved characters as %XX (a space too), which every
// form reader decodes.
void append_form_text(std::string& out, std::string_view text) {
  if (text.empty()) return;  // a length of 0 would have curl measure the text itself
  const std::unique_ptr<char, decltype(&curl_free)> escaped(
      curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size())), &curl_free);
  if (!escaped) throw std::bad_alloc();
  out += escaped.get();
}

}  // namespace

std::string user_agent() { return std::string("ZaroDownload/") + ZD_PROGRAM_VERSION; }

std::optional<download::ClientRequest> get(const ServiceHub& hub, std::string_view address) {
  (void)hub;
  auto parsed = url::Url::parse(address);
  if (!parsed) return std::nullopt;
  return download::ClientRequest{.address = std::move(*parsed), .headers = {{"User-Agent", user_agent()}}, .body = nullptr};
}

std::optional<download::ClientRequest> post_form(const ServiceHub& hub, std::string_view address,
                                                 const std::vector<std::pair<std::string, std::string>>& form) {
  auto request = get(hub, address);
  if (!request) return std::nullopt;
  request->headers.push_back({"Content-Type", "application/x-www-form-urlencoded"});
  request->body = std::make_shared<const std::string>(form_encode(form));
  return request;
}

void add_bearer(download::ClientRequest& request, std::string_view token) {
  request.headers.push_back({"Authorization", "Bearer " + std::string(token)});
}

std::string form_encode(const std::vector<std::pair<std::string, std::string>>& form) {
  std::string out;
  for (const auto& [name, value] : form) {
    if (!out.empty()) out += '&';
    append_form_text(out, name);
    out += '=';
    append_form_text(out, value);
  }
  return out;
}

}  // namespace debrid
