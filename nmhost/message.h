#pragma once
// One message of the browser extension: every body is read into the same flat record, whatever it
// asks; the message loop tells the kinds apart by which members are set. Reading is strict about
// kinds (null is only accepted where a member is optional) and refuses a member given twice.

#include "ipc/launch_request.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nmhost {

// The extension's report that it left a download to the browser itself.
struct Notice {
  std::string why;
  std::string site;
  std::string name;
  bool operator==(const Notice&) const = default;
};

struct Message {
  bool rules = false;
  bool hello = false;
  std::optional<std::string> v;
  std::string url;
  std::optional<std::string> referrer;
  std::optional<std::string> cookies;
  std::vector<ipc::BrowserCookie> cookie_jar;  // `cookieJar`
  std::optional<std::string> user_agent;       // `userAgent`
  std::vector<std::string> brands;
  std::optional<std::string> filename;
  std::optional<std::string> final_url;  // `finalUrl`
  std::optional<std::uint64_t> size;
  std::optional<std::string> mime;
  std::optional<std::string> post;
  std::optional<std::string> post_type;  // `postType`
  bool is_private = false;               // `private`
  std::optional<std::string> proxy;
  std::optional<std::string> proxy_pac;  // `proxyPac`
  bool proxy_login = false;              // `proxyLogin`
  bool is_explicit = false;              // `explicit`
  bool panel = false;
  bool video = false;
  std::optional<std::string> src;
  std::optional<std::string> title;
  std::optional<std::string> hide_site;  // `hideSite`
  bool open_options = false;             // `openOptions`
  std::optional<std::string> page;
  std::vector<std::string> links;
  std::optional<std::string> exclude_site;  // `excludeSite`
  bool open = false;
  std::optional<Notice> declined;
};

// The body of one frame (exactly the announced bytes) as a Message, or the fault's description
// "{message} at line {line} column {column}". Pure, any thread.
std::expected<Message, std::string> read_message(std::string_view body);

}  // namespace nmhost
