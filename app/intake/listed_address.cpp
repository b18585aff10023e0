#include "app/intake/listed_address.h"

#include <algorithm>
#include <memory>

namespace app {
namespace {

ListedAddresses& listed(App& app) {
  if (!app.listed_addresses) app.listed_addresses = std::make_shared<ListedAddresses>();
  return *app.listed_addresses;
}

void take_in(ListedAddresses& index, const std::vector<ListEntry>& items, std::size_t from) {
  for (std::size_t i = from; i < items.size(); ++i) index.ids[items[i].item.url.href()].push_back(items[i].item.id);
  index.rows = items.size();
  index.last_id = items.empty() ? 0 : items.back().item.id;
}

// Brings the index up to the list: appended rows are taken in; when rows before the last one
// taken in went, the rows after it are new; when that row itself went, the index is made again
// (once per removal, which walked the list already).
void catch_up(App& app, ListedAddresses& index) {
  const auto& items = app.items;
  if (index.rows == 0) {
    if (index.ids.empty() && items.empty()) return;
    index.ids.clear();
    take_in(index, items, 0);
    return;
  }
  if (index.rows <= items.size() && items[index.rows - 1].item.id == index.last_id) {
    if (index.rows < items.size()) take_in(index, items, index.rows);
    return;
  }
  if (const ListEntry* last = find_entry(app, index.last_id); last != nullptr) {
    take_in(index, items, static_cast<std::size_t>(last - items.data()) + 1);
    return;
  }
  index.ids.clear();
  take_in(index, items, 0);
}

}  // namespace

ListEntry* listed_address(App& app, const std::string& href) {
  ListedAddresses& index = listed(app);
  catch_up(app, index);
  const auto found = index.ids.find(href);
  if (found == index.ids.end()) return nullptr;
  // Ids whose download went or took another address are dropped; of the rest the one highest in
  // the list is the answer (an address changed in place may be listed after a later row's).
  ListEntry* first = nullptr;
  std::vector<std::uint64_t>& ids = found->second;
  std::erase_if(ids, [&](std::uint64_t id) {
    ListEntry* entry = find_entry(app, id);
    if (entry == nullptr || entry->item.url.href() != href) return true;
    if (first == nullptr || entry < first) first = entry;
    return false;
  });
  // Two ids alike (an address changed back and forth) keep one.
  std::ranges::sort(ids);
  ids.erase(std::ranges::unique(ids).begin(), ids.end());
  if (ids.empty()) index.ids.erase(found);
  return first;
}

void address_changed(App& app, std::uint64_t id) {
  ListedAddresses& index = listed(app);
  catch_up(app, index);
  if (const ListEntry* entry = find_entry(app, id); entry != nullptr) index.ids[entry->item.url.href()].push_back(id);
}

}  // namespace app
