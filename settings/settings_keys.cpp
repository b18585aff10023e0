/*
 * Ties each key text of the settings object to a function that reads its value into the record and
 * one that writes it back, and looks entries up by key or by position. The place of an entry in
 * the table is its position, so the object form, the array form and the lookups share one order.
 * Plain members go through a generic pair of functions built on a codec. The three fields that
 * hold secrets have their own pairs, which seal on the way out but store what they read unchanged,
 * leaving the opening to a later pass over the whole record.
 */
#include "settings/internal/key_table.h"

#include "settings/internal/record_codecs.h"
#include "settings/secrets.h"
#include "settings/settings_json.h"

namespace settings {
namespace detail {
namespace {

// The member pointer and the codec are template arguments, so the two lambdas capture nothing and
// each use of the template yields its own pair of functions. C must offer a static read that
// returns a Read of a type assignable to the member, and a static write that takes the member and
// the write mode.
template <auto Member, class C>
constexpr Field field(std::string_view key) {
  return Field{
      key,
      [](const json::Value& v, Settings& s) -> Read<void> {
        // The value is read into a temporary first, so a failure leaves the record's member as it
        // was and passes the error on with its position.
        auto r = C::read(v);
        if (!r) return std::unexpected(std::move(r.error()));
        s.*Member = std::move(*r);
        return {};
      },
      [](const Settings& s, const WriteMode& m) { return C::write(s.*Member, m); },
  };
}

// Chooses the text to write for one secret. With seal_secrets clear it is the text in memory;
// otherwise it is the sealed form made under `key`, and if sealing fails, a readable form or an
// empty text, as readable_on_failure says.
std::string stored_secret(const std::string& secret, std::string_view key, const WriteMode& m) {
  if (!m.seal_secrets) return secret;
  if (auto sealed = secrets::seal_secret_text(secret, key)) return std::move(*sealed);
  // Only a failed seal gets here. A caller that writes to a file must leave readable_on_failure
  // clear, or the secret would reach the file in a readable form.
  return m.readable_on_failure ? secrets::readable_form(secret) : std::string();
}

// Secret fields are read in their stored form; the reader opens them once the record is complete.
constexpr Field proxy_pass_field() {
  return Field{
      "proxy_pass",
      [](const json::Value& v, Settings& s) -> Read<void> {
        auto r = Text::read(v);
        if (!r) return std::unexpected(std::move(r.error()));
        // This is still the stored form. Code that runs between this read and open_secrets in
        // read_from_value must not use it as the real password.
        s.proxy_pass = std::move(*r);
        return {};
      },
      [](const Settings& s, const WriteMode& m) {
        return string_value(stored_secret(s.proxy_pass, secrets::kProxyKey, m));
      },
  };
}

constexpr Field site_logins_field() {
  return Field{
      "site_logins",
      [](const json::Value& v, Settings& s) -> Read<void> {
        auto r = List<SiteLoginCodec>::read(v);
        if (!r) return std::unexpected(std::move(r.error()));
        s.site_logins = std::move(*r);
        return {};
      },
      [](const Settings& s, const WriteMode& m) {
        // Without sealing the list is written straight from the record, which spares both the
        // entry keys and the copy.
        if (!m.seal_secrets) return List<SiteLoginCodec>::write(s.site_logins, m);
        // The keys are taken from the record while its secrets are still unsealed, and are matched
        // to the logins by index: keys.logins[i] belongs to s.site_logins[i]. The list must
        // therefore not be reordered or filtered before the loop below.
        const secrets::EntryKeys keys = secrets::entry_keys(s);
        // Sealing works on a copy because the record in memory has to keep its opened passwords
        // after a save.
        std::vector<SiteLogin> sealed = s.site_logins;
        for (std::size_t i = 0; i < sealed.size(); ++i) {
          sealed[i].password = stored_secret(sealed[i].password, keys.logins[i], m);
        }
        // SiteLoginCodec writes the password as it finds it, so the sealing above must be finished
        // by now.
        return List<SiteLoginCodec>::write(sealed, m);
      },
  };
}

constexpr Field debrid_accounts_field() {
  return Field{
      "debrid_accounts",
      [](const json::Value& v, Settings& s) -> Read<void> {
        auto r = List<DebridAccountCodec>::read(v);
        if (!r) return std::unexpected(std::move(r.error()));
        s.debrid_accounts = std::move(*r);
        return {};
      },
      [](const Settings& s, const WriteMode& m) {
        if (!m.seal_secrets) return List<DebridAccountCodec>::write(s.debrid_accounts, m);
        // Same scheme as for the site logins, with keys.accounts matched to the accounts by index
        // and only the `secret` member replaced. The other members of an account are written as
        // they are.
        const secrets::EntryKeys keys = secrets::entry_keys(s);
        std::vector<DebridAccount> sealed = s.debrid_accounts;
        for (std::size_t i = 0; i < sealed.size(); ++i) {
          sealed[i].secret = stored_secret(sealed[i].secret, keys.accounts[i], m);
        }
        return List<DebridAccountCodec>::write(sealed, m);
      },
  };
}

using S = Settings;
using U8 = Int<std::uint8_t>;
using U16 = Int<std::uint16_t>;
using U32 = Int<std::uint32_t>;
using U64 = Int<std::uint64_t>;
using I64 = Int<std::int64_t>;

// The order here is part of the format: the array form assigns item i to entry i, so
// ["speed_limit_on" value, "speed_limit_kb" value] fills just the first two entries. Inserting or
// moving an entry shifts the meaning of later items in such arrays, while the object form goes by
// key and is not affected. A new entry also needs kKeyCount raised, since more entries than that
// do not compile. Key texts must be unique, because a lookup stops at the first match and a second
// entry would never be found.
const std::array<Field, kKeyCount> kFields = {{
    field<&S::speed_limit_on, Bool>("speed_limit_on"),
    field<&S::speed_limit_kb, U64>("speed_limit_kb"),
    field<&S::limiter_on_startup, Bool>("limiter_on_startup"),
    field<&S::global_limit_on, Bool>("global_limit_on"),
    field<&S::global_limit_kb, U64>("global_limit_kb"),
    field<&S::global_only_active, Bool>("global_only_active"),
    field<&S::max_connections, U32>("max_connections"),
    field<&S::many_connections, Bool>("many_connections"),
    field<&S::show_complete, Bool>("show_complete"),
    field<&S::double_click_open, Bool>("double_click_open"),
    field<&S::confirm_delete, Bool>("confirm_delete"),
    field<&S::delete_files_too, Bool>("delete_files_too"),
    field<&S::categories_width, U32>("categories_width"),
    field<&S::window, Opt<WindowPlacementCodec>>("window"),
    field<&S::window_maximized, Bool>("window_maximized"),
    field<&S::show_categories, Bool>("show_categories"),
    field<&S::branches, Fixed<Bool, 4>>("branches"),
    field<&S::view, Opt<ViewCodec>>("view"),
    field<&S::dark_mode_support, Bool>("dark_mode_support"),
    field<&S::always_dark, Bool>("always_dark"),
    field<&S::theme, Text>("theme"),
    field<&S::renderer, Opt<ApiCodec>>("renderer"),
    field<&S::interface_size, U16>("interface_size"),
    field<&S::limits_on, Bool>("limits_on"),
    field<&S::limits_mb, U32>("limits_mb"),
    field<&S::limits_hours, U32>("limits_hours"),
    field<&S::limits_warn, Bool>("limits_warn"),
    field<&S::launch_on_startup, Bool>("launch_on_startup"),
    field<&S::language, Opt<Text>>("language"),
    field<&S::language_asked, Bool>("language_asked"),
    field<&S::helpers_asked, Bool>("helpers_asked"),
    field<&S::extension_never_ask, Bool>("extension_never_ask"),
    field<&S::clipboard_autostart, Bool>("clipboard_autostart"),
    field<&S::minimize_to_tray, Bool>("minimize_to_tray"),
    field<&S::close_to_tray, Bool>("close_to_tray"),
    field<&S::mv2_extensions, Bool>("mv2_extensions"),
    field<&S::advanced_integration, Bool>("advanced_integration"),
    field<&S::browsers, List<BrowserEntryCodec>>("browsers"),
    field<&S::auto_types, Text>("auto_types"),
    field<&S::excluded_sites, Text>("excluded_sites"),
    field<&S::excluded_addresses, List<Text>>("excluded_addresses"),
    field<&S::video_panel, Bool>("video_panel"),
    field<&S::video_panel_sites, Text>("video_panel_sites"),
    field<&S::capture_opened, Bool>("capture_opened"),
    field<&S::capture_min_kb, U64>("capture_min_kb"),
    field<&S::regional, RegionalCodec>("regional"),
    field<&S::category_dirs, List<CategoryFolderCodec>>("category_dirs"),
    field<&S::change_folder_on_last, Bool>("change_folder_on_last"),
    field<&S::url_history, List<Text>>("url_history"),
    field<&S::folder_history, List<Text>>("folder_history"),
    field<&S::set_creation_date, Bool>("set_creation_date"),
    field<&S::show_start_dialog, Bool>("show_start_dialog"),
    field<&S::only_add_to_queue, Bool>("only_add_to_queue"),
    field<&S::start_immediately, Bool>("start_immediately"),
    field<&S::queue_panel_later, Bool>("queue_panel_later"),
    field<&S::queue_panel_batch, Bool>("queue_panel_batch"),
    field<&S::ignore_mtime, Bool>("ignore_mtime"),
    field<&S::duplicate_action, U8>("duplicate_action"),
    field<&S::user_agent, Text>("user_agent"),
    field<&S::conn_exceptions, List<ConnectionExceptionCodec>>("conn_exceptions"),
    field<&S::proxy_from_browser, Bool>("proxy_from_browser"),
    field<&S::proxy_mode, U8>("proxy_mode"),
    field<&S::proxy_script, Text>("proxy_script"),
    field<&S::proxy_host, Text>("proxy_host"),
    field<&S::proxy_port, Text>("proxy_port"),
    field<&S::proxy_user, Text>("proxy_user"),
    proxy_pass_field(),
    field<&S::proxy_http, Bool>("proxy_http"),
    field<&S::proxy_https, Bool>("proxy_https"),
    field<&S::proxy_ftp, Bool>("proxy_ftp"),
    field<&S::dns_mode, U8>("dns_mode"),
    field<&S::dns_provider, Text>("dns_provider"),
    field<&S::dns_servers, Text>("dns_servers"),
    field<&S::dns_tls_name, Text>("dns_tls_name"),
    field<&S::dns_doh_url, Text>("dns_doh_url"),
    field<&S::dns_nextdns_id, Text>("dns_nextdns_id"),
    field<&S::dns_fallback, Bool>("dns_fallback"),
    field<&S::net_adapter, Text>("net_adapter"),
    field<&S::ftp_passive, Bool>("ftp_passive"),
    site_logins_field(),
    debrid_accounts_field(),
    field<&S::debrid_on, Bool>("debrid_on"),
    field<&S::debrid_torrents, Bool>("debrid_torrents"),
    field<&S::sounds, Fixed<SoundSlotCodec, 4>>("sounds"),
    field<&S::automation_api, Bool>("automation_api"),
    field<&S::remote_on, Bool>("remote_on"),
    field<&S::remote_port, U16>("remote_port"),
    field<&S::remote_listen, Text>("remote_listen"),
    field<&S::torrent_keep_sharing, Bool>("torrent_keep_sharing"),
    field<&S::torrent_associations, Bool>("torrent_associations"),
    field<&S::torrent_incoming, Bool>("torrent_incoming"),
    field<&S::torrent_upnp, Bool>("torrent_upnp"),
    field<&S::torrent_port, U16>("torrent_port"),
    field<&S::torrent_dht, Bool>("torrent_dht"),
    field<&S::torrent_lsd, Bool>("torrent_lsd"),
    field<&S::torrent_proxy, Bool>("torrent_proxy"),
    field<&S::torrent_blocklist, Text>("torrent_blocklist"),
    field<&S::torrent_stop_idle, Bool>("torrent_stop_idle"),
    field<&S::torrent_upload_on, Bool>("torrent_upload_on"),
    field<&S::torrent_upload_kb, U64>("torrent_upload_kb"),
    field<&S::torrent_stop_ratio_on, Bool>("torrent_stop_ratio_on"),
    field<&S::torrent_stop_ratio, U32>("torrent_stop_ratio"),
    field<&S::torrent_stop_minutes_on, Bool>("torrent_stop_minutes_on"),
    field<&S::torrent_stop_minutes, U32>("torrent_stop_minutes"),
    field<&S::update_check, Bool>("update_check"),
    field<&S::update_checked, I64>("update_checked"),
    field<&S::custom_categories, List<CustomCategoryCodec>>("custom_categories"),
    field<&S::builtin_categories, List<BuiltinEditCodec>>("builtin_categories"),
    field<&S::drop_target, Bool>("drop_target"),
    field<&S::drop_target_pos, Opt<DropTargetPositionCodec>>("drop_target_pos"),
    field<&S::video_subs, SubsCodec>("video_subs"),
    field<&S::video_cookies, Text>("video_cookies"),
    field<&S::video_cookies_profile, Text>("video_cookies_profile"),
    field<&S::extract_auto, Bool>("extract_auto"),
    field<&S::extract_delete, Bool>("extract_delete"),
    field<&S::extract_subfolder, U8>("extract_subfolder"),
    field<&S::grabber_check, Bool>("grabber_check"),
    field<&S::grabber_hide_pages, Bool>("grabber_hide_pages"),
}};

}  // namespace

// Gives the other settings sources access to the table, which itself is local to this one. The
// reference stays valid for the whole run.
const std::array<Field, kKeyCount>& fields() { return kFields; }

}  // namespace detail

std::optional<std::size_t> field_for_key(std::string_view key) {
  const auto& table = detail::fields();
  for (std::size_t i = 0; i < table.size(); ++i) {
    // Positions count from 1, so "speed_limit_kb" at index 1 gives 2. Callers that index the table
    // subtract 1 again, as read_object does.
    if (table[i].key == key) return i + 1;
  }
  return std::nullopt;
}

// at() guards the range: position 0 wraps around to the largest size_t and throws
// std::out_of_range, and so does a position past the end of the table.
std::string_view key_name(std::size_t position) { return detail::fields().at(position - 1).key; }

std::expected<Api, std::string> read_renderer_api(std::string_view name) {
  // The name is wrapped in a JSON string so that the codec's own name list decides, and both
  // routes accept the same names: "vulkan" has index 2 there and becomes the Api with value 2. The
  // position is left empty because there is no source text.
  auto r = detail::ApiCodec::read(json::Value::string(std::string(name), {}));
  // Only the message is kept, as the position in the error refers to the made-up value above.
  if (!r) return std::unexpected(r.error().message);
  return *r;
}

}  // namespace settings
