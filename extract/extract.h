#pragma once
// The entry point of archive extraction: one finished archive (or multi-part set) extracted into a
// temporary folder inside the destination through the safety layer, then moved into place. Zip
// (also split as .zip.NNN, ZipCrypto and AES), tar (plain, gzip, xz) and single gzip or xz
// streams are read here; 7z and RAR go to 7-Zip in its sandbox, or, where no sandbox can be built
// or that 7-Zip can't open the format, to the built-in reader (no passwords, not every method),
// never to 7-Zip unsandboxed.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "extract/archive_kind.h"
#include "extract/extraction.h"
#include "extract/extract_error.h"

namespace extract {

struct ExtractOptions {
  std::filesystem::path destination{};
  std::optional<std::string> password{};
  std::optional<std::filesystem::path> seven_zip{};  // none: 7z and RAR fail with SevenZipMissing
  // bubblewrap, which 7-Zip always runs in. None, or one that can't build its sandbox here: 7z and
  // RAR go to the built-in reader, and what it can't read fails with NoSandbox.
  std::optional<std::filesystem::path> sandbox{};
  std::function<void(const std::filesystem::path&)> on_file{};  // each file in its final place
  std::uint64_t limit = 0;
  std::uint64_t max_entries = 100'000;
  std::uint64_t max_depth = 64;
  std::shared_ptr<const std::atomic<bool>> stop{};
  std::uint8_t subfolder = 0;  // the setting extract_subfolder
};

struct ExtractOutcome {
  std::filesystem::path folder{};  // the new folder named after the archive, or the destination
  std::vector<Skipped> skipped{};
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;     // written by the built-in readers (0 for 7-Zip runs)
  std::uint64_t numbered = 0;  // top-level items renamed because their name was taken
};

namespace lib {

// Blocks the calling thread until the run ends; never overwrites anything in the destination.
// Whatever fails, the temporary folder is removed.
[[nodiscard]] Result<ExtractOutcome> extract(const std::filesystem::path& archive, const ExtractOptions& options);

// The readers behind extract, each writing through the safety layer into `run`.
[[nodiscard]] Result<void> extract_zip(const std::filesystem::path& archive, Extraction& run,
                                       const std::optional<std::string>& password);
[[nodiscard]] Result<void> extract_tar(const std::filesystem::path& archive, ArchiveKind kind, Extraction& run);
// 7z (also split as .7z.NNN) and single RAR files through libarchive, for where 7-Zip can't run
// sandboxed: no encrypted archives, and RAR sets only when libarchive reads the first part alone.
[[nodiscard]] Result<void> extract_7z_rar(const std::filesystem::path& archive, ArchiveKind kind, Extraction& run);
// A single gzip (every member, as one output) or xz stream; the output is named after the archive
// less ".gz"/".xz", else the archive's name and ".out".
[[nodiscard]] Result<void> extract_single(const std::filesystem::path& archive, ArchiveKind kind, Extraction& run);

}  // namespace lib
}  // namespace extract
