#pragma once
// The whole download of one ftp, ftps or ftpes address: connect (retried with back-off), announce,
// make the part file, move the data (the segmented transfer with its state file when the size is
// known, else one stream), verify and give the file its final name.

#include "core/cancel_token.h"
#include "engine/download.h"
#include "engine/download_error.h"
#include "engine/transfer/internal/run_download.h"

#include <asio/awaitable.hpp>

#include <memory>

namespace rt {
class Runtime;
}

namespace download {

struct DownloadShared;  // engine/transfer/internal/download_shared.h

// The body of a new FTP download's task. Cancelled when the token fires; an error after the part
// file exists leaves it (and the state file) on disk. The proxy settings are not used.
asio::awaitable<Result<Completion>> ftp_download(rt::Runtime& runtime, DownloadRequest request,
                                                 DownloadOptions options, std::shared_ptr<DownloadShared> shared,
                                                 rt::CancelToken token);

}  // namespace download
