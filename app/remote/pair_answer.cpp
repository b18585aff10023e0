#include "app/remote/pair_answer.h"

#include <qrencode.h>

#include <memory>

#include <nlohmann/json.hpp>

#include "app/remote/remote_service.h"

namespace app {

namespace {

struct QrFree {
  void operator()(QRcode* code) const { QRcode_free(code); }
};
using Qr = std::unique_ptr<QRcode, QrFree>;

Qr encode(const std::string& text, int version, QRecLevel level) {
  return Qr(QRcode_encodeString8bit(text.c_str(), version, level));
}

}  // namespace

std::string qr_text(std::string_view text) {
  const std::string data(text);
  Qr code = encode(data, 0, QR_ECLEVEL_L);
  if (!code) return {};
  const int version = code->version;
  for (const auto level : {QR_ECLEVEL_M, QR_ECLEVEL_Q, QR_ECLEVEL_H}) {
    Qr higher = encode(data, version, level);
    if (!higher || higher->version != version) break;
    code = std::move(higher);
  }
  const int n = code->width;
  auto dark = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= n || y >= n) return false;
    return (code->data[y * n + x] & 1) != 0;
  };
  std::string out;
  for (int y = -2; y < n + 2; y += 2) {
    for (int x = -2; x <= n + 1; ++x) {
      const bool up = dark(x, y), down = dark(x, y + 1);
      if (!up && !down) out += "\u2588";
      else if (!up && down) out += "\u2580";
      else if (up && !down) out += "\u2584";
      else out += ' ';
    }
    out += '\n';
  }
  return out;
}

std::string answer_pair_request(App& app) {
  std::vector<std::string> urls;
  if (app.remote && app.remote->service) urls = app.remote->service->listen_addresses();
  if (urls.empty())
    return "{\"error\":\"the remote control isn't listening (Options → Remote)\",\"code\":\"remote-off\"}";
  if (auto extra = remote_url_env()) urls.insert(urls.begin(), *extra);
  const auto code = app.remote->service->new_pairing_code();
  nlohmann::ordered_json j;
  j["code"] = code;
  j["minutes"] = 10;
  j["urls"] = urls;
  j["qr"] = qr_text(urls.front() + "#pair=" + code);
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace app
