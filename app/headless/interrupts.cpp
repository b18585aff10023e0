#include "app/headless/interrupts.h"

#include <asio/signal_set.hpp>

#include <csignal>

#include "core/runtime.h"

namespace headless {

std::shared_ptr<void> wait_for_interrupt(rt::Runtime& runtime, std::shared_ptr<std::atomic<bool>> stop,
                                         std::function<void()> wake) {
  auto signals = std::make_shared<asio::signal_set>(runtime.io_context());
  std::error_code ec;
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
    signals->add(number, ec);
    if (ec) {
      // Without a watch nothing could stop the service in order: stop now rather than never.
      stop->store(true);
      if (wake) wake();
      return signals;
    }
  }
  signals->async_wait([stop = std::move(stop), wake = std::move(wake)](const std::error_code& error, int) {
    // Cancelled when the runtime shuts down after an orderly stop: the loop is gone by then.
    if (error == asio::error::operation_aborted) return;
    stop->store(true);
    if (wake) wake();
  });
  return signals;
}

}  // namespace headless
