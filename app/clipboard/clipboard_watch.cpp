#include "app/clipboard/clipboard_watch.h"

#include <utility>

#include "app/adding/typed_address.h"
#include "app/app.h"
#include "app/intake/intake_links.h"
#include "app/step/logic_step.h"
#include "core/log.h"
#include "engine/files/naming_disposition.h"
#include "engine/sites/response_inspect.h"
#include "ipc/capture_rules.h"

namespace app {
namespace {

using namespace std::chrono_literals;

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// A read's text trimmed; none when it is empty then.
std::optional<std::string> kept_text(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::string_view kept = trimmed(*text);
  if (kept.empty()) return std::nullopt;
  return std::string(kept);
}

}  // namespace

bool ClipboardWatch::due(Clock::time_point now) const {
  return !read_at_ || std::chrono::duration_cast<std::chrono::seconds>(now - *read_at_) >= 1s;
}

std::optional<std::string> ClipboardWatch::take(Clock::time_point now, std::optional<std::string> text) {
  read_at_ = now;
  std::optional<std::string> result = kept_text(text);
  const bool first = !std::exchange(read_once_, true);
  const bool fresh = !first && result && result != seen_;
  seen_ = result;
  return fresh ? result : std::nullopt;
}

void ClipboardWatch::note(std::optional<std::string> text) {
  if (auto kept = kept_text(text)) seen_ = std::move(kept);
}

void ClipboardWatch::reset() {
  read_once_ = false;
  seen_.reset();
  read_at_.reset();
}

std::optional<url::Url> copied_address(std::string_view text, std::string_view types) {
  if (!one_word(text)) return std::nullopt;
  auto address = url::Url::parse(text);
  if (!address || !download::is_supported_address(*address)) return std::nullopt;
  if (!capture::clipboard_type_matches(types, naming::name_from_url(std::nullopt, *address))) return std::nullopt;
  return std::move(*address);
}

void watch_clipboard(App& app, ClipboardWatch& watch, const std::function<std::optional<std::string>()>& read) {
  if (!app.settings.clipboard_autostart) {
    watch.reset();
    return;
  }
  request_repaint(app, 1s);
  const auto now = app.clocks.steady();
  if (!watch.due(now)) return;
  const auto copied = watch.take(now, read());
  if (!copied) return;
  auto address = copied_address(*copied, app.settings.auto_types);
  if (!address) return;
  logging::get("zarodownload::app").info("clipboard: a copied download address taken");
  ipc::LaunchRequest hand_off;
  hand_off.url = address->href();
  (void)intake_links(app, std::move(hand_off), HandOffOrigin::outside, "from the clipboard");
}

}  // namespace app
