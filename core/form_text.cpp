#include "core/form_text.h"

#include <curl/curl.h>

#include <memory>
#include <new>

namespace form {

// libcurl escapes all but the unreserved characters; the form serializer differs in "*", "~" and
// the space.
std::string encode_text(std::string_view text) {
  if (text.empty()) return {};  // a length of 0 would have curl measure the text itself
  const std::unique_ptr<char, decltype(&curl_free)> escaped(
      curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size())), &curl_free);
  if (!escaped) throw std::bad_alloc();
  const std::string_view in = escaped.get();
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    const std::string_view rest = in.substr(i);
    if (rest.starts_with("%20")) {
      out += '+';
      i += 2;
    } else if (rest.starts_with("%2A")) {
      out += '*';
      i += 2;
    } else if (in[i] == '~') {
      out += "%7E";
    } else {
      out += in[i];
    }
  }
  return out;
}

std::string encode(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string out;
  for (const auto& [name, value] : fields) {
    if (!out.empty()) out += '&';
    out += encode_text(name);
    out += '=';
    out += encode_text(value);
  }
  return out;
}

}  // namespace form
