#include "engine/sites/page_rules.h"

#include "engine/sites/gdrive.h"
#include "engine/sites/meta_refresh.h"

#include <array>

namespace download {
namespace {

PageVerdict refresh_header(const PageView& page) {
  if (!page.refresh_header) return {};
  auto refresh = html::parse_meta_refresh(*page.refresh_header, page.address);
  if (!refresh) return {};
  return FollowPage{std::move(refresh->target), refresh->delay};
}

PageVerdict drive_direct_download(const PageView& page) {
  if (!page.html) return {};
  auto direct = gdrive::direct_address(page.address);
  if (!direct) return {};
  return FollowPage{std::move(*direct)};
}

PageVerdict drive_confirmation(const PageView& page) {
  if (!page.text) return {};
  auto outcome = gdrive::follow_confirm_page(page.address, *page.text);
  if (auto* found = std::get_if<url::Url>(&outcome)) return FollowPage{std::move(*found)};
  if (auto* refusal = std::get_if<Refusal>(&outcome)) return RefusedPage{std::move(*refusal)};
  return {};
}

PageVerdict page_meta_refresh(const PageView& page) {
  if (!page.text) return {};
  auto refresh = html::find_meta_refresh(*page.text, page.address);
  if (!refresh) return {};
  return FollowPage{std::move(refresh->target), refresh->delay};
}

PageVerdict drive_file_page(const PageView& page) {
  if (!page.drive_file_page) return {};
  return NotTheFile{};
}

constexpr std::array<PageRule, 2> kHeadRules{&refresh_header, &drive_direct_download};
constexpr std::array<PageRule, 3> kTextRules{&drive_confirmation, &page_meta_refresh, &drive_file_page};

}  // namespace

std::span<const PageRule> head_rules() { return kHeadRules; }

std::span<const PageRule> text_rules() { return kTextRules; }

PageVerdict walk_rules(std::span<const PageRule> rules, const PageView& page) {
  for (const PageRule rule : rules) {
    PageVerdict verdict = rule(page);
    if (!std::holds_alternative<std::monostate>(verdict)) return verdict;
  }
  return {};
}

}  // namespace download
