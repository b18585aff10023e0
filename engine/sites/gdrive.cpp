/*
 * Reads Drive addresses and the pages Drive sends instead of a file. An address is split into
 * segments, route turns them into a DriveLink, and parse_address adds the resource key and
 * account; the link builders and folder_refusal start from that result. For pages,
 * follow_confirm_page checks the host and decodes the bytes, then read_confirm_page tries four
 * readers in turn and takes the first that finds something. Rebuilt addresses keep the scheme and
 * port of the address they came from.
 */
#include "engine/sites/gdrive.h"

#include "core/ascii.h"
#include "core/form_text.h"
#include "engine/sites/html.h"
#include "engine/http/http_header.h"
#include "engine/files/internal/unicode.h"
#include "engine/sites/response_inspect.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace gdrive {
namespace {

constexpr std::string_view kDriveHost = "drive.google.com";
constexpr std::string_view kDocsHost = "docs.google.com";
constexpr std::string_view kContentHost = "drive.usercontent.google.com";
constexpr std::string_view kSignInHost = "accounts.google.com";
constexpr std::string_view kContentDomain = "googleusercontent.com";
// Counted in code points, not bytes; the ellipsis that marks a cut comes on top of it.
constexpr std::size_t kMaxMessageChars = 300;

using Pair = std::pair<std::string, std::string>;
using Pairs = std::vector<Pair>;

// Compares the whole host without regard to case, so a subdomain of a Drive host does not match.
bool host_is(const url::Url& address, std::string_view host) { return ascii::iequals(address.host(), host); }

// The value of one hex digit, or -1 for another character, which form_decode uses to tell a real
// escape from a stray percent sign.
int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Undoes form encoding in one pass: "a+b%26c" becomes "a b&c". A percent sign without two hex
// digits after it is kept as it stands, so "50%" comes back unchanged. Decoded bytes are not
// checked to be valid UTF-8.
std::string form_decode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      out += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Splits the query at '&' before decoding, so an escaped "%26" stays inside its value. Empty
// pieces are skipped and a key without '=' gets an empty value: "a=1&&b" gives (a, 1) and (b,
// empty). Order and duplicates are kept, which query_id needs to notice a second id.
Pairs query_pairs(const url::Url& address) {
  Pairs out;
  const auto query = address.query();
  if (!query) return out;
  std::string_view rest = *query;
  while (!rest.empty()) {
    const auto amp = rest.find('&');
    const std::string_view piece = rest.substr(0, amp);
    if (!piece.empty()) {
      const auto eq = piece.find('=');
      out.emplace_back(form_decode(piece.substr(0, eq)),
                       eq == std::string_view::npos ? std::string() : form_decode(piece.substr(eq + 1)));
    }
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  return out;
}

}  // namespace

bool is_valid_id(std::string_view id) {
  return id.size() >= 25 && std::all_of(id.begin(), id.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
         });
}

std::optional<std::string> query_value(const url::Url& address, std::string_view key) {
  for (auto& [k, v] : query_pairs(address))
    if (k == key && !v.empty()) return std::move(v);
  return std::nullopt;
}

std::optional<std::string> query_id(const url::Url& address) {
  std::optional<std::string> id;
  for (auto& [k, v] : query_pairs(address)) {
    if (k != "id") continue;
    // A second id makes the address ambiguous, so it is refused even when both values are equal.
    if (id) return std::nullopt;
    id = std::move(v);
  }
  if (!id || !is_valid_id(*id)) return std::nullopt;
  return id;
}

// Assembles the text from its parts and parses it again, so the result has passed the parser like
// other addresses. The user part is dropped simply because it is never copied. Without pairs no
// '?' is added. The host and path go in unescaped, so callers must pass text that is already fit
// for an address.
std::optional<url::Url> rebuild_address(const url::Url& address, std::string_view host, std::string_view path,
                                        const Pairs& pairs) {
  std::string text(address.scheme());
  text += "://";
  text += host;
  if (address.port()) text += ':' + std::to_string(*address.port());
  text += path;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    text += i == 0 ? '?' : '&';
    text += form::encode_text(pairs[i].first) + '=' + form::encode_text(pairs[i].second);
  }
  auto parsed = url::Url::parse(text);
  if (!parsed) return std::nullopt;
  return *parsed;
}

namespace {

// "/file/d/X/" gives file, d, X. One leading and one trailing slash are ignored, so "/" gives an
// empty list, but empty segments in between are kept and make the exact comparisons in route fail.
std::vector<std::string> path_segments(const url::Url& address) {
  std::vector<std::string> out;
  std::string_view path = address.path();
  if (path.starts_with('/')) path.remove_prefix(1);
  while (true) {
    const auto slash = path.find('/');
    out.emplace_back(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  if (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The account part after the first segment: "u/<digits>" is taken off `rest`.
std::optional<std::string> take_account(std::vector<std::string>& rest) {
  if (rest.size() >= 2 && rest[0] == "u" && !rest[1].empty() && all_digits(rest[1])) {
    std::string account = rest[1];
    rest.erase(rest.begin(), rest.begin() + 2);
    return account;
  }
  return std::nullopt;
}

// "d/<id>" or "d/<id>/<action>".
std::optional<std::string> id_route(const std::vector<std::string>& rest, std::initializer_list<std::string_view> actions) {
  if (rest.size() != 2 && rest.size() != 3) return std::nullopt;
  if (rest[0] != "d" || !is_valid_id(rest[1])) return std::nullopt;
  if (rest.size() == 3 && std::find(actions.begin(), actions.end(), rest[2]) == actions.end()) return std::nullopt;
  return rest[1];
}

// The first path segment tells the document types apart; route accepts the answer on the docs host
// alone.
std::optional<DriveKind> document_kind(std::string_view segment) {
  if (segment == "document") return DriveKind::Document;
  if (segment == "spreadsheets") return DriveKind::Spreadsheets;
  if (segment == "presentation") return DriveKind::Presentation;
  if (segment == "drawings") return DriveKind::Drawings;
  return std::nullopt;
}

// Matches the address against the known path shapes. The list of segments must not be empty,
// because the first one is read at once; parse_address checks that, and also that the host is a
// Drive host. A branch whose first segment matches decides alone: if the rest doesn't fit, the
// result is nothing and later shapes are not tried.
std::optional<DriveLink> route(const url::Url& address, const std::vector<std::string>& segments) {
  const bool drive = host_is(address, kDriveHost), docs = host_is(address, kDocsHost);
  const std::string& first = segments[0];
  // A copy without the first segment, so that take_account can cut the account off the front and
  // the checks after it see the same shape with or without one.
  std::vector<std::string> rest(segments.begin() + 1, segments.end());
  if (drive && first == "drive") {
    auto account = take_account(rest);
    if (rest.empty()) return std::nullopt;
    // Both "drive/folders/<id>" and "drive/mobile/folders/<id>" are accepted, with "u/<digits>"
    // before either. Removing "mobile" can leave the list empty, so the size is tested again on
    // the next line.
    if (rest[0] == "mobile") rest.erase(rest.begin());
    if (rest.size() < 2 || rest[0] != "folders" || !is_valid_id(rest[1])) return std::nullopt;
    return DriveLink{.id = rest[1], .account = std::move(account), .kind = DriveKind::Folder};
  }
  // These folder views carry the id in the query instead of the path, so there must be a single
  // valid id parameter.
  if (drive && segments.size() == 1 && (first == "embeddedfolderview" || first == "folderview")) {
    auto id = query_id(address);
    if (!id) return std::nullopt;
    return DriveLink{.id = std::move(*id), .kind = DriveKind::Folder};
  }
  // The kind counts on the docs host alone; the same path on the web host matches no later branch
  // and ends as nothing.
  if (const auto kind = document_kind(first); docs && kind) {
    auto account = take_account(rest);
    auto id = id_route(rest, {"edit", "view", "copy", "preview", "htmlview", "mobilebasic"});
    if (!id) return std::nullopt;
    return DriveLink{.id = std::move(*id), .account = std::move(account), .kind = *kind};
  }
  if ((drive || docs) && first == "file") {
    auto account = take_account(rest);
    auto id = id_route(rest, {"view", "edit", "preview"});
    if (!id) return std::nullopt;
    return DriveLink{.id = std::move(*id), .account = std::move(account), .kind = DriveKind::File};
  }
  // The host is not tested here because parse_address has already limited it to the three Drive
  // hosts.
  if (segments.size() == 1 && (first == "uc" || first == "open" || first == "download")) {
    // On the content host, a confirm key of whatever value means no link, so direct_address
    // doesn't rewrite an address that already downloads. file_ref reads the id of such an address
    // before it comes here.
    if (host_is(address, kContentHost)) {
      for (const auto& [k, v] : query_pairs(address))
        if (k == "confirm") return std::nullopt;  // already a direct download
    }
    auto id = query_id(address);
    if (!id) return std::nullopt;
    return DriveLink{.id = std::move(*id), .kind = DriveKind::File};
  }
  return std::nullopt;
}

// Puts pairs in a common order, so that two queries compare equal when they differ just in the
// order of their parameters.
Pairs sorted(Pairs pairs) {
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

// Cuts the serialized address at its first '?'. If the shortened text doesn't parse, the address
// comes back whole.
url::Url strip_query_and_fragment(const url::Url& address) {
  std::string text = address.without_fragment().href();
  if (const auto q = text.find('?'); q != std::string::npos) text.resize(q);
  auto parsed = url::Url::parse(text);
  return parsed ? *parsed : address;
}

// Stage 1: the form with id "download-form" and its hidden inputs.
std::optional<url::Url> read_form(const url::Url& page_address, std::string_view page) {
  auto forms = html::tag_scanner(page, "form");
  std::optional<html::Tag> form;
  while (auto tag = forms.next()) {
    const auto id = html::tag_attribute(tag->text, "id");
    if (id && html::decode_entities(*id) == "download-form") {
      form = tag;
      break;
    }
  }
  if (!form) return std::nullopt;
  // The scanner returns attribute text raw, so entities must be decoded before the action is
  // parsed; otherwise "&amp;" would end up in the query. A missing action counts as an empty one.
  const std::string action = html::decode_entities(html::tag_attribute(form->text, "action").value_or(""));
  auto target = url::Url::parse(unicode::trim(action), page_address);
  // A form that leads off the Drive hosts is ignored, and the later stages get their turn.
  if (!target || !is_drive_address(*target)) return std::nullopt;
  url::Url base = target->without_fragment();

  const std::size_t body_start = form->offset + form->text.size();
  // The lowercase copy serves just to find the end of the form in whatever case it is written. The
  // position is then used on the original page, which works because ASCII lowering keeps the
  // length. Without a closing tag, the body runs to the end of the page.
  const std::string lower = ascii::lower(page.substr(body_start));
  const auto end = lower.find("</form");
  const std::string_view body = page.substr(body_start, end == std::string::npos ? std::string_view::npos : end);

  // Starts with the parameters already in the action, and the hidden inputs are then merged into
  // them by name.
  Pairs pairs = query_pairs(base);
  auto inputs = html::tag_scanner(body, "input");
  while (auto input = inputs.next()) {
    const auto type = html::tag_attribute(input->text, "type");
    const auto raw_name = html::tag_attribute(input->text, "name");
    if (!raw_name || !type || !ascii::iequals(*type, "hidden")) continue;
    const std::string name = html::decode_entities(*raw_name);
    if (name.empty()) continue;
    std::string value = html::decode_entities(html::tag_attribute(input->text, "value").value_or(""));
    // An input replaces the first pair of the same name in place and removes later ones, so each
    // input's name ends up once. With the action query "id=A&x=1&id=B" and an input id=C, the
    // result is "id=C&x=1". If inputs share a name, the last value wins.
    auto first = std::find_if(pairs.begin(), pairs.end(), [&](const Pair& p) { return p.first == name; });
    if (first == pairs.end()) {
      pairs.emplace_back(name, std::move(value));
      continue;
    }
    first->second = std::move(value);
    pairs.erase(std::remove_if(std::next(first), pairs.end(), [&](const Pair& p) { return p.first == name; }),
                pairs.end());
  }
  // The query was taken into the pairs above, so it must be cut off here or its parameters would
  // appear twice.
  const url::Url bare = strip_query_and_fragment(base);
  std::string text = bare.href();
  for (std::size_t i = 0; i < pairs.size(); ++i)
    text += (i == 0 ? "?" : "&") + form::encode_text(pairs[i].first) + '=' + form::encode_text(pairs[i].second);
  auto result = url::Url::parse(text);
  if (!result) return std::nullopt;
  // A form on another path is progress. On the page's own path, the parameters must differ too:
  // with the same set in another order, the request would be the one that brought this page, so
  // the form counts as not found.
  if (bare.href() != strip_query_and_fragment(page_address).href()) return *result;
  if (sorted(query_pairs(*result)) == sorted(query_pairs(page_address))) return std::nullopt;
  return *result;
}

// Stage 2: a link to /uc?export=download that carries confirm=.
std::optional<url::Url> read_link(const url::Url& page_address, std::string_view page) {
  constexpr std::string_view kNeedle = "href=\"/uc?export=download";
  std::size_t from = 0;
  while (true) {
    const auto at = page.find(kNeedle, from);
    if (at == std::string_view::npos) return std::nullopt;
    // The needle begins with the six characters of href=", so the value starts at its "/uc" and
    // runs to the closing quote.
    const std::size_t start = at + 6;  // after href="
    const auto close = page.find('"', start);
    if (close == std::string_view::npos) return std::nullopt;
    const std::string value = html::decode_entities(page.substr(start, close - start));
    if (value.find("confirm=") != std::string::npos) {
      // The link has no host of its own. It is resolved against the docs host, with the scheme and
      // port of the page, whichever Drive host served the page.
      const auto base = rebuild_address(page_address, kDocsHost, "/", {});
      if (!base) return std::nullopt;
      auto target = url::Url::parse(value, *base);
      if (!target) return std::nullopt;
      return *target;
    }
    // A download link without confirm= is passed over, and the search goes on behind it.
    from = at + kNeedle.size();
  }
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Stage 3: the address the page's script data names, JSON-escaped.
std::optional<url::Url> read_embedded(std::string_view page) {
  constexpr std::string_view kNeedle = "\"downloadUrl\":\"";
  const auto at = page.find(kNeedle);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t start = at + kNeedle.size();
  const auto close = page.find('"', start);
  if (close == std::string_view::npos) return std::nullopt;
  std::string value(page.substr(start, close - start));
  replace_all(value, "\\u003d", "=");
  replace_all(value, "\\u003D", "=");
  replace_all(value, "\\u0026", "&");
  replace_all(value, "\\/", "/");
  if (!value.starts_with("https:")) return std::nullopt;
  auto target = url::Url::parse(value);
  if (!target) return std::nullopt;
  const std::string host = ascii::lower(target->host());
  // The leading dot limits the match to subdomains: "a.googleusercontent.com" passes, while
  // "xgoogleusercontent.com" and the bare domain do not.
  const std::string suffix = "." + std::string(kContentDomain);
  if (!host.ends_with(suffix) && !is_drive_address(*target)) return std::nullopt;
  return *target;
}

// Stage 4: the service's own words on the page.
std::optional<std::string> read_message(std::string_view page) {
  // The subcaption is preferred, and the caption is read just when no subcaption text is found.
  auto text = html::element_text_by_class(page, "uc-error-subcaption");
  if (!text) text = html::element_text_by_class(page, "uc-error-caption");
  if (!text) return std::nullopt;
  // Cutting happens on code points, so a multi-byte character can't be split. A message of 300
  // stays whole; one of 301 becomes its first 300 and an ellipsis.
  const std::u32string chars = unicode::decode_lossy(*text);
  if (chars.size() <= kMaxMessageChars) return text;
  return unicode::encode(std::u32string_view(chars).substr(0, kMaxMessageChars)) + "\u2026";
}

}  // namespace

bool is_drive_address(const url::Url& address) {
  const auto scheme = address.scheme();
  if (scheme != "http" && scheme != "https") return false;
  return host_is(address, kDriveHost) || host_is(address, kDocsHost) || host_is(address, kContentHost);
}

bool both_drive_same_port(const url::Url& a, const url::Url& b) {
  return is_drive_address(a) && is_drive_address(b) && download::effective_port(a) == download::effective_port(b);
}

std::optional<DriveLink> parse_address(const url::Url& address) {
  if (!is_drive_address(address)) return std::nullopt;
  const auto segments = path_segments(address);
  if (segments.empty()) return std::nullopt;
  auto link = route(address, segments);
  if (!link) return std::nullopt;
  link->resource_key = query_value(address, "resourcekey");
  // A non-empty authuser overrides the account in the path: "/file/u/1/d/<id>/view?authuser=2"
  // gives account 2. Unlike the path form, its value is not limited to digits.
  if (auto account = query_value(address, "authuser")) link->account = std::move(account);
  return link;
}

std::optional<DriveFileRef> file_ref(const url::Url& address) {
  // Must come before parse_address, which gives nothing for a content address with confirm.
  // Without a single valid id here, the general route is still tried.
  if (host_is(address, kContentHost) && (address.path() == "/uc" || address.path() == "/download")) {
    if (auto id = query_id(address)) return DriveFileRef{std::move(*id), query_value(address, "resourcekey")};
  }
  auto link = parse_address(address);
  if (!link || link->kind != DriveKind::File) return std::nullopt;
  return DriveFileRef{std::move(link->id), std::move(link->resource_key)};
}

bool is_file_link(const url::Url& address) {
  if (file_ref(address)) return true;
  // file_ref answers for plain files alone, so documents, spreadsheets, presentations and drawings
  // are recognised through their kind here.
  const auto link = parse_address(address);
  return link && link->kind != DriveKind::Folder;
}

std::optional<url::Url> open_link_for(const url::Url& address) {
  auto ref = file_ref(address);
  if (!ref) return std::nullopt;
  // The resource key goes along when there is one; the account does not.
  Pairs pairs{{"id", ref->id}};
  if (ref->resource_key) pairs.emplace_back("resourcekey", *ref->resource_key);
  return rebuild_address(address, kDriveHost, "/open", pairs);
}

std::optional<url::Url> direct_address(const url::Url& address) {
  const auto link = parse_address(address);
  if (!link) return std::nullopt;
  Pairs pairs;
  std::string path;
  std::string_view host = kDocsHost;
  // Shared by the three kinds that name their format in the query: a document becomes
  // "/document/d/<id>/export?format=docx". It changes path and pairs of the enclosing function and
  // leaves the host at the docs host.
  auto export_of = [&](std::string_view kind, std::string_view format) {
    path = "/" + std::string(kind) + "/d/" + link->id + "/export";
    pairs.emplace_back("format", format);
    if (link->resource_key) pairs.emplace_back("resourcekey", *link->resource_key);
  };
  switch (link->kind) {
    case DriveKind::File:
      host = kContentHost;
      path = "/download";
      pairs = {{"id", link->id}, {"export", "download"}, {"confirm", "t"}};
      if (link->resource_key) pairs.emplace_back("resourcekey", *link->resource_key);
      if (link->account) pairs.emplace_back("authuser", *link->account);
      break;
    case DriveKind::Document: export_of("document", "docx"); break;
    case DriveKind::Spreadsheets: export_of("spreadsheets", "xlsx"); break;
    case DriveKind::Presentation: export_of("presentation", "pptx"); break;
    case DriveKind::Drawings:
      // Drawings name the format in the path, so no format pair is added.
      path = "/drawings/d/" + link->id + "/export/png";
      if (link->resource_key) pairs.emplace_back("resourcekey", *link->resource_key);
      break;
    case DriveKind::Folder:
      return std::nullopt;
  }
  auto built = rebuild_address(address, host, path, pairs);
  if (!built || built->href() == address.href()) return std::nullopt;
  return built;
}

std::optional<download::Refusal> folder_refusal(const url::Url& address) {
  const auto link = parse_address(address);
  if (!link || link->kind != DriveKind::Folder) return std::nullopt;
  return download::Refusal{download::Refusal::Folder{}};
}

std::optional<download::Refusal> classify_refusal(const url::Url& asked, const url::Url& answered, int status) {
  // Tested before the status, because ending on the sign-in host settles the matter whatever
  // status it answers with. The address asked for must be a Drive one, so a sign-in page reached
  // from elsewhere is not reported.
  if (is_drive_address(asked) && host_is(answered, kSignInHost)) return download::Refusal{download::Refusal::SignIn{}};
  if (is_drive_address(answered) && (status == 401 || status == 403))
    return download::Refusal{download::Refusal::NoAccess{}};
  return std::nullopt;
}

// The order matters: the three sources of an address come before the error caption, so a page that
// offers both a download and a message leads to the download. A reader that finds nothing usable
// just passes the page to the next one.
ConfirmOutcome read_confirm_page(const url::Url& page_address, std::string_view page_text) {
  if (auto target = read_form(page_address, page_text)) return std::move(*target);
  if (auto target = read_link(page_address, page_text)) return std::move(*target);
  if (auto target = read_embedded(page_text)) return std::move(*target);
  if (auto message = read_message(page_text)) return download::Refusal{download::Refusal::Drive{std::move(*message)}};
  return std::monostate{};
}

ConfirmOutcome follow_confirm_page(const url::Url& page_address, std::string_view page_bytes) {
  // Checked before decoding, so pages from other hosts cost nothing and their markup can't supply
  // an address or a message.
  if (!is_drive_address(page_address)) return std::monostate{};
  return read_confirm_page(page_address, unicode::lossy(page_bytes));
}

}  // namespace gdrive
