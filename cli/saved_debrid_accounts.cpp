#include "cli/saved_debrid_accounts.h"

#include "core/bounded_file.h"
#include "core/json_value.h"
#include "core/utf8.h"
#include "ipc/data_folder.h"
#include "ipc/safe_save.h"

#include <fmt/format.h>

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace cli {
namespace fs = std::filesystem;

namespace {

bool may_exist(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec) || ec;  // a folder that cannot be looked into may hold one
}

// Debrid on (the default) and an account that is not switched off; anything unexpected counts
// as yes.
bool accounts_on(const json::Value& list) {
  if (list.kind() != json::Value::Kind::Object) return true;
  const json::Value* settings = list.find("settings");
  if (settings == nullptr) return false;  // the defaults: no accounts
  if (settings->kind() != json::Value::Kind::Object) return true;
  if (const json::Value* on = settings->find("debrid_on")) {
    const auto flag = on->as_bool();
    if (!flag) return true;
    if (!*flag) return false;
  }
  const json::Value* accounts = settings->find("debrid_accounts");
  if (accounts == nullptr) return false;
  if (accounts->kind() != json::Value::Kind::Array) return true;
  for (const json::Value& account : accounts->items()) {
    if (account.kind() != json::Value::Kind::Object) return true;
    const json::Value* enabled = account.find("enabled");
    if (enabled == nullptr || enabled->as_bool() != false) return true;
  }
  return false;
}

// Where the value of the root object's "settings" member lies in a list's text, found by RapidJSON's
// reader, which checks the whole text as strictly and builds nothing: a list of many thousand
// downloads costs its reading alone, not a tree of its items.
class SettingsFinder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, SettingsFinder> {
 public:
  explicit SettingsFinder(const rapidjson::MemoryStream& in) : in_(in) {}

  bool Default() { return value_ended(); }
  bool StartObject() {
    if (depth_ == 0) root_is_object = true;
    ++depth_;
    return true;
  }
  bool StartArray() {
    ++depth_;
    return true;
  }
  bool EndObject(rapidjson::SizeType) {
    --depth_;
    return value_ended();
  }
  bool EndArray(rapidjson::SizeType) {
    --depth_;
    return value_ended();
  }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    if (depth_ == 1 && std::string_view(text, length) == "settings") {
      times_found += 1;
      capturing_ = true;
      begin = in_.Tell();  // just past the key: the colon and the value follow
    }
    return true;
  }

  bool root_is_object = false;
  int times_found = 0;
  std::size_t begin = 0;
  std::size_t end = 0;

 private:
  bool value_ended() {
    if (capturing_ && depth_ == 1) {
      end = in_.Tell();
      capturing_ = false;
    }
    return true;
  }

  const rapidjson::MemoryStream& in_;
  int depth_ = 0;
  bool capturing_ = false;
};

// Anything unexpected counts as yes (accounts_on).
bool accounts_in_text(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  // The encoding is checked over the whole text at once, as strictly as the reader would check its
  // strings (outside them any byte above ASCII is an error anyway) and in a fraction of its time:
  // most of a long list is plain ASCII.
  if (!utf8::valid(text)) return true;
  rapidjson::MemoryStream in(text.data(), text.size());
  SettingsFinder finder(in);
  rapidjson::Reader reader;
  if (reader.Parse<rapidjson::kParseDefaultFlags>(in, finder).IsError()) return true;
  if (!finder.root_is_object || finder.times_found > 1) return true;
  if (finder.times_found == 0) return false;  // the defaults: no accounts
  const std::string settings = "{\"settings\"" + std::string(text.substr(finder.begin, finder.end - finder.begin)) + "}";
  const auto tree = json::parse(settings);
  return !tree || accounts_on(*tree);
}

// What the answer file holds for this list: its identity, then the folder it is in.
std::string list_identity(const fs::path& list, const struct stat& info) {
  return fmt::format("{} {} {} {}.{:09} {}.{:09}\n{}\n", info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec,
                     info.st_mtim.tv_nsec, info.st_ctim.tv_sec, info.st_ctim.tv_nsec, list.string());
}

// The kept answer for this identity; none when there is none or it is for another file or version.
std::optional<bool> kept_answer(const std::optional<fs::path>& answer_file, const std::string& identity) {
  if (!answer_file) return std::nullopt;
  constexpr std::size_t kMostBytes = 16384;
  const auto text = files::read_bounded_file(*answer_file, kMostBytes, "an answer");
  if (!text || !text->starts_with(identity)) return std::nullopt;
  const std::string_view answer = std::string_view(*text).substr(identity.size());
  if (answer == "saved\n") return true;
  if (answer == "none\n") return false;
  return std::nullopt;
}

void keep_answer(const std::optional<fs::path>& answer_file, const std::string& identity, bool saved) {
  if (!answer_file) return;
  // A cache: should it fail, the next start reads the list again.
  if (answer_file->has_parent_path() && !ipc::create_private_folder(answer_file->parent_path())) return;
  (void)ipc::save_file(*answer_file, identity + (saved ? "saved\n" : "none\n"));
}

std::optional<fs::path> default_answer_file() {
  const auto cache = ipc::user_cache_home();
  if (!cache) return std::nullopt;
  return *cache / "zarodownload" / "front-debrid-accounts";
}

}  // namespace

bool debrid_accounts_saved(const std::optional<fs::path>& data_folder) {
  return debrid_accounts_saved(data_folder, default_answer_file(), std::chrono::system_clock::now());
}

bool debrid_accounts_saved(const std::optional<fs::path>& data_folder, const std::optional<fs::path>& answer_file,
                           std::chrono::system_clock::time_point now) {
  if (!data_folder) return false;
  const fs::path list = *data_folder / "downloads.json";
  const int fd = ::open(list.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // No list: only its backups could hold settings, and reading them is the full program's part.
    for (const char* backup : {"downloads.json.bak", "downloads.json.1.bak", "downloads.json.2.bak"}) {
      if (may_exist(*data_folder / backup)) return true;
    }
    return may_exist(list);
  }
  // Mapped rather than copied: a long list's tens of megabytes are read once, from the page cache.
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return true;
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  if (size == 0) {
    ::close(fd);
    return true;  // not a list
  }
  const std::string identity = list_identity(list, info);
  if (const auto kept = kept_answer(answer_file, identity)) {
    ::close(fd);
    return *kept;
  }
  void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (mapped == MAP_FAILED) return true;
  (void)::madvise(mapped, size, MADV_SEQUENTIAL);
  const bool saved = accounts_in_text(std::string_view(static_cast<const char*>(mapped), size));
  ::munmap(mapped, size);
  // The answer depends on the text alone, and the identity was taken from the file just read; none
  // is kept for a list changed in the last two seconds, whose times a change in place might not move.
  const auto changed = std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(info.st_ctim.tv_sec) + std::chrono::nanoseconds(info.st_ctim.tv_nsec)));
  if (now - changed >= std::chrono::seconds(2)) keep_answer(answer_file, identity, saved);
  return saved;
}

}  // namespace cli
