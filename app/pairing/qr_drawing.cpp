/*
 * Draws a text as a QR code in block characters, two module rows to a line. The first encoding
 * fixes the version, later ones only try to raise the error correction within it, and the symbol
 * is then read through a lookup that counts everything outside it as light.
 */
#include "app/pairing/qr_drawing.h"

#include <qrencode.h>

#include <memory>

namespace pairing {

namespace {

struct FreeCode {
  void operator()(QRcode* code) const { QRcode_free(code); }
};
using Code = std::unique_ptr<QRcode, FreeCode>;

Code encode(const std::string& text, int version, QRecLevel level) {
  // Eight-bit mode keeps every byte of the text as it is, whatever its characters.
  return Code(QRcode_encodeString8bit(text.c_str(), version, level));
}

}  // namespace

std::string qr_drawing(std::string_view text) {
  const std::string source(text);
  auto code = encode(source, 0, QR_ECLEVEL_L);
  if (!code) return {};
  const int version = code->version;
  for (const QRecLevel level : {QR_ECLEVEL_H, QR_ECLEVEL_Q, QR_ECLEVEL_M}) {
    auto stronger = encode(source, version, level);
    // libqrencode moves to a larger version when the text does not fit, so success alone is not
    // enough: the version must be unchanged.
    if (stronger && stronger->version == version) {
      code = std::move(stronger);
      break;
    }
  }
  const int n = code->width;
  const auto dark = [&](int row, int column) {
    if (row < 0 || column < 0 || row >= n || column >= n) return false;
    // Only the lowest bit tells dark from light; the others describe the module's role.
    return (code->data[row * n + column] & 1) != 0;
  };
  std::string out;
  // n is odd. For 21 the rows start at -2, 0 and so on up to 22, so symbol row 20 shares its line
  // with a margin row.
  for (int row = -2; row < n + 2; row += 2) {
    for (int column = -2; column <= n + 1; ++column) {
      const bool upper = dark(row, column);
      const bool lower = dark(row + 1, column);
      if (!upper && !lower) {
        out += "\u2588";
      } else if (!upper) {
        out += "\u2580";
      } else if (!lower) {
        out += "\u2584";
      } else {
        out += ' ';
      }
    }
    out += '\n';
  }
  return out;
}

}  // namespace pairing
