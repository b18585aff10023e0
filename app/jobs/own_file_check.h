#pragma once
// A download whose own file is in place with neither part nor state file beside it: killed as it
// completed, before the list said so. The file is taken as complete when its length is the
// download's size, or, when the list never learned that size, the server's; with another length
// (or a server that does not say) it is not this download's file and the download starts as any
// other. A server that can't be asked ends the check with its error and leaves everything as it
// was, so the next start asks again. The App reads it like an engine download.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/url.h"
#include "engine/download.h"
#include "engine/http/http_header.h"

namespace rt {
class Runtime;
}

namespace app {

class OwnFileCheck {
 public:
  enum class Verdict : std::uint8_t { asking, complete, not_its_own, failed, stopped };

  // Already known to be complete: `file` has the download's size.
  [[nodiscard]] static std::shared_ptr<OwnFileCheck> found(std::filesystem::path file, std::uint64_t length);
  // Asks the server for the size of `address` on the runtime; `wake` (any thread) when it knows.
  [[nodiscard]] static std::shared_ptr<OwnFileCheck> ask(rt::Runtime& runtime, download::DownloadOptions options,
                                                         http::HeaderList headers, url::Url address,
                                                         std::filesystem::path file, std::uint64_t length,
                                                         std::function<void()> wake);

  [[nodiscard]] Verdict verdict() const;
  // Asking: starting; complete: the file with its length; failed: the server's error; stopped.
  [[nodiscard]] download::DownloadProgress snapshot() const;
  // Stops asking; a verdict already given stays.
  void stop();

  OwnFileCheck(std::filesystem::path file, std::uint64_t length) : file_(std::move(file)), length_(length) {}

 private:
  void decide(Verdict verdict, std::string error = {});

  const std::filesystem::path file_;
  const std::uint64_t length_;
  mutable std::mutex lock_;
  Verdict verdict_ = Verdict::asking;
  std::string error_;
  download::DownloadOptions options_{};  // the probe's, kept while it runs
};

}  // namespace app
