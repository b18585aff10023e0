#include "store/new_item.h"

#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>

#include "engine/files/state.h"
#include "engine/files/state_load.h"
#include "store/internal/stored_text.h"

namespace model {

std::string format_timestamp(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  ::localtime_r(&t, &local);
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << std::put_time(&local, "%b %d %H:%M:%S %Y");
  return out.str();
}

std::string file_name_of(const std::filesystem::path& target) {
  return store::detail::valid_text(target.filename().native());
}

store::Item new_item(std::uint64_t id, url::Url address, std::filesystem::path target, settings::Category category) {
  store::Item item;
  item.id = id;
  item.url = std::move(address);
  item.file_name = file_name_of(target);
  item.dest = std::move(target);
  item.category = category;
  item.status = store::DownloadStatus::queued;
  item.added = format_timestamp(std::chrono::system_clock::now());
  return item;
}

bool state_file_matches(const store::Item& item) {
  auto saved = state::load(state::state_file_path(item.dest));
  return saved && saved->url.href() == item.url.href();
}

}  // namespace model
