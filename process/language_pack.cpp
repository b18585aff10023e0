#include <brotli/decode.h>

#include <cstdio>
#include <memory>


#include "core/utf8.h"
#include "process/process_values.h"
#include "i18n/packed_catalogues.h"

namespace process {
namespace {

constexpr std::size_t kBlock = 65536;

bool on_boundary(const std::string& text, std::uint64_t at) {
  return at == text.size() || (static_cast<unsigned char>(text[at]) & 0xc0) != 0x80;
}

struct DecoderFree {
  void operator()(BrotliDecoderState* s) const { BrotliDecoderDestroyInstance(s); }
};

}  // namespace

std::expected<UnpackedLanguages, std::string> unpack_language_pack(std::span<const std::uint8_t> stream,
                                                                   std::span<const PackRow> rows) {
  std::unique_ptr<BrotliDecoderState, DecoderFree> decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::unexpected("out of memory");
  auto text = std::make_unique<std::string>();
  std::size_t offset = 0;
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT;
  std::uint8_t out[kBlock];
  while (true) {
    const std::size_t take = std::min(kBlock, stream.size() - offset);
    std::size_t available_in = take;
    const std::uint8_t* next_in = stream.data() + offset;
    do {
      std::size_t available_out = kBlock;
      std::uint8_t* next_out = out;
      result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
      text->append(reinterpret_cast<const char*>(out), kBlock - available_out);
    } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
    offset += take - available_in;
    if (result == BROTLI_DECODER_RESULT_ERROR) {
      return std::unexpected(BrotliDecoderErrorString(BrotliDecoderGetErrorCode(decoder.get())));
    }
    if (result == BROTLI_DECODER_RESULT_SUCCESS) break;
    if (offset == stream.size()) return std::unexpected("the stream ends early");
  }
  if (!utf8::valid(*text)) return std::unexpected("the text is not valid UTF-8");
  text->shrink_to_fit();
  UnpackedLanguages unpacked;
  for (const PackRow& row : rows) {
    if (row.start > row.end || row.end > text->size() || !on_boundary(*text, row.start) || !on_boundary(*text, row.end)) {
      continue;
    }
    unpacked.files.push_back({row.code, std::string_view(*text).substr(row.start, row.end - row.start)});
  }
  unpacked.text = std::move(text);
  return unpacked;
}

std::span<const LanguageFile> language_files() {
  static const UnpackedLanguages unpacked = [] {
    const intl::PackedCatalogues pack = intl::shipped_catalogues();
    if (pack.stream.empty()) return UnpackedLanguages{};
    std::vector<PackRow> rows;
    for (const intl::PackedEntry& entry : pack.entries) rows.push_back({entry.tag, entry.start, entry.end});
    auto r = unpack_language_pack(pack.stream, rows);
    if (!r) {
      std::fprintf(stderr, "translations: unpacking failed (%s)\n", r.error().c_str());
      return UnpackedLanguages{};
    }
    return std::move(*r);
  }();
  return unpacked.files;
}

}  // namespace process
