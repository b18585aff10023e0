/*
 * Encodes a text into a square grid of dark and light modules. Level M in the smallest fitting
 * version sets the size, and H, then Q, replaces it only if the version stays the same. A failed
 * first encoding gives an empty grid of size 0.
 */
#include "app/pairing/qr_modules.h"

#include <qrencode.h>

#include <memory>
#include <string>

namespace pairing {
namespace {

struct FreeSymbol {
  void operator()(QRcode* code) const { QRcode_free(code); }
};
using Symbol = std::unique_ptr<QRcode, FreeSymbol>;

Symbol encode_symbol(const std::string& text, int version, QRecLevel level) {
  return Symbol(QRcode_encodeString(text.c_str(), version, level, QR_MODE_8, 1));
}

}  // namespace

QrModules qr_modules(std::string_view text) {
  const std::string source(text);
  Symbol code = encode_symbol(source, 0, QR_ECLEVEL_M);
  if (!code) return {};
  const int version = code->version;
  for (const QRecLevel level : {QR_ECLEVEL_H, QR_ECLEVEL_Q}) {
    if (Symbol stronger = encode_symbol(source, version, level); stronger && stronger->version == version) {
      code = std::move(stronger);
      break;
    }
  }
  QrModules out;
  out.size = code->width;
  out.dark.resize(static_cast<std::size_t>(out.size * out.size));
  // The mask is needed because libqrencode keeps other flags in the same byte, which would make
  // light modules count as dark.
  for (std::size_t i = 0; i < out.dark.size(); ++i) out.dark[i] = (code->data[i] & 1) != 0;
  return out;
}

}  // namespace pairing
