/*
 * Turns the parser's loosely typed matches into the one record that stands for the chosen command.
 * The command's name picks a row of a table, and that row's function builds the record by pulling
 * each field out of the matches by id and expected type. A field that can't be read doesn't stop
 * the building: the reader notes the error, and the finished record is handed on only when none
 * was noted.
 */
#include "cli/parser.h"

#include <fmt/format.h>

#include <array>
#include <functional>
#include <utility>

namespace cli {
namespace {

// Keeps a reference to the matches, so they must outlive it. One reader serves one command, since
// its error is never cleared.
class Reader {
 public:
  explicit Reader(const Matches& m) : m_(m) {}

  // The last value wins: 8 then 16 under one id gives 16. A missing id or an empty list is no
  // error here, but a value of another type is.
  template <class T>
  std::optional<T> optional(std::string_view id) {
    const auto it = m_.values.find(id);
    if (it == m_.values.end() || it->second.empty()) return std::nullopt;
    if (const auto* v = std::get_if<T>(&it->second.back())) return *v;
    fail(id);
    return std::nullopt;
  }

  template <class T>
  T required(std::string_view id) {
    auto v = optional<T>(id);
    if (!v) {
      fail(id);
      // A placeholder, so that the record can still be built; the noted error keeps it from being
      // handed out.
      return T{};
    }
    return std::move(*v);
  }

  // Takes all values in their order; a missing id gives an empty list without an error.
  template <class T>
  std::vector<T> list(std::string_view id) {
    std::vector<T> out;
    const auto it = m_.values.find(id);
    if (it == m_.values.end()) return out;
    for (const auto& v : it->second) {
      if (const auto* x = std::get_if<T>(&v)) {
        out.push_back(*x);
      } else {
        fail(id);
      }
    }
    return out;
  }

  bool flag(std::string_view id) { return optional<bool>(id).value_or(false); }
  // True also for an id whose list is empty, where `optional` gives none.
  bool has(std::string_view id) const { return m_.values.contains(id); }
  // Value's only integer is 64 bits wide; the cast checks no range.
  std::uint32_t connections() { return static_cast<std::uint32_t>(required<std::uint64_t>("connections")); }

  const std::optional<std::string>& error() const { return error_; }

 private:
  void fail(std::string_view id) {
    // The first failure is kept, later ones are dropped.
    if (!error_) error_ = fmt::format("the argument '{}' has no value", id);
  }
  const Matches& m_;
  std::optional<std::string> error_;
};

template <class Ids>
Ids with_ids(Reader& r) {
  return Ids{r.list<std::uint64_t>("ids")};
}

}  // namespace

std::expected<CliCommand, std::string> read_command(const Matches& matches) {
  Reader r(matches);
  using Fill = std::function<CliCommand(Reader&)>;
  // The size must match the rows: one too many doesn't compile, one too few leaves a row with an
  // empty name and no function.
  const std::array<std::pair<std::string_view, Fill>, 20> kTable = {{
      {"get",
       [](Reader& r) -> CliCommand {
         // Braces evaluate left to right, so with both `url` and `output` missing the error names
         // `url`. The order must follow the record's fields.
         return Get{r.required<url::Url>("url"), r.required<std::filesystem::path>("output"), r.connections(),
                    r.list<std::string>("headers"), r.optional<verify::Hash>("checksum"),
                    r.required<dns::DnsConfig>("dns"), r.optional<std::string>("adapter"), r.flag("direct")};
       }},
      {"status", [](Reader&) -> CliCommand { return Status{}; }},
      {"install-ytdlp", [](Reader&) -> CliCommand { return InstallYtdlp{}; }},
      {"install-ffmpeg", [](Reader&) -> CliCommand { return InstallFfmpeg{}; }},
      {"install-gallery-dl", [](Reader&) -> CliCommand { return InstallGalleryDl{}; }},
      {"gallery-get",
       [](Reader& r) -> CliCommand {
         return GalleryGet{r.required<std::string>("url"), r.required<std::filesystem::path>("output"),
                           r.optional<std::uint64_t>("limit"), r.optional<std::string>("adapter")};
       }},
      {"video-info", [](Reader& r) -> CliCommand { return VideoInfo{r.required<std::string>("url")}; }},
      {"video-get",
       [](Reader& r) -> CliCommand {
         // Neighbours of one type, such as the two subtitle flags, would swap without a compile
         // error.
         return VideoGet{r.required<std::string>("url"),    r.required<std::string>("format"),
                         r.required<std::filesystem::path>("output"), r.required<std::string>("subs"),
                         r.flag("auto_subs"),               r.flag("embed_subs"),
                         r.optional<std::string>("adapter")};
       }},
      {"playlist-info",
       [](Reader& r) -> CliCommand {
         return PlaylistInfo{r.required<std::string>("url"), r.required<std::uint64_t>("from"),
                             r.optional<std::uint64_t>("count")};
       }},
      {"playlist-get",
       [](Reader& r) -> CliCommand {
         return PlaylistGet{r.required<std::string>("url"), r.required<std::string>("format"),
                            r.required<std::filesystem::path>("output"), r.required<std::uint64_t>("from"),
                            r.optional<std::uint64_t>("count")};
       }},
      {"torrent-create",
       [](Reader& r) -> CliCommand {
         return TorrentCreate{r.required<std::filesystem::path>("path"), r.required<std::filesystem::path>("output")};
       }},
      {"torrent-info", [](Reader& r) -> CliCommand { return TorrentInfo{r.required<std::string>("source")}; }},
      {"torrent-get",
       [](Reader& r) -> CliCommand {
         std::optional<std::vector<std::uint64_t>> files;
         // Keeps "not given" (none) apart from a given list, even an empty one.
         if (r.has("files")) files = r.list<std::uint64_t>("files");
         return TorrentGet{r.required<std::string>("source"), r.required<std::filesystem::path>("output"),
                           std::move(files), r.optional<std::uint64_t>("seconds"), r.flag("use_existing")};
       }},
      {"pause", [](Reader& r) -> CliCommand { return with_ids<Pause>(r); }},
      {"start", [](Reader& r) -> CliCommand { return with_ids<Start>(r); }},
      {"remove", [](Reader& r) -> CliCommand { return with_ids<Remove>(r); }},
      {"delete", [](Reader& r) -> CliCommand { return with_ids<Delete>(r); }},
      {"pair", [](Reader&) -> CliCommand { return Pair{}; }},
      {"api", [](Reader& r) -> CliCommand { return Api{r.required<std::string>("state")}; }},
      {"resume",
       [](Reader& r) -> CliCommand {
         return Resume{r.required<std::filesystem::path>("state"), r.connections(), r.list<std::string>("headers"),
                       r.flag("direct")};
       }},
  }};
  if (matches.command.empty()) return std::unexpected("a command is required");
  for (const auto& [name, fill] : kTable) {
    if (name != matches.command) continue;
    auto command = fill(r);
    // Checked only after the whole record is filled, as any field may have failed.
    if (r.error()) return std::unexpected(*r.error());
    return command;
  }
  return std::unexpected(fmt::format("unrecognized subcommand '{}'", matches.command));
}

}  // namespace cli
