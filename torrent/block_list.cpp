/*
 * Turns a published block list into the session's line form. Gzip input is inflated first, then
 * the bytes become valid UTF-8 and are taken line by line. Each line is split into a range by one
 * of two layouts, its two addresses are parsed to bytes, and the accepted pair is printed back
 * from those bytes, so differing spellings come out alike. A line that fails is counted and passed
 * over without ending the run.
 */
#include "torrent/block_list.h"

#include "core/utf8.h"
#include "core/decimal_number.h"
#include "core/white_space.h"

#include <arpa/inet.h>
#include <zlib.h>

#include <algorithm>

namespace torrent {
namespace {

// The first gzip member inflated, at most kMaxBlockListBytes of it; none when the data is corrupt.
std::optional<std::string> gunzip(std::string_view bytes) {
  // Adding 16 to the window bits makes zlib expect a gzip header and trailer. From here on, every
  // way out has to call inflateEnd to release the stream.
  z_stream stream{};
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return std::nullopt;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  std::string out;
  char buffer[32768];
  int result = Z_OK;
  // The size is tested before a whole buffer is added, so the output can pass the limit by less
  // than one buffer; the resize after the loop trims that.
  while (result != Z_STREAM_END && out.size() < kMaxBlockListBytes) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    result = inflate(&stream, Z_NO_FLUSH);
    if (result != Z_OK && result != Z_STREAM_END) {
      inflateEnd(&stream);
      return std::nullopt;
    }
    out.append(buffer, sizeof buffer - stream.avail_out);
    // Spare output room with no input left means the stream ended early. A full buffer proves
    // nothing, as zlib may still hold output, so the loop goes round again.
    if (result == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) {
      inflateEnd(&stream);
      return std::nullopt;  // cut short
    }
  }
  inflateEnd(&stream);
  if (out.size() > kMaxBlockListBytes) out.resize(kMaxBlockListBytes);
  return out;
}

// An unsigned 32-bit decimal, one optional leading "+".
std::optional<std::uint32_t> parse_u32(std::string_view text) {
  const auto value = decimal::read_unsigned(text, 0xFFFFFFFFu);
  if (!value) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

struct Range {
  BlockAddress start, end;
};

// The order of the two ends is not checked here; read_block_list does that.
std::optional<Range> parse_range(std::string_view text) {
  const auto dash = text.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto start = parse_block_address(text.substr(0, dash));
  const auto end = parse_block_address(text.substr(dash + 1));
  if (!start || !end) return std::nullopt;
  return Range{*start, *end};
}

// The comma form is tried first, but a description may hold commas too, so a failed range falls
// through to the colon form. A level above 127 rejects the line, while a level that is not a
// number leaves the range accepted.
std::optional<Range> read_line(std::string_view line) {
  if (const auto comma = line.find(','); comma != std::string_view::npos) {
    if (auto range = parse_range(line.substr(0, comma))) {
      const auto rest = line.substr(comma + 1);
      const auto level = white_space::trim(rest.substr(0, rest.find(',')));
      if (const auto number = parse_u32(level); number && *number > 127) return std::nullopt;
      return range;
    }
  }
  const auto colons = static_cast<std::size_t>(std::count(line.begin(), line.end(), ':'));
  if (colons == 0) return std::nullopt;
  const auto at = colons <= 2 ? line.rfind(':') : line.find(':');
  return parse_range(line.substr(at + 1));
}

}  // namespace

std::optional<BlockAddress> parse_block_address(std::string_view text) {
  text = white_space::trim(text);
  BlockAddress out;
  if (text.find(':') != std::string_view::npos) {
    // inet_pton needs a terminated string, which a view does not promise.
    const std::string copy(text);
    if (inet_pton(AF_INET6, copy.c_str(), out.bytes.data()) != 1) return std::nullopt;
    out.v6 = true;
    return out;
  }
  std::size_t part = 0;
  while (true) {
    const auto dot = text.find('.');
    const auto number = parse_u32(text.substr(0, dot));
    // The part count is tested before the write below, so a fifth part is refused.
    if (part >= 4 || !number || *number > 255) return std::nullopt;
    out.bytes[part++] = static_cast<std::uint8_t>(*number);
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  if (part != 4) return std::nullopt;
  return out;
}

std::string block_address_text(const BlockAddress& address) {
  char buffer[INET6_ADDRSTRLEN] = {};
  inet_ntop(address.v6 ? AF_INET6 : AF_INET, address.bytes.data(), buffer, sizeof buffer);
  return buffer;
}

std::optional<BlockList> read_block_list(std::string_view bytes) {
  std::optional<std::string> inflated;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1F && static_cast<unsigned char>(bytes[1]) == 0x8B) {
    inflated = gunzip(bytes);
    if (!inflated) return std::nullopt;
    bytes = *inflated;
  }
  // The line views below point into this string, so it must live as long as the loop.
  const std::string text = utf8::lossy(bytes);
  BlockList out;
  std::string_view rest = text;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = white_space::trim(line);
    if (line.empty() || line.starts_with('#') || line.starts_with("//")) continue;
    const auto range = read_line(line);
    if (!range || range->start.v6 != range->end.v6 || range->end < range->start) {
      ++out.skipped;
      continue;
    }
    out.text += "vorq:" + block_address_text(range->start) + "-" + block_address_text(range->end) + "\n";
    ++out.ranges;
  }
  if (out.ranges == 0) return std::nullopt;
  return out;
}

}  // namespace torrent
