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

// The request text with its LF; cannot fail. Pure, any thread.
std::string encode_envelope(std::string_view token, const LaunchRequest& request);

struct DecodedRequest {
  LaunchRequest request;
  std::string token;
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
