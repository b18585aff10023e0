/*
 * Builds the host's answers and turns them into the bytes sent to the browser. ok_answer and
 * refusal_answer fill the common cases, write_answer turns a HostAnswer into one JSON object, and
 * frame puts the length in front of that text. Nothing here keeps state between calls.
 */
#include "nmhost/answer.h"

#include "core/json_text.h"

namespace nmhost {
namespace {

// Starts with a comma, so "ok" must already be in `out`. The name goes in as it is and must need
// no escaping.
void member(std::string& out, std::string_view name) {
  out += ",\"";
  out += name;
  out += "\":";
}

void text_member(std::string& out, std::string_view name, const std::optional<std::string>& value) {
  if (!value) return;
  member(out, name);
  json::append_string(out, *value);
}

void flag_member(std::string& out, std::string_view name, std::optional<bool> value) {
  if (!value) return;
  member(out, name);
  out += *value ? "true" : "false";
}

}  // namespace

HostAnswer ok_answer(bool ok) {
  HostAnswer answer;
  answer.ok = ok;
  return answer;
}

HostAnswer refusal_answer(std::string why, std::string error) {
  HostAnswer answer;
  answer.why = std::move(why);
  answer.error = std::move(error);
  return answer;
}

std::string write_answer(const HostAnswer& a) {
  std::string out;
  out.reserve(128);
  out += a.ok ? R"({"ok":true)" : R"({"ok":false)";
  text_member(out, "error", a.error);
  text_member(out, "why", a.why);
  text_member(out, "version", a.version);
  text_member(out, "types", a.types);
  flag_member(out, "capture", a.capture);
  text_member(out, "excludedSites", a.excluded_sites);
  // A list that is present but empty is written as [], while an absent one leaves the member out.
  if (a.excluded_addresses) {
    member(out, "excludedAddresses");
    out += '[';
    for (std::size_t i = 0; i < a.excluded_addresses->size(); ++i) {
      if (i) out += ',';
      json::append_string(out, (*a.excluded_addresses)[i]);
    }
    out += ']';
  }
  flag_member(out, "opened", a.opened);
  if (a.min_kb) {
    member(out, "minKb");
    out += std::to_string(*a.min_kb);
  }
  text_member(out, "captureOff", a.capture_off);
  text_member(out, "declined", a.declined);
  return out + "}";
}

std::string frame(std::string_view body) {
  const auto n = static_cast<std::uint32_t>(body.size());
  std::string out;
  out.reserve(4 + body.size());
  // Lowest byte first whatever the machine's byte order: a body of 300 bytes (0x12C) gets the
  // prefix 2C 01 00 00.
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((n >> shift) & 0xFF);
  out += body;
  return out;
}

}  // namespace nmhost
