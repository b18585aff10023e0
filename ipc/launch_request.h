#pragma once
// The request record of the hand-off channel: what a second start, a browser capture or an
// automation command asks of the running instance. Every member has a default, so an empty record
// is valid. Its wire form (with the channel token) is in envelope.h.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ipc {

struct BrowserCookie {
  std::string name;
  std::string value;
  std::string domain;
  bool host_only = false;
  std::string path;
  bool secure = false;
  std::optional<double> expires;  // seconds since the Unix epoch; none for a session cookie
  bool operator==(const BrowserCookie&) const = default;
};

struct LaunchRequest {
  std::optional<std::string> url;
  std::optional<std::string> dir;
  std::optional<std::string> name;
  bool later = false;
  bool silent = false;
  bool start_queue = false;
  std::optional<std::string> referer;
  std::optional<std::string> cookies;  // one Cookie header text
  std::vector<BrowserCookie> cookie_jar;
  std::optional<std::string> user_agent;
  std::optional<std::string> final_url;
  std::optional<std::uint64_t> size;
  std::optional<std::string> mime;
  std::optional<std::string> post;
  std::optional<std::string> post_type;
  bool is_private = false;  // `private` on the wire
  std::optional<std::string> proxy;
  std::optional<std::string> proxy_pac;
  bool proxy_login = false;
  std::optional<std::string> query;  // "list" asks for the download list
  std::optional<bool> api;
  std::optional<std::string> action;
  std::vector<std::uint64_t> ids;
  std::optional<std::string> category;
  std::optional<std::string> queue;
  bool pair = false;
  bool exit = false;
  bool startup = false;
  std::optional<std::string> show;
  std::optional<std::string> video_page;
  std::optional<std::string> video_title;
  std::optional<std::string> panel_hide_site;
  std::vector<std::string> links;
  std::optional<std::string> exclude_site;
  // A torrent file's content, for additions made inside the process; never sent on the channel.
  std::optional<std::string> torrent;

  bool operator==(const LaunchRequest&) const = default;
};

// Automation requests (query, api, action or pair) wait for the application's answer; every other
// request is a plain hand-off.
bool is_automation(const LaunchRequest& request);

// The windowed program's command line (the arguments after its own path) as a hand-off request:
// switches `startup`, `exit`, `show <what>`, `a`, `d <url>`, `f <name>`, `h`, `n`, `p <folder>`,
// `q`, `s`, each after any number of `-` or `/`, in any ASCII case; a bare magnet link,
// `.torrent` path or http(s)/ftp(s) address sets the address. None when no argument was
// recognised. Pure.
std::optional<LaunchRequest> parse_launch_args(const std::vector<std::string>& arguments);

}  // namespace ipc
