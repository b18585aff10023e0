#include <brotli/decode.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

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

// Decodes `stream` in blocks, handing each decoded block to `take(bytes, size, offset)`, until the
// stream ends or `take` answers false (it has what it wants). Fails with the decoder's text, or
// when the stream ends before it should.
template <class Take>
std::expected<void, std::string> decode_stream(std::span<const std::uint8_t> stream, Take take) {
  std::unique_ptr<BrotliDecoderState, DecoderFree> decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::unexpected("out of memory");
  std::size_t offset = 0;
  std::uint64_t decoded = 0;
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT;
  std::uint8_t out[kBlock];
  while (true) {
    const std::size_t take_in = std::min(kBlock, stream.size() - offset);
    std::size_t available_in = take_in;
    const std::uint8_t* next_in = stream.data() + offset;
    do {
      std::size_t available_out = kBlock;
      std::uint8_t* next_out = out;
      result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
      const std::size_t got = kBlock - available_out;
      if (got > 0 && !take(out, got, decoded)) return {};
      decoded += got;
    } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
    offset += take_in - available_in;
    if (result == BROTLI_DECODER_RESULT_ERROR) {
      return std::unexpected(BrotliDecoderErrorString(BrotliDecoderGetErrorCode(decoder.get())));
    }
    if (result == BROTLI_DECODER_RESULT_SUCCESS) return {};
    if (offset == stream.size()) return std::unexpected("the stream ends early");
  }
}

}  // namespace

std::expected<UnpackedLanguages, std::string> unpack_language_pack(std::span<const std::uint8_t> stream,
                                                                   std::span<const PackRow> rows) {
  auto text = std::make_unique<std::string>();
  const auto decoded = decode_stream(stream, [&text](const std::uint8_t* bytes, std::size_t size, std::uint64_t) {
    text->append(reinterpret_cast<const char*>(bytes), size);
    return true;
  });
  if (!decoded) return std::unexpected(decoded.error());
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

std::expected<std::string, std::string> unpack_language_row(std::span<const std::uint8_t> stream, const PackRow& row) {
  if (row.start > row.end) return std::unexpected("the row's range is reversed");
  std::string text;
  text.reserve(row.end - row.start);
  const auto decoded =
      decode_stream(stream, [&text, &row](const std::uint8_t* bytes, std::size_t size, std::uint64_t at) {
        const std::uint64_t from = std::max(at, row.start), to = std::min(at + size, row.end);
        if (from < to) text.append(reinterpret_cast<const char*>(bytes) + (from - at), to - from);
        return at + size < row.end;
      });
  if (!decoded) return std::unexpected(decoded.error());
  if (text.size() != row.end - row.start) return std::unexpected("the text ends before the row");
  // A range that starts or ends inside a character leaves a piece of one at its edge.
  if (!utf8::valid(text)) return std::unexpected("the row's text is not valid UTF-8");
  return text;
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

namespace process {

std::vector<std::string_view> shipped_language_codes() {
  std::vector<std::string_view> codes;
  for (const intl::PackedEntry& entry : intl::shipped_catalogues().entries) codes.push_back(entry.tag);
  return codes;
}

std::string_view shipped_language_text(std::string_view code) {
  // The first language asked for is unpacked alone (the pack is one stream: the languages before it
  // are decoded on the way and let go), which is all a program showing one language asks for. A
  // second one unpacks the whole pack once, as listing every language's name does: one language at
  // a time that would decode the stream's start sixteen times over.
  static std::mutex mutex;
  static std::optional<std::pair<std::string, std::string>> first;  // code, text
  std::lock_guard lock(mutex);
  if (first && first->first == code) return first->second;
  if (first) {
    const auto files = language_files();
    const auto file = std::ranges::find(files, code, &LanguageFile::code);
    return file != files.end() ? file->text : std::string_view();
  }
  const intl::PackedCatalogues pack = intl::shipped_catalogues();
  const auto entry = std::ranges::find(pack.entries, code, &intl::PackedEntry::tag);
  if (entry == pack.entries.end()) return {};
  auto text = unpack_language_row(pack.stream, PackRow{entry->tag, entry->start, entry->end});
  if (!text) {
    std::fprintf(stderr, "translations: unpacking %.*s failed (%s)\n", static_cast<int>(code.size()), code.data(),
                 text.error().c_str());
    return {};
  }
  first.emplace(std::string(code), std::move(*text));
  return first->second;
}

}  // namespace process
