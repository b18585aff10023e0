/*
 * Builds the requests for the debrid services without sending them. post_form extends what `get`
 * made, so both share the address check and the User-Agent, and add_bearer is applied to the
 * finished request.
 */
#include "debrid/service_hub.h"

#include "core/form_text.h"
#include "core/version.h"

namespace debrid {

std::string user_agent() { return "ZaroDownload/" + std::string(build::kVersion); }

std::optional<download::ClientRequest> get(const ServiceHub& hub, std::string_view address) {
  (void)hub;
  auto parsed = url::Url::parse(address);
  if (!parsed) return std::nullopt;
  return download::ClientRequest{.address = std::move(*parsed), .headers = {{"User-Agent", user_agent()}}, .body = nullptr};
}

std::optional<download::ClientRequest> post_form(const ServiceHub& hub, std::string_view address,
                                                 const std::vector<std::pair<std::string, std::string>>& form) {
  auto request = get(hub, address);
  // An address that does not parse must stop here, since the lines below dereference the request.
  if (!request) return std::nullopt;
  request->headers.push_back({"Content-Type", "application/x-www-form-urlencoded"});
  request->body = std::make_shared<const std::string>(form::encode(form));
  return request;
}

void add_bearer(download::ClientRequest& request, std::string_view token) {
  // Appends without looking for an earlier Authorization header, so call it once per request.
  request.headers.push_back({"Authorization", "Bearer " + std::string(token)});
}


}  // namespace debrid
