#pragma once
// A temporary folder that an interrupt does not leave behind: while a FolderRemovedOnSignal lives,
// SIGINT, SIGTERM and SIGHUP first remove its folder with everything in it, then end the process as
// the signal would have (the status says which). The handler only writes a byte to a pipe; a thread
// of its own does the removal. One at a time in a process; make and drop it on one thread.

#include <csignal>
#include <filesystem>
#include <thread>

namespace cli {

class FolderRemovedOnSignal {
 public:
  explicit FolderRemovedOnSignal(std::filesystem::path folder);
  ~FolderRemovedOnSignal();
  FolderRemovedOnSignal(const FolderRemovedOnSignal&) = delete;
  FolderRemovedOnSignal& operator=(const FolderRemovedOnSignal&) = delete;

 private:
  void wait_for_signal();

  std::filesystem::path folder_;
  int pipe_[2] = {-1, -1};
  struct sigaction before_[3] = {};
  std::thread thread_;
};

}  // namespace cli
