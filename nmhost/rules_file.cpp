#include "nmhost/rules_file.h"

#include "core/bounded_file.h"
#include "ipc/data_folder.h"

#include <sys/stat.h>
#include <time.h>

#include <fstream>
#include <iterator>

namespace capture {
namespace {

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

bool RulesFile::Stamp::operator==(const Stamp& other) const {
  return path == other.path && device == other.device && inode == other.inode && size == other.size &&
         same_time(modified, other.modified) && same_time(changed, other.changed);
}

const CaptureRules& RulesFile::current() {
  std::optional<Stamp> now;
  if (const auto folder = ipc::data_dir()) {
    const auto path = *folder / "downloads.json";
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
      now = Stamp{path, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    }
  }
  if (trusted_ && now == stamp_) return rules_;
  stamp_ = now;
  rules_ = default_rules();
  trusted_ = true;
  if (!now) return rules_;
  timespec read_at{};
  ::clock_gettime(CLOCK_REALTIME, &read_at);
  trusted_ = read_at.tv_sec - now->modified.tv_sec > 1;
  const auto text = files::read_bounded_file(now->path, kMaxListFile, "the download list");
  if (!text) return rules_;
  if (auto read = read_rules(*text)) rules_ = std::move(*read);
  return rules_;
}

}  // namespace capture
