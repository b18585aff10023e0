#pragma once
// 7z and RAR archives are extracted by an installed 7-Zip, always run in a sandbox (bubblewrap:
// only the temporary folder writable, no network) with its output watched against the run's limits
// and stop flag; what it wrote is then audited with the safety layer's rules. Where no sandbox can
// be built, 7-Zip is not run at all.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "extract/extraction.h"

namespace extract::external {

// 7zz, then 7z, then 7za, in the absolute folders of PATH (relative entries are never searched).
[[nodiscard]] std::optional<std::filesystem::path> find_7zip();
// The same search for any program name.
[[nodiscard]] std::optional<std::filesystem::path> find_in_path(std::string_view name);
// bubblewrap, the same way.
[[nodiscard]] std::optional<std::filesystem::path> find_bubblewrap();

// True when `bubblewrap` builds the sandbox here (user namespaces may be refused: containers,
// chroots, systems that restrict them); logs why not otherwise. Blocks for one short run of it.
[[nodiscard]] bool sandbox_works(const std::filesystem::path& bubblewrap);

// Extracts `archive` into the run's root inside the sandbox of `bubblewrap` and audits the tree.
// Blocks until 7-Zip ends; it is killed when the run's stop flag is set (Cancelled) or when what it
// wrote passes the run's byte or entry limit (TooLarge, TooManyEntries). Io when it can't be started.
[[nodiscard]] Result<void> run_7zip(const std::filesystem::path& program, const std::filesystem::path& bubblewrap,
                                    const std::filesystem::path& archive, Extraction& run,
                                    const std::optional<std::string>& password);

// How a failed run's error output reads: NeedsPassword or WrongPassword, MissingVolume (0) when a
// part is named missing or a `volume_set` ends early (a single archive that ends early is
// Damaged), NotArchive when this 7-Zip can't open the format (Debian's comes without RAR), or
// Damaged with the first non-empty line (lower-cased). Pure.
[[nodiscard]] ExtractError classify_failure(std::string_view error_output, bool password_given, bool volume_set);

// The command line: the sandbox around 7-Zip's own switches. The password never appears on it: it
// goes to 7-Zip's standard input. Pure.
[[nodiscard]] std::vector<std::string> command_line(const std::filesystem::path& bubblewrap,
                                                    const std::filesystem::path& program,
                                                    const std::filesystem::path& archive,
                                                    const std::filesystem::path& root, bool password_given);

}  // namespace extract::external
