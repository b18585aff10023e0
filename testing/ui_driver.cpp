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
#include "ui/widgets/driver_commands.h"
#include "ui/widgets/node_json.h"

namespace fixture {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Carries one request to the program and brings its answer: a direct call in this process, or a
// line over the socket.
struct UiDriver::Link {
  asio::io_context io;
  std::optional<asio::local::stream_protocol::socket> socket;
  asio::streambuf in;

  json call(const json& request) {
    if (!socket) return json::parse(widgets::driver_command(request.dump()));
    std::error_code ec;
    asio::write(*socket, asio::buffer(request.dump() + "\n"), ec);
    if (!ec) asio::read_until(*socket, in, '\n', ec);
    if (ec) return {{"ok", false}, {"error", ec.message()}};
    std::string line;
    std::istream stream(&in);
    std::getline(stream, line);
    return json::parse(line, nullptr, false);
  }
};

namespace {

// The pause between two looks at the program's tables: about a frame.
constexpr std::chrono::milliseconds kPoll{5};

bool ok(const json& answer) { return answer.is_object() && answer.value("ok", false); }

}  // namespace

UiDriver::UiDriver() : link_(std::make_unique<Link>()) {}
UiDriver::UiDriver(std::unique_ptr<Link> link) : link_(std::move(link)) {}
UiDriver::~UiDriver() = default;
UiDriver::UiDriver(UiDriver&&) noexcept = default;
UiDriver& UiDriver::operator=(UiDriver&&) noexcept = default;

std::expected<UiDriver, std::string> UiDriver::connect(const std::filesystem::path& socket,
                                                       std::chrono::milliseconds wait) {
  auto link = std::make_unique<Link>();
  const auto deadline = Clock::now() + wait;
  std::error_code ec;
  do {
    link->socket.emplace(link->io);
    link->socket->connect(asio::local::stream_protocol::endpoint(socket.string()), ec);
    if (!ec) return UiDriver(std::move(link));
    std::this_thread::sleep_for(kPoll);
  } while (Clock::now() < deadline);
  return std::unexpected(socket.string() + ": " + ec.message());
}

std::vector<UiWindow> UiDriver::windows() {
  const json answer = link_->call({{"op", "windows"}});
  return ok(answer) ? answer.at("windows").get<std::vector<UiWindow>>() : std::vector<UiWindow>{};
}

std::optional<UiWindow> UiDriver::wait_for_window(std::string_view title, std::chrono::milliseconds wait) {
  // Titles reach the window manager, and so the window list, without their direction isolates.
  const std::string wanted = intl::without_isolates(title);
  const auto deadline = Clock::now() + wait;
  for (;;) {
    for (const UiWindow& w : windows())
      if (w.title == wanted && w.frames > 0) return w;
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(kPoll);
  }
}

std::optional<UiWindow> UiDriver::wait_until_still(const UiWindow& window, std::uint64_t frames,
                                                   std::chrono::milliseconds wait) {
  UiWindow placed = window;
  std::uint64_t still_since = placed.frames;
  const auto deadline = Clock::now() + wait;
  for (;;) {
    bool open = false;
    for (const UiWindow& w : windows()) {
      if (w.key != window.key) continue;
      open = true;
      if (w.x != placed.x || w.y != placed.y || w.width != placed.width || w.height != placed.height) still_since = w.frames;
      placed = w;
    }
    if (!open) return std::nullopt;
    if (placed.frames >= still_since + frames) return placed;
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(kPoll);
  }
}

std::vector<UiNode> UiDriver::nodes(const UiWindow& window) {
  const json answer = link_->call({{"op", "nodes"}, {"window", window.key}});
  return ok(answer) ? answer.at("nodes").get<std::vector<UiNode>>() : std::vector<UiNode>{};
}

std::optional<UiNode> UiDriver::find_node(const UiWindow& window, widgets::NodeRole role, std::string_view name) {
  for (UiNode& n : nodes(window))
    if (n.role == role && n.name == name) return std::move(n);
  return std::nullopt;
}

std::optional<std::string> UiDriver::value(const UiWindow& window, widgets::NodeRole role, std::string_view name) {
  auto n = find_node(window, role, name);
  return n ? std::optional<std::string>(std::move(n->value)) : std::nullopt;
}

std::optional<UiNode> UiDriver::wait_for_node(const UiWindow& window, widgets::NodeRole role, std::string_view name,
                                              const std::function<bool(const UiNode&)>& holds,
                                              std::chrono::milliseconds wait) {
  const auto deadline = Clock::now() + wait;
  for (;;) {
    if (auto n = find_node(window, role, name); n && (!holds || holds(*n))) return n;
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(kPoll);
  }
}

bool UiDriver::act(const UiWindow& window, const UiNode& node, widgets::NodeAction action, std::string_view value) {
  return ok(link_->call({{"op", "act"},
                         {"window", window.key},
                         {"id", node.id},
                         {"action", widgets::action_name(action)},
                         {"value", value}}));
}

bool UiDriver::type_text(const UiWindow& window, std::string_view text) {
  return ok(link_->call({{"op", "type"}, {"window", window.key}, {"text", text}}));
}

bool UiDriver::send_key(const UiWindow& window, std::string_view chord) {
  return ok(link_->call({{"op", "key"}, {"window", window.key}, {"key", chord}}));
}

bool UiDriver::screenshot(const UiWindow& window, const std::filesystem::path& png) {
  return ok(link_->call({{"op", "screenshot"}, {"window", window.key}, {"path", png.string()}}));
}

}  // namespace fixture
