/*
 * Writes a black one-bit grey PNG of side x side pixels into memory through libpng, whose write
 * callback appends each chunk of output to the returned vector.
 */
#include "ui/tests/picture_bomb.h"

#include <png.h>

#include <stdexcept>

namespace zdtest {

std::vector<std::uint8_t> png_bomb(int side) {
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) throw std::runtime_error("libpng: no write struct");
  // libpng reports an error by jumping back here, where the structs are freed before the exception
  // leaves.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng: the bomb could not be written");
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t length) {
        auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
        bytes->insert(bytes->end(), data, data + length);
      },
      nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(side), static_cast<png_uint_32>(side), 1, PNG_COLOR_TYPE_GRAY,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  // Eight pixels share a byte, rounded up: a side of 9 needs 2 bytes. The same zero row serves for
  // the whole height.
  std::vector<png_byte> row(static_cast<std::size_t>(side + 7) / 8, 0);
  for (int y = 0; y < side; ++y) png_write_row(png, row.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace zdtest
