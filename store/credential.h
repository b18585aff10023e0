#pragma once
// The sign-in of a debrid account, kept as compact JSON text inside the account's sealed `secret`:
// {"kind":"token","token":...} or {"kind":"oauth","client_id":...,"client_secret":...,"refresh_token":...}.

#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "core/json_value.h"

namespace debrid {

struct TokenCredential {  // an access token or API key
  std::string token;
  bool operator==(const TokenCredential&) const = default;
};
struct OauthCredential {
  std::string client_id, client_secret, refresh_token;
  bool operator==(const OauthCredential&) const = default;
};
using Credential = std::variant<TokenCredential, OauthCredential>;

// One object, `kind` at any position; the variant's keys required, other keys skipped.
[[nodiscard]] std::expected<Credential, json::Error> read_credential(std::string_view text);
// `kind` first, then the variant's keys; no blanks.
[[nodiscard]] std::string credential_text(const Credential& credential);

}  // namespace debrid
