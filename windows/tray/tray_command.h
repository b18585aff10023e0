#pragma once
// The commands of the notification-area icon and the link that carries them to the application:
// the sending end of its command channel and the request for a frame, so that the application
// handles the command in its next frame even without input.

#include <cstdint>
#include <functional>

#include "core/channel.h"

namespace tray {

enum class TrayAction : std::uint8_t {
  Show,
  AddUrl,
  Batch,
  LimiterOn,
  LimiterOff,
  Scheduler,
  StartQueue,
  StopQueue,
  Options,
  Exit,
  ShowDownload,  // with the download's id
};

struct TrayCommand {
  TrayAction action = TrayAction::Show;
  std::uint64_t download = 0;  // ShowDownload only
  bool operator==(const TrayCommand&) const = default;
};

struct TrayLink {
  rt::Sender<TrayCommand> commands;
  std::function<void()> repaint;  // asks the window for a frame; any thread
};

}  // namespace tray
