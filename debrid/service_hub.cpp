#include "debrid/service_hub.h"

namespace debrid {

namespace {
void append_form_text(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' ||
                      c == '-' || c == '.' || c == '_';
    if (keep) {
      out += ch;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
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
