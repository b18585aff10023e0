#pragma once
// The mark that tells where a finished file came from: the freedesktop extended attributes
// user.xdg.origin.url and user.xdg.referrer.url.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace url {
class Url;
}

namespace app {

// What the engine calls with the final path of a finished file.
using OriginMark = std::shared_ptr<std::function<void(const std::filesystem::path&)>>;

// The address as it may be written on a file: without user name and password, and without the
// query when the query signs the address (it would grant access to whoever reads the mark).
[[nodiscard]] std::string shareable_address(const url::Url& address);

// A hook that marks http and https downloads with their address and referrer; for any other
// scheme it does nothing. Failures to write the mark are ignored.
[[nodiscard]] OriginMark origin_mark_hook(const url::Url& address, const std::optional<std::string>& referrer);

// Whether the file may carry a mark written before, whose referrer a mark without one removes.
enum class EarlierMark { possible, none };

// Writes the mark now; false when the file system refused it. `none` for a file the finished
// download has just made (it was renamed from its own new part file): nothing to remove.
bool write_origin_mark(const std::filesystem::path& file, const std::string& address,
                       const std::optional<std::string>& referrer, EarlierMark earlier = EarlierMark::possible);

}  // namespace app
