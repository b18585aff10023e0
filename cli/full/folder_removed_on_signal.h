#pragma once
// A temporary folder that an interrupt does not leave behind: while a FolderRemovedOnSignal lives,
// SIGINT, SIGTERM and SIGHUP first remove its folder with everything in it, then end the process as
// the signal would have (the status says which). The signals are watched with asio's signal set,
// on a thread of its own; the removal runs there. Make and drop it on one thread.

#include <asio/io_context.hpp>
#include <asio/signal_set.hpp>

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
  std::filesystem::path folder_;
  asio::io_context context_;
  asio::signal_set signals_;
  std::thread thread_;
};

}  // namespace cli
