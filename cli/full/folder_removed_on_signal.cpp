#include "cli/full/folder_removed_on_signal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace cli {
namespace {

constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};
constexpr unsigned char kStop = 0;

// The pipe's writing end for the handler; -1 while no folder is armed.
volatile std::sig_atomic_t write_end = -1;

void on_signal(int signal) {
  const int fd = write_end;
  if (fd < 0) return;
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(signal);
  (void)::write(fd, &byte, 1);
  errno = saved;
}

}  // namespace

FolderRemovedOnSignal::FolderRemovedOnSignal(std::filesystem::path folder) : folder_(std::move(folder)) {
  if (::pipe2(pipe_, O_CLOEXEC) != 0) return;  // no tidying then: the signal ends the process as before
  write_end = pipe_[1];
  thread_ = std::thread([this] { wait_for_signal(); });
  struct sigaction action = {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < 3; ++i) (void)::sigaction(kSignals[i], &action, &before_[i]);
}

FolderRemovedOnSignal::~FolderRemovedOnSignal() {
  if (pipe_[1] < 0) return;
  for (int i = 0; i < 3; ++i) (void)::sigaction(kSignals[i], &before_[i], nullptr);
  write_end = -1;
  (void)::write(pipe_[1], &kStop, 1);
  if (thread_.joinable()) thread_.join();
  ::close(pipe_[0]);
  ::close(pipe_[1]);
}

void FolderRemovedOnSignal::wait_for_signal() {
  unsigned char byte = kStop;
  ssize_t got = 0;
  do {
    got = ::read(pipe_[0], &byte, 1);
  } while (got < 0 && errno == EINTR);
  if (got != 1 || byte == kStop) return;
  // The session's own threads may still write into the folder meanwhile: a few tries.
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    if (!ec) break;
  }
  const int signal = byte;
  (void)::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  (void)::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  (void)::raise(signal);
  ::_exit(128 + signal);
}

}  // namespace cli
