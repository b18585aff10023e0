/*
 * Looks up the parts of a received request and builds answers with their content type. Framing is
 * left out: the length and connection headers are added when the answer is written to the client.
 * The views returned for a request point into it and last while it stays alive and unchanged.
 */
#include "remote/http_message.h"

namespace remote {

std::optional<std::string_view> Request::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (key == name) return std::string_view(value);
  return std::nullopt;
}

// Without a "?" the whole target is the path. For "/a?b?c" the path is "/a" and query() gives
// "b?c".
std::string_view Request::path() const {
  std::string_view t = target;
  return t.substr(0, t.find('?'));
}

std::string_view Request::query() const {
  std::string_view t = target;
  const auto q = t.find('?');
  return q == std::string_view::npos ? std::string_view() : t.substr(q + 1);
}

// Earlier entries are removed and the new one appended, so a replaced header moves to the end.
void Response::set(std::string_view name, std::string value) {
  std::erase_if(headers, [&](const auto& h) { return h.first == name; });
  headers.emplace_back(std::string(name), std::move(value));
}

// `code` goes into the JSON unescaped, so it must hold no quotes, backslashes or control
// characters. "not-found" becomes "not found" in `error` and stays unchanged in `code`.
Response error_answer(int status, std::string_view code) {
  std::string words(code);
  for (char& c : words)
    if (c == '-') c = ' ';
  return json_answer(status, "{\"error\":\"" + words + "\",\"code\":\"" + std::string(code) + "\"}");
}

Response text_answer(int status, std::string body) {
  Response r{.status = status, .headers = {}, .body = std::move(body)};
  r.set("content-type", "text/plain; charset=utf-8");
  return r;
}

Response json_answer(int status, std::string body) {
  Response r{.status = status, .headers = {}, .body = std::move(body)};
  r.set("content-type", "application/json");
  return r;
}

std::string_view reason_phrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 410: return "Gone";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Unknown";
  }
}

}  // namespace remote
