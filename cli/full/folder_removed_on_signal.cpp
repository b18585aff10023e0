#include "cli/full/folder_removed_on_signal.h"

#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <system_error>

namespace cli {

FolderRemovedOnSignal::FolderRemovedOnSignal(std::filesystem::path folder)
    : folder_(std::move(folder)), signals_(context_) {
  std::error_code ec;
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal that can't be watched ends the process as before, without the tidying.
    (void)signals_.add(number, ec);
  }
  signals_.async_wait([this](const std::error_code& error, int signal) {
    if (error) return;  // cancelled: the folder's owner removes it
    // The session's own threads may still write into the folder meanwhile: a few tries.
    for (int attempt = 0; attempt < 3; ++attempt) {
      std::error_code removed;
      std::filesystem::remove_all(folder_, removed);
      if (!removed) break;
    }
    (void)::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    (void)::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    (void)::raise(signal);
    ::_exit(128 + signal);
  });
  thread_ = std::thread([this] { context_.run(); });
}

FolderRemovedOnSignal::~FolderRemovedOnSignal() {
  std::error_code ec;
  (void)signals_.cancel(ec);
  thread_.join();
  (void)signals_.clear(ec);
}

}  // namespace cli
