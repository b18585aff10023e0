#include "app/torrent/adapter_bind.h"

#include "texts/ui_language.h"
#include "engine/net/adapters.h"

namespace torrents {

std::expected<std::optional<std::string>, std::string> adapter_bind_address(const net::AdapterChoice& choice) {
  if (choice.is_none()) return std::optional<std::string>{};
  std::string name;
  if (const auto* adapter = choice.adapter()) {
    if (adapter->ipv4) return std::optional(adapter->ipv4->to_string());
    if (adapter->ipv6) return std::optional(adapter->ipv6->to_string());
    name = adapter->name;
  } else if (const auto* only = choice.name_only()) {
    name = *only;
  }
  std::string text(i18n::tr("the network adapter {adapter} is not connected"));
  text.replace(text.find("{adapter}"), 9, name);
  return std::unexpected(std::move(text));
}

}  // namespace torrents
