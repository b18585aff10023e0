#pragma once
// The wire form of one channel request: a flat compact JSON object holding the token first and
// the members of a LaunchRequest in channel order, then one LF. Decoding is strict: a bad member
// refuses the whole request.

#include "ipc/launch_request.h"

#include <expected>
#include <string>
#include <string_view>

namespace json {
class Value;
}

namespace ipc {

// The request text with its LF; cannot fail. Pure, any thread. `keep_open` asks the instance to
// keep the connection for another request after its answer ("keep": true after the token; an
// instance that does not know it ignores it and closes the connection as before).
std::string encode_envelope(std::string_view token, const LaunchRequest& request, bool keep_open = false);
// The line the instance sends while an automation request it took is still being carried out, to a
// client that says it reads such lines ("working": true after the token, which the client then
// passes over; an instance that does not know it ignores it and sends none).
inline constexpr std::string_view kWorkingLine = "working";
std::string encode_envelope(std::string_view token, const LaunchRequest& request, bool keep_open, bool reads_working);

struct DecodedRequest {
  LaunchRequest request;
  std::string token;
  bool keep_open = false;
  bool reads_working = false;
};
// The request and its token, or a description of the first fault (never shown to peers).
std::expected<DecodedRequest, std::string> decode_request(std::string_view received);

// One cookie as the channel and the browser extension write it (an object, `hostOnly` and
// `expirationDate` taken as other names of `host_only` and `expires`, or an array by position);
// the fault is worded with its position.
std::expected<BrowserCookie, std::string> read_cookie(const json::Value& value);

// Byte equality in time that depends only on the length.
bool token_matches(std::string_view received, std::string_view current);

}  // namespace ipc
