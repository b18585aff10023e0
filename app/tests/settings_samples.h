/*
 * Builds the shared record that the tests write, seal and read back. Its values lean on limits and
 * awkward texts, so that a field which is dropped, clamped, trimmed or swapped shows up as a
 * difference in one comparison. The secrets tests also count on its contents: four secrets that
 * are not empty, two logins with the same site and user, and one account without a secret.
 */
#pragma once
// A record in which every key holds a value other than its default.

#include "settings/settings.h"

namespace zdtest {

// Starts from the defaults and returns a fresh value per call, so a test may change its copy
// freely. A new key needs a line here, or the record no longer differs from the defaults in that
// place.
inline settings::Settings full_record() {
  using namespace settings;
  Settings s = default_settings();
  s.speed_limit_on = true;
  // The largest unsigned 64-bit value, which a detour through a double would round.
  s.speed_limit_kb = 18446744073709551615ull;
  s.limiter_on_startup = true;
  s.global_limit_on = true;
  s.global_limit_kb = 0;
  s.global_only_active = true;
  s.max_connections = 4294967295u;
  s.many_connections = true;
  s.show_complete = false;
  s.double_click_open = true;
  s.confirm_delete = false;
  s.delete_files_too = true;
  s.categories_width = 0;
  // The two ends of the signed 32-bit range. The lowest is written as a subtraction because
  // 2147483648 alone does not fit a 32-bit int.
  s.window = WindowPlacement{-2147483647 - 1, 15, 800, 2147483647};
  s.window_maximized = true;
  s.show_categories = false;
  s.branches = {false, true, true, true};
  // An unfinished view narrowed to a custom category, so that both nested levels have to survive
  // the trip.
  s.view = View{.kind = View::Kind::unfinished, .category = Category{CustomCategoryId{9}}, .queue = 0};
  s.dark_mode_support = false;
  s.always_dark = true;
  s.theme = "my \"theme\"\\\n\x01 ä 雪 / \u00e9";
  s.renderer = Api::direct3d;
  s.interface_size = 65535;
  s.limits_on = true;
  s.limits_mb = 0;
  s.limits_hours = 0;
  s.limits_warn = false;
  s.launch_on_startup = true;
  s.language = "pt-br";
  s.language_asked = true;
  s.helpers_asked = true;
  s.extension_never_ask = true;
  s.clipboard_autostart = false;
  s.minimize_to_tray = false;
  s.close_to_tray = true;
  s.mv2_extensions = false;
  s.advanced_integration = false;
  // Two names that differ only in case must stay separate entries, in this order.
  s.browsers = {{"Opera", false}, {"opera", true}};
  s.auto_types = "ZIP r0*";
  s.excluded_sites = "";
  // The empty last element must come back as an element and not be dropped.
  s.excluded_addresses = {"example.org/private/*", ""};
  s.video_panel = false;
  s.video_panel_sites = "*.example.org";
  s.capture_opened = false;
  s.capture_min_kb = 10000001;
  s.regional = Regional{.custom = true, .order = DateOrder::ymd, .clock24 = false, .week_start = 6};
  s.category_dirs = {{"Music", "Tunes"}, {"music", "/x"}};
  s.change_folder_on_last = false;
  s.url_history = {"https://a.example/1", "ftp://b.example/2"};
  s.folder_history = {"/home/u/Downloads"};
  s.set_creation_date = true;
  s.show_start_dialog = false;
  s.only_add_to_queue = true;
  s.start_immediately = false;
  s.queue_panel_later = false;
  s.queue_panel_batch = false;
  s.ignore_mtime = true;
  s.duplicate_action = 255;
  s.user_agent = "";
  s.conn_exceptions = {{"*.example.org", 0}, {"a.example", 500}};
  s.proxy_from_browser = false;
  s.proxy_mode = 3;
  s.proxy_script = "https://pac.example/proxy.pac";
  s.proxy_host = "socks5h://127.0.0.1";
  // The port is text, and its spaces are kept. The keychain label expected in the secrets tests
  // contains them too.
  s.proxy_port = " 3128 ";
  s.proxy_user = "me";
  s.proxy_pass = "pr0xy pass";
  s.proxy_http = true;
  s.proxy_https = true;
  s.proxy_ftp = true;
  s.dns_mode = 2;
  s.dns_provider = "custom";
  s.dns_servers = "1.2.3.4, [::1]:8853";
  s.dns_tls_name = " dns.example ";
  s.dns_doh_url = "https://dns.example/dns-query";
  s.dns_nextdns_id = "abc123";
  s.dns_fallback = true;
  s.net_adapter = "eth0";
  s.ftp_passive = false;
  // The same site and user twice, with different passwords, so that the entry keys need a numbered
  // suffix to stay apart.
  s.site_logins = {{"example.org/files", "alice", "s3cret"}, {"example.org/files", "alice", "other"}};
  // The first secret is itself JSON, so its quotes must be escaped when written. The second is
  // empty and gets neither a sealed text nor a keychain entry.
  s.debrid_accounts = {
      DebridAccount{.id = 7, .service = ServiceKind::all_debrid, .enabled = false, .user = "bob",
                    .state = "premium, 3 days left", .secret = R"({"kind":"token","token":"t0k"})"},
      DebridAccount{.id = 8, .service = ServiceKind::premiumize, .enabled = true, .user = "", .state = "", .secret = ""},
  };
  s.debrid_on = false;
  s.debrid_torrents = true;
  // The four combinations of on or off with a path or none.
  s.sounds = {SoundSlot{true, "/s/done.wav"}, SoundSlot{false, ""}, SoundSlot{true, ""}, SoundSlot{false, "x"}};
  s.automation_api = true;
  s.remote_on = true;
  s.remote_port = 80;
  s.remote_listen = "127.0.0.1";
  s.torrent_keep_sharing = true;
  s.torrent_associations = true;
  s.torrent_incoming = false;
  s.torrent_upnp = false;
  s.torrent_port = 65535;
  s.torrent_dht = false;
  s.torrent_lsd = false;
  s.torrent_proxy = true;
  s.torrent_blocklist = "  ";
  s.torrent_stop_idle = false;
  s.torrent_upload_on = true;
  s.torrent_upload_kb = 1;
  s.torrent_stop_ratio_on = true;
  s.torrent_stop_ratio = 0;
  s.torrent_stop_minutes_on = true;
  s.torrent_stop_minutes = 1;
  s.update_check = false;
  // The lowest signed 64-bit value, written as a subtraction because 9223372036854775808 does not
  // fit a long long.
  s.update_checked = -9223372036854775807ll - 1;
  s.custom_categories = {CustomCategory{.id = 1, .name = "Books", .types = "EPUB PDF", .folder = "/b"},
                         CustomCategory{.id = 2, .name = "Empty", .types = "", .folder = std::nullopt}};
  // One edit sets just the name and the other just the types, so an absent member and a present
  // one are both covered.
  s.builtin_categories = {BuiltinEdit{.category = BuiltinCategory::music, .name = "Songs", .types = std::nullopt,
                                      .deleted = false},
                          BuiltinEdit{.category = BuiltinCategory::torrents, .name = std::nullopt, .types = "TORRENT",
                                      .deleted = true}};
  s.drop_target = true;
  s.drop_target_pos = DropTargetPosition{-40, 900};
  s.video_subs = Subs{.langs = {"en", "pt-BR"}, .automatic = true, .embed = true};
  s.video_cookies = " Chrome ";
  s.video_cookies_profile = "Profile 1";
  s.extract_auto = true;
  s.extract_delete = true;
  s.extract_subfolder = 7;
  s.grabber_check = false;
  s.grabber_hide_pages = false;
  return s;
}

}  // namespace zdtest
