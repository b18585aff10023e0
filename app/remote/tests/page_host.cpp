// A windowless App with the remote control on 127.0.0.1, for the phone page's browser test: makes
// the App in-process with a temporary data folder, starts the service, prints
// "ready <address> <code> <cert.der path>" and runs the logic step until its standard input ends.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <iostream>
#include <thread>

#include "app/app.h"
#include "app/remote/remote_service.h"
#include "app/step/logic_step.h"
#include "core/runtime.h"
#include "ipc/data_folder.h"
#include "ipc/inbox.h"
#include "testing/child_process.h"

int main() {
  // A private home and data folder: nothing of the real user's is read or written.
  const auto home = fixture::make_temp_folder("remote-page");
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home / "share").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  const auto data = home / "data";
  std::filesystem::create_directories(data);
  ipc::set_data_dir(data);
  rt::Runtime runtime;
  auto [sender, receiver] = ipc::handoff_queue();
  app::AppStart start{.runtime = &runtime, .requests = std::move(receiver)};
  auto app = app::create_app(std::move(start));
  app->headless = true;
  app->default_folder = data / "downloads";
  app->settings.remote_on = true;
  app->settings.remote_listen = "127.0.0.1";
  app->settings.remote_port = 0;
  auto service = app::start_remote_service(*app, ipc::AppInbox{.queue = sender, .wake = [] {}}, data);
  if (!service || service->listen_addresses().empty()) {
    std::cerr << "the remote control did not start: " << (service ? service->status().message : "no service") << "\n";
    return 1;
  }
  std::cout << "ready " << service->listen_addresses().front() << " " << service->new_pairing_code() << " "
            << (data / "remote" / "cert.der").string() << std::endl;
  for (;;) {
    app::logic_step(*app);
    pollfd in{STDIN_FILENO, POLLIN, 0};
    if (::poll(&in, 1, 10) > 0) {
      char buf[64];
      if (::read(STDIN_FILENO, buf, sizeof buf) <= 0) break;
    }
  }
  app::drop_app(std::move(app));
  return 0;
}
