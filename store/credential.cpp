/*
 * Turns a credential's JSON text into a typed variant and back. Reading parses the text, lets the
 * `kind` value choose one of two field tables and fills the matching struct through `read_record`;
 * the first failure is returned as the error. Writing spells out the same key names by hand, so a
 * key renamed in a table must be renamed in `credential_text` too.
 */
#include "store/credential.h"

#include <nlohmann/json.hpp>

#include <array>

#include "store/internal/record_reader.h"

namespace debrid {
namespace {

using namespace store::detail;
using FC = FieldClass;

// `read_credential` uses these by index, 0 for token and 1 for oauth, so their order matters.
constexpr std::array<std::string_view, 2> kKinds = {"token", "oauth"};

constexpr std::array<Field<TokenCredential>, 1> kToken = {{
    {"token", FC::required, [](TokenCredential& c, const json::Value& v) { return assign(c.token, text(v)); }},
}};
constexpr std::array<Field<OauthCredential>, 3> kOauth = {{
    {"client_id", FC::required, [](OauthCredential& c, const json::Value& v) { return assign(c.client_id, text(v)); }},
    {"client_secret", FC::required,
     [](OauthCredential& c, const json::Value& v) { return assign(c.client_secret, text(v)); }},
    {"refresh_token", FC::required,
     [](OauthCredential& c, const json::Value& v) { return assign(c.refresh_token, text(v)); }},
}};

}  // namespace

std::expected<Credential, json::Error> read_credential(std::string_view text_in) {
  auto tree = json::parse(text_in);
  if (!tree) return std::unexpected(std::move(tree.error()));
  if (tree->kind() != json::Value::Kind::Object) return failure(json::invalid_type(*tree, "internally tagged enum Credential"), *tree);
  const json::Value* kind = tree->find("kind");
  if (kind == nullptr) return failure(json::missing_field("kind"), *tree);
  const std::string* name = kind->as_string();
  if (name == nullptr) return failure(json::invalid_type(*kind, "a kind name"), *kind);
  if (*name == kKinds[0]) {
    // `kind` is still in the tree but not in the table, so this relies on unnamed keys being
    // skipped.
    auto c = read_record(*tree, "Token", kToken, Forms::object_only);
    if (!c) return std::unexpected(std::move(c.error()));
    return Credential{std::move(*c)};
  }
  if (*name == kKinds[1]) {
    auto c = read_record(*tree, "Oauth", kOauth, Forms::object_only);
    if (!c) return std::unexpected(std::move(c.error()));
    return Credential{std::move(*c)};
  }
  return failure(json::unknown_variant(*name, kKinds), *kind);
}

std::string credential_text(const Credential& credential) {
  // Keeps insertion order, so `kind` comes first; the plain json type would sort `client_id` ahead
  // of it.
  nlohmann::ordered_json j;
  if (const auto* t = std::get_if<TokenCredential>(&credential)) {
    j["kind"] = "token";
    j["token"] = t->token;
  } else {
    const auto& o = std::get<OauthCredential>(credential);
    j["kind"] = "oauth";
    j["client_id"] = o.client_id;
    j["client_secret"] = o.client_secret;
    j["refresh_token"] = o.refresh_token;
  }
  // Invalid UTF-8 is written as U+FFFD; the default handler would throw.
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace debrid
