/*
 * Lets a test look at and operate a program's windows, either in its own process or in another one
 * over a local socket. Link picks the route for each request and both routes answer in the same
 * types, so the waiting methods above it needn't know which is in use. Those methods poll: they
 * take a fresh snapshot, test it, and pause until the condition holds or the deadline passes.
 * Windows are followed by key and nodes by id, as the snapshots themselves don't change.
 */
#include "testing/ui_driver.h"

#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/local/stream_protocol.hpp>
#include <asio/read_until.hpp>
#include <asio/streambuf.hpp>
#include <asio/write.hpp>
#include <istream>
#include <nlohmann/json.hpp>
#include <thread>

#include "i18n/placeholders.h"
#include "testing/poll_pause.h"
#include "ui/window/window_shell.h"
#include "ui/widgets/node_json.h"

namespace fixture {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// The windows of this process, read where they are kept: no request is written or parsed, so a
// test that polls them every few milliseconds spends its time on the window, not on its driver.
struct InProcess {
  std::vector<UiWindow> windows() { return widgets::node_windows(); }
  std::vector<UiNode> nodes(std::uint64_t window) {
    const auto table = widgets::node_table(window);
    return table ? table->nodes() : std::vector<UiNode>{};
  }
  // True means the request was queued, not that it has been carried out. It is queued before the
  // wake-up so that the woken UI can find it.
  bool act(std::uint64_t window, const widgets::ActionRequest& request) {
    const auto table = widgets::node_table(window);
    if (!table) return false;
    table->queue(request);
    window::wake_ui();
    return true;
  }
  bool type_text(std::uint64_t window, std::string_view text) {
    return widgets::type_text(window, std::string(text));
  }
  bool send_key(std::uint64_t window, std::string_view chord) {
    return widgets::send_key(window, std::string(chord));
  }
  bool screenshot(std::uint64_t window, const std::filesystem::path& png) {
    return widgets::save_screenshot(window, png);
  }
};

// An answer that couldn't be parsed is a discarded value, not an object, and so counts as a
// failure.
bool ok(const json& answer) { return answer.is_object() && answer.value("ok", false); }

// A program in test mode, over its driver socket.
struct OverSocket {
  // The socket is built on io, so io must stay declared first: members are destroyed in reverse
  // order.
  asio::io_context io;
  asio::local::stream_protocol::socket socket{io};
  // Kept between calls because read_until may take in more than one line; the surplus stays here
  // for the next call.
  asio::streambuf in;

  // Sends one line of JSON and blocks until one line comes back. dump() escapes line breaks inside
  // strings, so the added newline is the only one in the request. A socket error becomes an answer
  // with ok false, which callers treat like a refusal.
  json call(const json& request) {
    std::error_code ec;
    asio::write(socket, asio::buffer(request.dump() + "\n"), ec);
    if (!ec) asio::read_until(socket, in, '\n', ec);
    if (ec) return {{"ok", false}, {"error", ec.message()}};
    std::string line;
    std::istream stream(&in);
    std::getline(stream, line);
    // The false turns off exceptions: malformed text gives a discarded value instead.
    return json::parse(line, nullptr, false);
  }

  // A failed call looks the same as a program with no windows: an empty list. This lets a polling
  // caller simply look again.
  std::vector<UiWindow> windows() {
    const json answer = call({{"op", "windows"}});
    return ok(answer) ? answer.at("windows").get<std::vector<UiWindow>>() : std::vector<UiWindow>{};
  }
  std::vector<UiNode> nodes(std::uint64_t window) {
    const json answer = call({{"op", "nodes"}, {"window", window}});
    return ok(answer) ? answer.at("nodes").get<std::vector<UiNode>>() : std::vector<UiNode>{};
  }
  bool act(std::uint64_t window, const widgets::ActionRequest& request) {
    return ok(call({{"op", "act"},
                    {"window", window},
                    {"id", request.id},
                    {"action", widgets::action_name(request.action)},
                    {"value", request.value}}));
  }
  bool type_text(std::uint64_t window, std::string_view text) {
    return ok(call({{"op", "type"}, {"window", window}, {"text", text}}));
  }
  bool send_key(std::uint64_t window, std::string_view chord) {
    return ok(call({{"op", "key"}, {"window", window}, {"key", chord}}));
  }
  bool screenshot(std::uint64_t window, const std::filesystem::path& png) {
    return ok(call({{"op", "screenshot"}, {"window", window}, {"path", png.string()}}));
  }
};

// The pause between two looks at the program's tables: about a frame.
constexpr std::chrono::milliseconds kPoll{5};

}  // namespace

// Carries the driver's requests to the program: to this process's node tables, or over a
// test-mode program's socket.
struct UiDriver::Link {
  std::unique_ptr<OverSocket> socket;  // none: the windows of this process
  InProcess here;

  std::vector<UiWindow> windows() { return socket ? socket->windows() : here.windows(); }
  std::vector<UiNode> nodes(std::uint64_t window) { return socket ? socket->nodes(window) : here.nodes(window); }
  bool act(std::uint64_t window, const widgets::ActionRequest& request) {
    return socket ? socket->act(window, request) : here.act(window, request);
  }
  bool type_text(std::uint64_t window, std::string_view text) {
    return socket ? socket->type_text(window, text) : here.type_text(window, text);
  }
  bool send_key(std::uint64_t window, std::string_view chord) {
    return socket ? socket->send_key(window, chord) : here.send_key(window, chord);
  }
  bool screenshot(std::uint64_t window, const std::filesystem::path& png) {
    return socket ? socket->screenshot(window, png) : here.screenshot(window, png);
  }
};

// The new Link has no socket, so this driver works on the windows of its own process.
UiDriver::UiDriver() : link_(std::make_unique<Link>()) {}
UiDriver::UiDriver(std::unique_ptr<Link> link) : link_(std::move(link)) {}
// The destructor and moves are defined here because unique_ptr needs the complete Link to delete
// it.
UiDriver::~UiDriver() = default;
UiDriver::UiDriver(UiDriver&&) noexcept = default;
UiDriver& UiDriver::operator=(UiDriver&&) noexcept = default;

// Retries until the program has its socket open, so it can be called right after the program
// starts. At least one attempt is made even when wait is zero, and on failure the error is that of
// the last attempt.
std::expected<UiDriver, std::string> UiDriver::connect(const std::filesystem::path& socket,
                                                       std::chrono::milliseconds wait) {
  auto remote = std::make_unique<OverSocket>();
  const auto deadline = Clock::now() + wait;
  std::error_code ec;
  do {
    // A failed connect leaves the socket open in an unspecified state, so each attempt starts from
    // a closed one; connect then opens it again. Closing one that was never opened does nothing,
    // and connect overwrites ec.
    remote->socket.close(ec);
    remote->socket.connect(asio::local::stream_protocol::endpoint(socket.string()), ec);
    if (!ec) {
      auto link = std::make_unique<Link>();
      link->socket = std::move(remote);
      return UiDriver(std::move(link));
    }
    std::this_thread::sleep_for(kPoll);
  } while (Clock::now() < deadline);
  return std::unexpected(socket.string() + ": " + ec.message());
}

std::vector<UiWindow> UiDriver::windows() { return link_->windows(); }

// Compares the title as given, without stripping isolates as wait_for_window does. Zero means
// either no such window or one that has drawn no frame.
std::uint64_t UiDriver::frames_of(std::string_view title) {
  for (const UiWindow& w : windows())
    if (w.title == title) return w.frames;
  return 0;
}

std::uint64_t UiDriver::frames_of(const UiWindow& window) {
  for (const UiWindow& w : windows())
    if (w.key == window.key) return w.frames;
  return 0;
}

std::optional<UiWindow> UiDriver::wait_for_window(std::string_view title, std::chrono::milliseconds wait) {
  // Titles reach the window manager, and so the window list, without their direction isolates.
  const std::string wanted = intl::without_isolates(title);
  const auto deadline = Clock::now() + wait;
  for (;;) {
    // A listed window may not have drawn yet; requiring a frame keeps callers from getting one
    // with nothing shown.
    for (const UiWindow& w : windows())
      if (w.title == wanted && w.frames > 0) return w;
    // The deadline is tested after the look, so a wait of zero still looks once.
    if (Clock::now() >= deadline) return std::nullopt;
    // deadline - wait is the moment the waiting began.
    pause_before_next_look(deadline - wait);
  }
}

// Stillness is counted in frames the window draws, not in time. If a change of place or size is
// seen at frame 12 and frames is 3, the window is returned once it reaches frame 15. A window that
// stops drawing before then runs into the deadline. The result is empty both when that happens and
// when the window has closed.
std::optional<UiWindow> UiDriver::wait_until_still(const UiWindow& window, std::uint64_t frames,
                                                   std::chrono::milliseconds wait) {
  // The caller's snapshot is the starting point, so a move made since it was taken counts as a
  // change.
  UiWindow placed = window;
  std::uint64_t still_since = placed.frames;
  const auto deadline = Clock::now() + wait;
  for (;;) {
    bool open = false;
    for (const UiWindow& w : windows()) {
      if (w.key != window.key) continue;
      open = true;
      // The comparison must come before placed is replaced, or no change would ever be seen.
      if (w.x != placed.x || w.y != placed.y || w.width != placed.width || w.height != placed.height) still_since = w.frames;
      placed = w;
    }
    if (!open) return std::nullopt;
    if (placed.frames >= still_since + frames) return placed;
    if (Clock::now() >= deadline) return std::nullopt;
    pause_before_next_look(deadline - wait);
  }
}

std::vector<UiNode> UiDriver::nodes(const UiWindow& window) { return link_->nodes(window.key); }

// The first match wins when several nodes share a role and name. nodes() returns a vector of its
// own, so the match can be moved out of it.
std::optional<UiNode> UiDriver::find_node(const UiWindow& window, widgets::NodeRole role, std::string_view name) {
  for (UiNode& n : nodes(window))
    if (n.role == role && n.name == name) return std::move(n);
  return std::nullopt;
}

// An empty optional means there is no such node; a node whose value is empty gives an empty
// string.
std::optional<std::string> UiDriver::value(const UiWindow& window, widgets::NodeRole role, std::string_view name) {
  auto n = find_node(window, role, name);
  return n ? std::optional<std::string>(std::move(n->value)) : std::nullopt;
}

// The node is looked up afresh on each round, so holds sees its current state and the node may
// appear late or be replaced meanwhile. Without holds, being there is enough.
std::optional<UiNode> UiDriver::wait_for_node(const UiWindow& window, widgets::NodeRole role, std::string_view name,
                                              const std::function<bool(const UiNode&)>& holds,
                                              std::chrono::milliseconds wait) {
  const auto deadline = Clock::now() + wait;
  for (;;) {
    if (auto n = find_node(window, role, name); n && (!holds || holds(*n))) return n;
    if (Clock::now() >= deadline) return std::nullopt;
    pause_before_next_look(deadline - wait);
  }
}

// Only the id is taken from the node, which may come from an older snapshot. To see the effect of
// the action, follow up with wait_for_node, since a true result here needn't mean it has happened
// yet.
bool UiDriver::act(const UiWindow& window, const UiNode& node, widgets::NodeAction action, std::string_view value) {
  return link_->act(window.key, {node.id, action, std::string(value)});
}

bool UiDriver::type_text(const UiWindow& window, std::string_view text) { return link_->type_text(window.key, text); }

bool UiDriver::send_key(const UiWindow& window, std::string_view chord) { return link_->send_key(window.key, chord); }

bool UiDriver::screenshot(const UiWindow& window, const std::filesystem::path& png) {
  return link_->screenshot(window.key, png);
}

}  // namespace fixture
