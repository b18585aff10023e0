/*
 * Turns a download failure into a JSON object and back. Writing stores the kind's name, then the
 * values that kind carries; reading looks up the name's position and calls the maker at that
 * position, which rebuilds the failure from the same keys. The position in the variant ties both
 * sides together, so kKindNames, kMakers and the variant must keep one order. A missing single
 * value falls back to a default, while an unknown name or an enumeration number out of range makes
 * the whole failure read as none.
 */
#include "store/failure_json.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/files/hash.h"
#include "settings/settings_json.h"
#include "store/internal/stored_text.h"
#include "store/internal/value_builders.h"

namespace store {
namespace {

using detail::ObjectBuilder;
using detail::text_value;
using E = download::DownloadError;

// The kinds' names in the variant's order.
constexpr std::array<std::string_view, std::variant_size_v<E::Variant>> kKindNames = {
    "http", "status", "bot_check", "throttled", "bad_range", "short_body", "file_changed", "no_ranges", "bad_state",
    "io", "no_space", "disk_full", "too_big_for_drive", "cancelled", "adapter", "in_use", "destination_unavailable",
    "drive_gone", "path_too_long", "got_web_page", "ranges_unavailable", "link_expired", "slow_connection",
    "checksum_mismatch", "ftp_reply", "net", "refused", "no_certificates"};

// Indexed by the position in AdapterError's variant when writing and matched by the switch in
// adapter() when reading, so a moved or added alternative means changing the variant, this list
// and the switch together.
constexpr std::array<std::string_view, 4> kAdapterNames = {"down", "family", "unbound", "not_supported"};
constexpr std::array<std::string_view, 5> kRefusalNames = {"service", "drive", "sign_in", "no_access", "folder"};

// Takes enumerations as well as integers, hence the explicit cast. A negative value wraps, -1 to
// 18446744073709551615, which is why the io code is clamped before it comes here.
template <class T>
json::Value number(T n) {
  return detail::number_value(static_cast<std::uint64_t>(n));
}

// ---- writing ----

void add_adapter(ObjectBuilder& b, const net::AdapterError& a) {
  b.add("adapter", text_value(kAdapterNames[a.value.index()]));
  std::visit(
      [&b](const auto& e) {
        using T = std::decay_t<decltype(e)>;
        b.add("label", text_value(e.label));
        if constexpr (std::is_same_v<T, net::AdapterError::Family>) b.add("ip", text_value(e.ip));
        if constexpr (std::is_same_v<T, net::AdapterError::NotSupported>) b.add("what", text_value(e.what));
      },
      a.value);
}

// Only a service or drive refusal has values to add; for sign_in, no_access and folder the name is
// the whole record.
void add_refusal(ObjectBuilder& b, const download::Refusal& r) {
  using R = download::Refusal;
  b.add("refusal", text_value(kRefusalNames[r.value.index()]));
  if (const auto* service = std::get_if<R::Service>(&r.value)) {
    b.add("service", text_value(service->service))
        .add("fault", number(service->fault.kind))
        .add("wait_seconds", number(service->fault.wait_seconds))
        .add("text", text_value(service->fault.text));
  } else if (const auto* drive = std::get_if<R::Drive>(&r.value)) {
    b.add("message", text_value(drive->message));
  }
}

// The generic lambda is compiled once per alternative, and if constexpr keeps just the branch
// whose members exist there. A kind without a branch, such as Cancelled, adds nothing, and plain()
// reads it back from its name alone.
void add_values(ObjectBuilder& b, const E& error) {
  std::visit(
      [&b](const auto& e) {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, E::Http>) {
          // A null error writes no "stage", and http() takes the missing key as the sign to
          // rebuild a null error. Io below does the same with "message".
          if (!e.error) return;
          std::vector<json::Value> causes;
          for (const std::string& c : e.error->causes) causes.push_back(text_value(c));
          b.add("stage", number(e.error->stage))
              .add("timeout", detail::bool_value(e.error->timeout))
              .add("text", text_value(e.error->text))
              .add("causes", detail::array_value(std::move(causes)));
          // The proxy that could not be reached or refused the request: read back, the text
          // names it as it did.
          if (!e.error->proxy.empty()) b.add("proxy", text_value(e.error->proxy));
          if (e.error->proxy_status != 0) b.add("proxy_status", number(e.error->proxy_status));
        } else if constexpr (std::is_same_v<T, E::Status>) {
          b.add("status", number(e.status));
          if (!e.login.empty()) b.add("login", text_value(e.login));
        } else if constexpr (std::is_same_v<T, E::Throttled>) {
          b.add("status", number(e.status));
          // Written even for a wait of 0 ms, since the reader tells a zero wait from no wait by
          // the key's presence.
          if (e.wait) b.add("wait_ms", number(e.wait->count()));
        } else if constexpr (std::is_same_v<T, E::BadRange> || std::is_same_v<T, E::BadState>) {
          b.add("text", text_value(e.text));
        } else if constexpr (std::is_same_v<T, E::Io>) {
          if (!e.error) return;
          // A negative code is stored as 0, so -5 does not become 18446744073709551611. An empty
          // message is replaced by the code's own text, so the record has words even when the
          // error had none.
          b.add("code", number(std::max(0, e.error->code.value())))
              .add("message", text_value(e.error->message.empty() ? e.error->code.message() : e.error->message));
        } else if constexpr (std::is_same_v<T, E::NoSpace>) {
          b.add("needed", number(e.needed)).add("free", number(e.free));
        } else if constexpr (std::is_same_v<T, E::DiskFull>) {
          if (!e.folder.empty()) b.add("path", detail::path_value(e.folder));
        } else if constexpr (std::is_same_v<T, E::TooBigForDrive>) {
          b.add("size", number(e.size)).add("file_system", text_value(e.file_system));
        } else if constexpr (std::is_same_v<T, E::Adapter>) {
          add_adapter(b, e.error);
        } else if constexpr (std::is_same_v<T, E::InUse> || std::is_same_v<T, E::DestinationUnavailable> ||
                             std::is_same_v<T, E::PathTooLong>) {
          b.add("path", detail::path_value(e.path));
        } else if constexpr (std::is_same_v<T, E::ChecksumMismatch>) {
          b.add("algorithm", text_value(e.algorithm));
        } else if constexpr (std::is_same_v<T, E::FtpReply>) {
          b.add("code", number(e.code)).add("text", text_value(e.text));
        } else if constexpr (std::is_same_v<T, E::Net>) {
          b.add("net", number(e.kind)).add("cause", text_value(e.cause));
        } else if constexpr (std::is_same_v<T, E::Refused>) {
          add_refusal(b, e.refusal);
        }
      },
      error.variant());
}

// ---- reading: a missing or mistyped value reads as its default ----

struct Fields {
  // Borrowed: the JSON value must outlive this reader, which read_failure keeps for one call.
  const json::Value& object;

  // Missing and non-string values both end as empty text, so a maker that must tell missing from
  // empty asks object.find itself.
  [[nodiscard]] std::string text(std::string_view key) const {
    const json::Value* v = object.find(key);
    const std::string* s = v ? v->as_string() : nullptr;
    return s ? *s : std::string();
  }
  template <class T>
  [[nodiscard]] T number(std::string_view key) const {
    const json::Value* v = object.find(key);
    const auto n = v ? v->as_u64() : std::nullopt;
    return n ? static_cast<T>(*n) : T{};
  }
  [[nodiscard]] bool flag(std::string_view key) const {
    const json::Value* v = object.find(key);
    return v && v->as_bool().value_or(false);
  }
  [[nodiscard]] std::filesystem::path path(std::string_view key) const {
    return detail::path_from_text(text(key)).value_or(std::filesystem::path());
  }
  // Gives the position of the stored name in the table. A missing key reads as empty text, which
  // equals no name in the tables here, so it ends as none too.
  template <std::size_t N>
  [[nodiscard]] std::optional<std::size_t> name(std::string_view key, const std::array<std::string_view, N>& names) const {
    const std::string found = text(key);
    for (std::size_t i = 0; i < N; ++i)
      if (names[i] == found) return i;
    return std::nullopt;
  }
  // An enumeration stored by its number; none beyond `last`.
  template <class T>
  [[nodiscard]] std::optional<T> choice(std::string_view key, T last) const {
    // Compared at full width before the cast, so a large number can't be cut down to a valid
    // enumerator. A missing key reads as 0 and passes as the enumerator numbered 0.
    const auto n = number<std::uint64_t>(key);
    if (n > static_cast<std::uint64_t>(last)) return std::nullopt;
    return static_cast<T>(n);
  }
};

// Each kind made from its stored values; none where a value is out of its range.
using Maker = std::optional<E> (*)(const Fields&);

template <class T>
std::optional<E> plain(const Fields&) {
  return E(T{});
}

std::optional<E> http(const Fields& f) {
  if (!f.object.find("stage")) return E(E::Http{});
  // RedirectRefused is the highest stage accepted. A stage numbered after it has to be named here
  // instead, or failures stored with it would read as none.
  const auto stage = f.choice("stage", download::ClientError::Stage::RedirectRefused);
  if (!stage) return std::nullopt;
  download::ClientError c{.stage = *stage, .timeout = f.flag("timeout"), .text = f.text("text"), .causes = {}};
  c.proxy = f.text("proxy");
  c.proxy_status = f.number<std::uint16_t>("proxy_status");
  if (const json::Value* causes = f.object.find("causes"))
    for (const json::Value& cause : causes->items())
      if (const std::string* s = cause.as_string()) c.causes.push_back(*s);
  return E(E::Http{std::make_shared<const download::ClientError>(std::move(c))});
}

std::optional<E> adapter(const Fields& f) {
  using A = net::AdapterError;
  const auto which = f.name("adapter", kAdapterNames);
  if (!which) return std::nullopt;
  const std::string label = f.text("label");
  switch (*which) {
    case 0: return E(E::Adapter{A{A::Down{label}}});
    case 1: return E(E::Adapter{A{A::Family{label, f.text("ip")}}});
    case 2: return E(E::Adapter{A{A::Unbound{label}}});
    default: return E(E::Adapter{A{A::NotSupported{label, f.text("what")}}});
  }
}

std::optional<E> refused(const Fields& f) {
  using R = download::Refusal;
  const auto which = f.name("refusal", kRefusalNames);
  if (!which) return std::nullopt;
  switch (*which) {
    case 0: {
      // The fault's kind is the one value that can spoil a service refusal: above Other it gives
      // none, while missing texts and a missing wait read as empty and 0.
      const auto fault = f.choice("fault", download::DebridErrorKind::Other);
      if (!fault) return std::nullopt;
      return E(E::Refused{R{R::Service{
          f.text("service"), download::DebridFault{*fault, f.number<std::uint64_t>("wait_seconds"), f.text("text")}}}});
    }
    case 1: return E(E::Refused{R{R::Drive{f.text("message")}}});
    case 2: return E(E::Refused{R{R::SignIn{}}});
    case 3: return E(E::Refused{R{R::NoAccess{}}});
    default: return E(E::Refused{R{R::Folder{}}});
  }
}

// The algorithm's name is one of the program's own (the kind keeps a view of it).
std::optional<E> checksum(const Fields& f) {
  // This string is gone on return, so the failure is built from display_name(a) and not from the
  // equal text in it. A name outside kHashAlgos gives none.
  const std::string name = f.text("algorithm");
  for (const verify::HashAlgo a : verify::kHashAlgos)
    if (verify::display_name(a) == name) return E(E::ChecksumMismatch{verify::display_name(a)});
  return std::nullopt;
}

// Entry n makes the kind named kKindNames[n]. One entry too many fails to compile, but one too few
// compiles and leaves a null pointer at the end, which read_failure would call.
constexpr std::array<Maker, std::variant_size_v<E::Variant>> kMakers = {
    http,
    [](const Fields& f) -> std::optional<E> { return E(E::Status{f.number<std::uint16_t>("status"), f.text("login")}); },
    plain<E::BotCheck>,
    [](const Fields& f) -> std::optional<E> {
      E::Throttled t{f.number<std::uint16_t>("status"), std::nullopt};
      if (f.object.find("wait_ms")) t.wait = std::chrono::milliseconds(f.number<std::int64_t>("wait_ms"));
      return E(t);
    },
    [](const Fields& f) -> std::optional<E> { return E(E::BadRange{f.text("text")}); },
    plain<E::ShortBody>,
    plain<E::FileChanged>,
    plain<E::NoRanges>,
    [](const Fields& f) -> std::optional<E> { return E(E::BadState{f.text("text")}); },
    [](const Fields& f) -> std::optional<E> {
      if (!f.object.find("message")) return E(E::Io{});
      return E(E::Io{std::make_shared<const IoError>(
          IoError{std::error_code(f.number<int>("code"), std::system_category()), f.text("message")})});
    },
    [](const Fields& f) -> std::optional<E> {
      return E(E::NoSpace{f.number<std::uint64_t>("needed"), f.number<std::uint64_t>("free")});
    },
    [](const Fields& f) -> std::optional<E> { return E(E::DiskFull{f.path("path")}); },
    [](const Fields& f) -> std::optional<E> {
      return E(E::TooBigForDrive{f.number<std::uint64_t>("size"), f.text("file_system")});
    },
    plain<E::Cancelled>,
    adapter,
    [](const Fields& f) -> std::optional<E> { return E(E::InUse{f.path("path")}); },
    [](const Fields& f) -> std::optional<E> { return E(E::DestinationUnavailable{f.path("path")}); },
    plain<E::DriveGone>,
    [](const Fields& f) -> std::optional<E> { return E(E::PathTooLong{f.path("path")}); },
    plain<E::GotWebPage>,
    plain<E::RangesUnavailable>,
    plain<E::LinkExpired>,
    plain<E::SlowConnection>,
    checksum,
    [](const Fields& f) -> std::optional<E> { return E(E::FtpReply{f.number<std::uint32_t>("code"), f.text("text")}); },
    [](const Fields& f) -> std::optional<E> {
      const auto kind = f.choice("net", download::NetKind::Tls);
      if (!kind) return std::nullopt;
      return E(E::Net{*kind, f.text("cause")});
    },
    refused,
    plain<E::NoCertificates>,
};

}  // namespace

// Compares the written forms, because Http and Io hold their details behind pointers: errors in
// separate objects are equal when their contents are stored alike. What storing drops does not
// count, such as io codes -1 and -2 with the same message. Both texts are built on each call.
bool StoredFailure::operator==(const StoredFailure& other) const {
  std::string mine, theirs;
  settings::append_pretty_text(mine, failure_value(*this), 0);
  settings::append_pretty_text(theirs, failure_value(other), 0);
  return mine == theirs;
}

// The kind goes in first and its values follow in a fixed order; the text comparison in operator==
// relies on that order.
json::Value failure_value(const StoredFailure& failure) {
  ObjectBuilder b;
  b.add("kind", text_value(kKindNames[failure.error.variant().index()]));
  add_values(b, failure.error);
  return b.build();
}

// For example, {"kind": "throttled", "status": 429, "wait_ms": 5000} finds "throttled" at position
// 3, and kMakers[3] returns a Throttled with status 429 and a wait of 5000 ms. Without "wait_ms"
// the same record gives no wait.
std::optional<StoredFailure> read_failure(const json::Value& v) {
  if (v.kind() != json::Value::Kind::Object) return std::nullopt;
  const Fields fields{v};
  const auto kind = fields.name("kind", kKindNames);
  if (!kind) return std::nullopt;
  std::optional<E> made = kMakers[*kind](fields);
  if (!made) return std::nullopt;
  return StoredFailure{std::move(*made)};
}

}  // namespace store
