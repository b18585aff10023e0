#pragma once
// What a download's file is called and where it may go: safe names (Windows' character and device
// rules, kept so files can travel to other disks and shares), the Windows path limit of 260 UTF-16
// units, Linux's 255 bytes per name (with room for the ".vorq.part" and ".vorq.json" suffixes),
// the name in a Content-Disposition header, free names by numbering, and the process-wide set of
// target paths that running downloads have claimed.
//
// Lengths counted in "units" are UTF-16 code units (a character above U+FFFF counts 2). Names are
// UTF-8; invalid input is read with U+FFFD in its place. No operation fails; every one may be
// called from any thread. Those that look at folders block on the file system.

#include "core/url.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace naming {

inline constexpr std::uint64_t kMaxNameUnits = 230;
inline constexpr std::uint64_t kMaxExtensionUnits = 16;  // the dot included
inline constexpr std::uint64_t kFolderLimitUnits = 224;
inline constexpr std::uint64_t kFolderAndNameUnits = 243;
inline constexpr std::uint64_t kPathLimitUnits = 260;
// 255 bytes per name on Linux file systems, less the 10 bytes of ".vorq.part" / ".vorq.json".
inline constexpr std::size_t kMaxNameBytes = 245;

// A name Windows and Linux accept, never empty ("download" when nothing is left).
[[nodiscard]] std::string sanitize_file_name(std::string_view text);
// The name cut to at most `max_units` units (and kMaxNameBytes bytes), keeping an extension of up
// to 16 units whole and cutting only between characters.
[[nodiscard]] std::string shorten_name(std::string_view name, std::uint64_t max_units);
// The name cut so that folder and name stay within 243 units; nothing when the folder is 224
// units or longer.
[[nodiscard]] std::optional<std::string> fit_name_to_folder(const std::filesystem::path& folder, std::string_view name);
// The path plus ".vorq.part" stays below 260 units (and its file name fits the byte limit). An
// empty path fits.
[[nodiscard]] bool fits_path_limit(const std::filesystem::path& path);
// True for CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-9, LPT0-9 (and with ¹ ² ³) before the first '.'.
[[nodiscard]] bool is_device_name(std::string_view name);

// A download must not use the path: an entry is there, or its part or state file is, or a
// running download of this process has reserved it.
[[nodiscard]] bool is_taken(const std::filesystem::path& path);
// Tells whether the caller holds a path for a download of its own that has not written it yet (a
// row of the download list aimed at it): such a path is taken too.
using PathTest = std::function<bool(const std::filesystem::path& path)>;

// folder/name, or folder/"stem (n).ext" with the first n = 1, 2, ... that is not taken (nor held,
// by `held` when given); the stem is cut so that a numbered name keeps within the room the folder
// leaves a name (fit_name_to_folder's), or within the name's own length when that is longer.
[[nodiscard]] std::filesystem::path free_name_in(const std::filesystem::path& folder, std::string_view name,
                                                 const PathTest& held = {});
// The name fitted to the folder (uncut when it can't fit), then made free.
[[nodiscard]] std::filesystem::path target_path(const std::filesystem::path& folder, std::string_view name,
                                                const PathTest& held = {});

// Given a candidate stem, tells whether the caller lets it be used.
using StemTest = std::function<bool(std::string_view stem)>;
// A free name judged by one listing of the folder: no entry may equal the stem or begin with
// "stem." (letter case ignored), and the path must not be reserved.
[[nodiscard]] std::filesystem::path free_name_by_listing(const std::filesystem::path& folder, std::string_view name,
                                                         const StemTest& test = {});

// Names handed out to several downloads into one folder at once; owned by one caller.
struct NameBatch {
  // Lists the folder once; `texts` are added to `taken` as they are.
  NameBatch(std::filesystem::path folder, const std::vector<std::string>& texts = {});
  std::filesystem::path folder;
  std::unordered_set<std::string> taken;  // lower-cased stems no further name may take
};
[[nodiscard]] std::filesystem::path batch_free_name(NameBatch& batch, std::string_view name);

class NameGuard;
[[nodiscard]] std::optional<NameGuard> reserve_name(const std::filesystem::path& path);

// A running download's claim on its target path; dropping it ends the claim. Move-only.
class NameGuard {
 public:
  NameGuard(NameGuard&& other) noexcept;
  NameGuard& operator=(NameGuard&& other) noexcept;
  NameGuard(const NameGuard&) = delete;
  NameGuard& operator=(const NameGuard&) = delete;
  ~NameGuard();

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  friend std::optional<NameGuard> reserve_name(const std::filesystem::path& path);
  explicit NameGuard(std::filesystem::path path);

  std::filesystem::path path_;
  bool owns_ = true;
};

// target_path's path reserved at once, so that downloads set up at the same moment (by this thread
// or another) never choose the same name: the next free one when another took it first. The
// guard holds the name until it is dropped or handed to the download's engine run.
[[nodiscard]] NameGuard reserve_free_name(const std::filesystem::path& folder, std::string_view name,
                                          const PathTest& held = {});

// The process-wide reserved set. Paths are compared component by component: doubled and trailing
// separators don't matter, letter case does.
[[nodiscard]] bool is_name_reserved(const std::filesystem::path& path);
// reserve_name (declared above): nothing when another download of this process holds the path.
void release_name(const std::filesystem::path& path);

}  // namespace naming
