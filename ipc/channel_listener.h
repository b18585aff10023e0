#pragma once
// The running instance's listener: 127.0.0.1 on a port the system chooses, a fresh token, the
// channel file published only once the socket is bound, and an accepting thread ("vorq-ipc") that
// serves each connection on a thread of its own ("vorq-ipc-conn"), at most 32 at once; further
// connections wait in the socket's backlog for a free slot. Peers that are not on loopback or
// belong to another user are closed without an answer.

#include "core/io_error.h"
#include "ipc/channel_file.h"
#include "ipc/inbox.h"

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>

namespace ipc {

inline constexpr int kMaxConnectionsInService = 32;

class ChannelListener {
 public:
  // Binds, makes the token, saves `endpoint_file` when given (none: no data folder, serve without
  // publishing), then starts accepting. A bind or save failure starts nothing.
  static std::expected<std::unique_ptr<ChannelListener>, IoError> start(
      AppInbox inbox, std::optional<std::filesystem::path> endpoint_file);
  // The same with the channel file of the data folder.
  static std::expected<std::unique_ptr<ChannelListener>, IoError> start(AppInbox inbox);

  ChannelListener(const ChannelListener&) = delete;
  ChannelListener& operator=(const ChannelListener&) = delete;
  // Stops accepting, ends the connections in service, and removes the channel file it published.
  ~ChannelListener();

  [[nodiscard]] const Endpoint& endpoint() const;

  struct State;

 private:
  explicit ChannelListener(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace ipc
