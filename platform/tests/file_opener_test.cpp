// The desktop's file opener against the test's own services on a private session bus: a file is
// handed to the portal's OpenURI.OpenFile as a descriptor of that very file (asking for the
// program only for "Open with"), and shown through the file manager's ShowItems with its URI;
// without a file manager on the bus showing fails.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_opener.h"
#include "testing/child_process.h"
#include "testing/private_bus.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The portal's OpenURI and the file manager, served on the bus by a thread of the test.
class FakeDesktop {
 public:
  struct Call {
    std::string what;  // "open-file", "show-items"
    std::string path;  // the descriptor's file, or the first URI
    // False also when the caller sends no "ask" option at all.
    bool ask = false;
  };

  // Returns once serve() has its names on the bus, or after 20 s without them. A test must
  // therefore check ready() before it asks the desktop for anything.
  explicit FakeDesktop(bool file_manager) : file_manager_(file_manager) {
    // Started in the body because thread_ is declared before ready_, stop_, mutex_ and calls_:
    // from the initializer list, serve() could use them before they are constructed.
    thread_ = std::thread([this] { serve(); });
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (!ready_ && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
  }
  // The thread uses this object, so it must end before the members go. It sees stop_ after one
  // wait of at most 50 ms, and joining is required, as destroying a running std::thread ends the
  // process.
  ~FakeDesktop() {
    stop_ = true;
    thread_.join();
  }
  [[nodiscard]] bool ready() const { return ready_; }
  // Hands out a copy made under the lock, since the bus thread may append while the test reads.
  std::vector<Call> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  // Serves OpenFile(parent window, descriptor, options) on the bus thread; `self` is the
  // FakeDesktop given with the vtable.
  static int open_file(sd_bus_message* m, void* self, sd_bus_error*) {
    const char* parent = nullptr;
    int fd = -1;
    if (sd_bus_message_read(m, "sh", &parent, &fd) < 0) return -EINVAL;
    Call call{.what = "open-file", .path = {}, .ask = false};
    std::error_code ec;
    // The link in /proc/self/fd names the file the descriptor is open on, which shows that the
    // right file was passed. The descriptor belongs to the message, so it is not closed here.
    call.path = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).string();
    sd_bus_message_enter_container(m, 'a', "{sv}");
    // Entering returns 0 at the end of the array. Each entry has to be read completely before it
    // can be left, which is why the values of other options are skipped and not just ignored.
    while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
      const char* key = nullptr;
      sd_bus_message_read(m, "s", &key);
      if (std::string_view(key) == "ask") {
        // sd-bus writes a boolean as an int, so a bool here would be overrun.
        int ask = 0;
        sd_bus_message_read(m, "v", "b", &ask);
        call.ask = ask != 0;
      } else {
        sd_bus_message_skip(m, "v");
      }
      sd_bus_message_exit_container(m);
    }
    static_cast<FakeDesktop*>(self)->note(std::move(call));
    return sd_bus_reply_method_return(m, "o", "/org/freedesktop/portal/desktop/request/1_1/t");
  }
  static int show_items(sd_bus_message* m, void* self, sd_bus_error*) {
    char** uris = nullptr;
    if (sd_bus_message_read_strv(m, &uris) < 0) return -EINVAL;
    // Only the first URI is kept, copied into the string before the array is freed below; an empty
    // list gives an empty path.
    Call call{.what = "show-items", .path = uris && uris[0] ? uris[0] : "", .ask = false};
    // sd_bus_message_read_strv hands over the strings and the array itself, and the caller frees
    // both. The array may be null for an empty list.
    for (char** u = uris; u && *u; ++u) free(*u);
    free(uris);
    static_cast<FakeDesktop*>(self)->note(std::move(call));
    return sd_bus_reply_method_return(m, "");
  }
  // Runs on the bus thread before the reply is sent, so a caller that has its answer will find its
  // call in calls().
  void note(Call call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  // The connection is opened, used and closed on this one thread, because an sd-bus connection
  // must not be shared between threads at the same time.
  void serve() {
    // Static because sd-bus keeps pointing at the table for as long as the object is registered.
    static const sd_bus_vtable kPortal[] = {
        SD_BUS_VTABLE_START(0), SD_BUS_METHOD("OpenFile", "sha{sv}", "o", open_file, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END};
    static const sd_bus_vtable kFileManager[] = {
        SD_BUS_VTABLE_START(0), SD_BUS_METHOD("ShowItems", "ass", "", show_items, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END};
    sd_bus* bus = nullptr;
    // ready_ stays false after this return, so the constructor waits out its 20 s and the test
    // stops at its ready() check.
    if (const int r = sd_bus_open_user(&bus); r < 0) {
      ADD_FAILURE() << "no bus: " << std::strerror(-r);
      return;
    }
    sd_bus_slot* a = nullptr;
    sd_bus_slot* b = nullptr;
    // The object is added before its name is requested, so that whoever finds the name also finds
    // the object.
    sd_bus_add_object_vtable(bus, &a, "/org/freedesktop/portal/desktop", "org.freedesktop.portal.OpenURI", kPortal, this);
    sd_bus_request_name(bus, "org.freedesktop.portal.Desktop", 0);
    // Without this the name has no owner on the private bus, and a ShowItems call has nobody to
    // answer it.
    if (file_manager_) {
      sd_bus_add_object_vtable(bus, &b, "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1", kFileManager,
                               this);
      sd_bus_request_name(bus, "org.freedesktop.FileManager1", 0);
    }
    ready_ = true;
    while (!stop_) {
      // A positive result means something was handled and more may be queued, so the loop waits
      // only when the queue is empty. The wait is in microseconds: 50 ms at most before stop_ is
      // looked at again.
      if (sd_bus_process(bus, nullptr) > 0) continue;
      sd_bus_wait(bus, 50'000);
    }
    sd_bus_slot_unref(a);
    // Null when no file manager was served, which the unref accepts.
    sd_bus_slot_unref(b);
    sd_bus_flush_close_unref(bus);
  }

  bool file_manager_;
  std::thread thread_;
  std::atomic<bool> ready_{false}, stop_{false};
  std::mutex mutex_;
  std::vector<Call> calls_;
};

TEST(FileOpener, FilesGoToThePortalAsDescriptorsAndShowItemsNamesTheirUri) {
  // Declared before the desktop, so it is destroyed after it and the thread can still close its
  // connection properly.
  fixture::PrivateBus bus;
  if (!bus.ok()) GTEST_SKIP() << "no dbus-daemon";
  FakeDesktop desktop(true);
  ASSERT_TRUE(desktop.ready());
  fixture::TempFolder folder("zd-opener-files");
  const fs::path file = folder.path() / "report 1.pdf";
  fixture::write_text_file(file, "pdf");

  ASSERT_TRUE(platform::desktop_open(file));
  ASSERT_TRUE(platform::desktop_open_with(file));
  ASSERT_TRUE(platform::desktop_show_item(file));
  const auto calls = desktop.calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].what, "open-file");
  EXPECT_EQ(calls[0].path, file.string());
  EXPECT_FALSE(calls[0].ask);
  EXPECT_EQ(calls[1].what, "open-file");
  EXPECT_TRUE(calls[1].ask);
  EXPECT_EQ(calls[2].what, "show-items");
  // The blank in "report 1.pdf" is escaped in the URI, while the path read from the descriptor
  // above keeps it as it is.
  EXPECT_EQ(calls[2].path, "file://" + folder.path().string() + "/report%201.pdf");
}

TEST(FileOpener, WithoutAFileManagerShowingFailsAndAMissingFileIsNotOpened) {
  fixture::PrivateBus bus;
  if (!bus.ok()) GTEST_SKIP() << "no dbus-daemon";
  FakeDesktop desktop(false);
  ASSERT_TRUE(desktop.ready());
  fixture::TempFolder folder("zd-opener-files");
  const fs::path file = folder.path() / "a.iso";
  fixture::write_text_file(file, "iso");
  EXPECT_FALSE(platform::desktop_show_item(file));
  EXPECT_FALSE(platform::desktop_open_with(folder.path() / "gone.iso"));
  // Nothing reached the portal either: a failed show does not fall back to opening the file, and
  // the missing file is refused before any OpenFile call.
  EXPECT_TRUE(desktop.calls().empty());
}

}  // namespace
