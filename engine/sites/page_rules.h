#pragma once
// The site rules an answer is walked through when it may be a page that stands in for the file. The
// rules are asked in order and the first that knows the page decides where it leads; the request
// step (http/send_request.cpp) reads the page's text only when no rule could decide from its head.

#include "core/url.h"
#include "engine/refusal.h"

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace download {

// What the rules see of a 200 answer.
struct PageView {
  url::Url address{};                         // the address that answered
  std::optional<std::string> refresh_header{};
  bool html = false;
  bool drive_file_page = false;               // an HTML Drive file page without Content-Disposition
  std::optional<std::string_view> text{};     // the page's first bytes, once read
};

struct FollowPage {  // the file lies at `address`, after `delay`
  url::Url address{};
  std::chrono::milliseconds delay{0};
};
struct RefusedPage {  // the site refused; the request step may still try the file's open link
  Refusal refusal;
};
struct NotTheFile {};  // a page that leads nowhere
using PageVerdict = std::variant<std::monostate, FollowPage, RefusedPage, NotTheFile>;

using PageRule = PageVerdict (*)(const PageView& page);

// From the head: the Refresh header, then a Drive address that has a direct download.
[[nodiscard]] std::span<const PageRule> head_rules();
// From the text: a Drive confirmation page, a meta refresh, then a Drive file page that leads nowhere.
[[nodiscard]] std::span<const PageRule> text_rules();
// The first verdict of the rules; monostate when none knows the page.
[[nodiscard]] PageVerdict walk_rules(std::span<const PageRule> rules, const PageView& page);

}  // namespace download
