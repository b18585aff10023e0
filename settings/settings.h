#pragma once
// The user's options: one plain record of 118 keys in a fixed declaration order. The order is the
// order of the JSON writer and of the array form the readers accept; a key's place in it (1 to 118)
// is its number. The record is copied whole when handed on; the application's live copy is changed
// on the UI thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "texts/regional_choice.h"

namespace settings {

// ---- Nested records and named choices -------------------------------------------------------

struct WindowPlacement {  // logical pixels: outer x, y; inner width, height
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const WindowPlacement&) const = default;
};

struct DropTargetPosition {  // points
  std::int32_t x = 0, y = 0;
  bool operator==(const DropTargetPosition&) const = default;
};

// Drawing interface; written as "opengl", "direct3d", "vulkan", "metal".
enum class Api : std::uint8_t { opengl, direct3d, vulkan, metal };

// The regional choice (texts/regional_choice.h): date order, clock, first weekday.
using DateOrder = regional::DateOrder;
using Regional = regional::Choice;

struct Subs {
  std::vector<std::string> langs;
  bool automatic = false;
  bool embed = false;
  bool operator==(const Subs&) const = default;
};

// Written as "RealDebrid", "AllDebrid", "Premiumize".
enum class ServiceKind : std::uint8_t { real_debrid, all_debrid, premiumize };

struct DebridAccount {
  std::uint64_t id = 0;
  ServiceKind service = ServiceKind::real_debrid;
  bool enabled = true;
  std::string user;
  std::string state;
  std::string secret;  // opened text in memory; stored form only in files
  bool operator==(const DebridAccount&) const = default;
};

struct SoundSlot {
  bool on = false;
  std::string file;
  bool operator==(const SoundSlot&) const = default;
};

struct SiteLogin {
  std::string site;
  std::string user;
  std::string password;  // opened text in memory; stored form only in files
  bool operator==(const SiteLogin&) const = default;
};

struct ConnectionException {
  std::string server;
  std::uint32_t count = 0;
  bool operator==(const ConnectionException&) const = default;
};

struct CategoryFolder {  // built-in category name, folder
  std::string name;
  std::string folder;
  bool operator==(const CategoryFolder&) const = default;
};

struct BrowserEntry {
  std::string name;
  bool on = true;
  bool operator==(const BrowserEntry&) const = default;
};

// The download list's categories, as the `view` key and the category edits hold them.
enum class BuiltinCategory : std::uint8_t { general, compressed, documents, music, programs, video, torrents };
struct CustomCategoryId {
  std::uint32_t id = 0;
  bool operator==(const CustomCategoryId&) const = default;
};
using Category = std::variant<BuiltinCategory, CustomCategoryId>;

struct View {
  enum class Kind : std::uint8_t { all, cat, unfinished, finished, queue };
  Kind kind = Kind::all;
  std::optional<Category> category;  // required for cat; optional for unfinished and finished
  std::uint64_t queue = 0;           // for queue
  bool operator==(const View&) const = default;
};

struct CustomCategory {
  std::uint32_t id = 0;
  std::string name;
  std::string types;
  std::optional<std::string> folder;
  bool operator==(const CustomCategory&) const = default;
};

struct BuiltinEdit {
  BuiltinCategory category = BuiltinCategory::general;
  std::optional<std::string> name;
  std::optional<std::string> types;
  bool deleted = false;
  bool operator==(const BuiltinEdit&) const = default;
};

// ---- Built-in texts -------------------------------------------------------------------------

extern const char* const kBuiltinTypeList;     // 291 patterns, 1,323 characters
extern const char* const kBuiltinExcludedSites;  // six host patterns, 131 characters
extern const char* const kDefaultUserAgent;
// The twelve browser names of the capture list, in table order.
extern const std::array<const char*, 12> kBuiltinBrowsers;
std::vector<BrowserEntry> builtin_browser_list();

// ---- The record -----------------------------------------------------------------------------

// Member initialisers hold each key's constant default; `default_settings()` adds the one default
// taken from the system (`regional`). Comments give the key number.
struct Settings {
  bool speed_limit_on = false;                    // 1
  std::uint64_t speed_limit_kb = 10;              // 2
  bool limiter_on_startup = false;                // 3
  bool global_limit_on = false;                   // 4
  std::uint64_t global_limit_kb = 500;            // 5
  bool global_only_active = false;                // 6
  std::uint32_t max_connections = 8;              // 7
  bool many_connections = false;                  // 8
  bool show_complete = true;                      // 9
  bool double_click_open = false;                 // 10
  bool confirm_delete = true;                     // 11
  bool delete_files_too = false;                  // 12
  std::uint32_t categories_width = 143;           // 13
  std::optional<WindowPlacement> window;          // 14
  bool window_maximized = false;                  // 15
  bool show_categories = true;                    // 16
  std::array<bool, 4> branches{true, false, false, false};  // 17
  std::optional<View> view;                       // 18
  bool dark_mode_support = true;                  // 19
  bool always_dark = false;                       // 20
  std::string theme = "classic";                  // 21
  std::optional<Api> renderer;                    // 22
  std::uint16_t interface_size = 100;             // 23
  bool limits_on = false;                         // 24
  std::uint32_t limits_mb = 200;                  // 25
  std::uint32_t limits_hours = 5;                 // 26
  bool limits_warn = true;                        // 27
  bool launch_on_startup = false;                 // 28
  std::optional<std::string> language;            // 29
  bool language_asked = false;                    // 30
  bool helpers_asked = false;                     // 31
  bool extension_never_ask = false;               // 32
  bool clipboard_autostart = true;                // 33
  bool minimize_to_tray = true;                   // 34
  bool close_to_tray = false;                     // 35
  bool mv2_extensions = true;                     // 36
  bool advanced_integration = true;               // 37
  std::vector<BrowserEntry> browsers = builtin_browser_list();  // 38
  std::string auto_types = kBuiltinTypeList;      // 39
  std::string excluded_sites = kBuiltinExcludedSites;  // 40
  std::vector<std::string> excluded_addresses;    // 41
  bool video_panel = true;                        // 42
  std::string video_panel_sites;                  // 43
  bool capture_opened = true;                     // 44
  std::uint64_t capture_min_kb = 0;               // 45
  Regional regional;                              // 46
  std::vector<CategoryFolder> category_dirs;      // 47
  bool change_folder_on_last = true;              // 48
  std::vector<std::string> url_history;           // 49
  std::vector<std::string> folder_history;        // 50
  bool set_creation_date = false;                 // 51
  bool show_start_dialog = true;                  // 52
  bool only_add_to_queue = false;                 // 53
  bool start_immediately = true;                  // 54
  bool queue_panel_later = true;                  // 55
  bool queue_panel_batch = true;                  // 56
  bool ignore_mtime = false;                      // 57
  std::uint8_t duplicate_action = 0;              // 58
  std::string user_agent = kDefaultUserAgent;     // 59
  std::vector<ConnectionException> conn_exceptions;  // 60
  bool proxy_from_browser = true;                 // 61
  std::uint8_t proxy_mode = 0;                    // 62
  std::string proxy_script;                       // 63
  std::string proxy_host;                         // 64
  std::string proxy_port;                         // 65
  std::string proxy_user;                         // 66
  std::string proxy_pass;                         // 67 (secret)
  bool proxy_http = false;                        // 68
  bool proxy_https = false;                       // 69
  bool proxy_ftp = false;                         // 70
  std::uint8_t dns_mode = 0;                      // 71
  std::string dns_provider = "cloudflare";        // 72
  std::string dns_servers;                        // 73
  std::string dns_tls_name;                       // 74
  std::string dns_doh_url;                        // 75
  std::string dns_nextdns_id;                     // 76
  bool dns_fallback = false;                      // 77
  std::string net_adapter;                        // 78
  bool ftp_passive = true;                        // 79
  std::vector<SiteLogin> site_logins;             // 80 (passwords secret)
  std::vector<DebridAccount> debrid_accounts;     // 81 (secrets)
  bool debrid_on = true;                          // 82
  bool debrid_torrents = false;                   // 83
  std::array<SoundSlot, 4> sounds{};              // 84
  bool automation_api = false;                    // 85
  bool remote_on = false;                         // 86
  std::uint16_t remote_port = 8463;               // 87
  std::string remote_listen;                      // 88
  bool torrent_keep_sharing = false;              // 89
  bool torrent_associations = false;              // 90
  bool torrent_incoming = true;                   // 91
  bool torrent_upnp = true;                       // 92
  std::uint16_t torrent_port = 0;                 // 93
  bool torrent_dht = true;                        // 94
  bool torrent_lsd = true;                        // 95
  bool torrent_proxy = false;                     // 96
  std::string torrent_blocklist;                  // 97
  bool torrent_stop_idle = true;                  // 98
  bool torrent_upload_on = false;                 // 99
  std::uint64_t torrent_upload_kb = 100;          // 100
  bool torrent_stop_ratio_on = false;             // 101
  std::uint32_t torrent_stop_ratio = 200;         // 102
  bool torrent_stop_minutes_on = false;           // 103
  std::uint32_t torrent_stop_minutes = 1440;      // 104
  bool update_check = true;                       // 105
  std::int64_t update_checked = 0;                // 106
  std::vector<CustomCategory> custom_categories;  // 107
  std::vector<BuiltinEdit> builtin_categories;    // 108
  bool drop_target = false;                       // 109
  std::optional<DropTargetPosition> drop_target_pos;  // 110
  Subs video_subs;                                // 111
  std::string video_cookies;                      // 112
  std::string video_cookies_profile;              // 113
  bool extract_auto = false;                      // 114
  bool extract_delete = false;                    // 115
  std::uint8_t extract_subfolder = 0;             // 116
  bool grabber_check = true;                      // 117
  bool grabber_hide_pages = true;                 // 118

  bool operator==(const Settings&) const = default;
};

inline constexpr std::size_t kKeyCount = 118;

// A new default record on every call; `regional` takes the system's current date order, clock
// and first weekday. Any thread.
[[nodiscard]] Settings default_settings();

// The system's regional formats (custom flag false): regional::system_settings (texts), from
// glibc's data for the time locale of LC_ALL, LC_TIME or LANG. Any thread.
[[nodiscard]] Regional system_regional();

// Where an archive's contents go. Values above 2 count as 0, for the extraction and for the
// Options page alike, so the page shows what the extraction does.
enum class ExtractInto : std::uint8_t { folder_when_several = 0, always_folder = 1, beside_archive = 2 };
[[nodiscard]] ExtractInto extract_into(std::uint8_t stored);

// Moves `entry` (trimmed of blanks) to the front of `history`, dropping equal entries and every
// entry after the 20th; an empty entry changes nothing.
void add_to_history(std::vector<std::string>& history, std::string_view entry);

// Appends (name, true) for each built-in browser name that no entry bears exactly.
void complete_browser_list(Settings& s);

}  // namespace settings
