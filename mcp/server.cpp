#include "mcp/server.h"

#include "core/json_text.h"
#include "core/json_value.h"
#include "mcp/app_channel.h"
#include "mcp/internal/call_threads.h"
#include "mcp/internal/line_writer.h"
#include "mcp/internal/line_reader.h"
#include "mcp/tools.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace mcp {
namespace {

constexpr std::string_view kInstructions =
    "Controls Zaro Download, the download manager running on this computer. list_downloads shows its downloads with "
    "their ids; pause_downloads, resume_downloads and remove_downloads act on those ids; add_download adds an address "
    "(http, https, ftp, ftps or a magnet link); start_queue starts the main download queue. Listing and acting on "
    "downloads needs the app's automation API, which the user turns on with `zarodownload-cli api on`. Sizes and "
    "speeds are in bytes and bytes per second.";

// Newest first: an assistant asking for a revision we know gets it, any other gets the newest.
constexpr std::array<std::string_view, 4> kProtocolVersions{"2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05"};

constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;

// The longest message read: far above any tool call's arguments, and a bound on what a client's
// runaway line costs.
constexpr std::size_t kMaxMessageBytes = 4 << 20;

// The request id as written (a number or a string), "null" when unknown.
std::string id_text(const json::Value* id) {
  if (!id) return "null";
  if (id->kind() == json::Value::Kind::Number) return id->number_text();
  if (const std::string* s = id->as_string()) return json::quoted(*s);
  return "null";
}

std::string result_line(const std::string& id, std::string_view result) {
  return R"({"jsonrpc":"2.0","id":)" + id + R"(,"result":)" + std::string(result) + "}";
}

std::string error_line(const std::string& id, int code, std::string_view message) {
  return R"({"jsonrpc":"2.0","id":)" + id + R"(,"error":{"code":)" + std::to_string(code) +
         R"(,"message":)" + json::quoted(message) + "}}";
}

std::string initialize_result(const json::Value& params) {
  std::string_view version = kProtocolVersions.front();
  if (const json::Value* asked = params.find("protocolVersion")) {
    if (const std::string* s = asked->as_string()) {
      if (std::find(kProtocolVersions.begin(), kProtocolVersions.end(), *s) != kProtocolVersions.end()) version = *s;
    }
  }
  std::string out = R"({"protocolVersion":)" + json::quoted(version) +
                    R"(,"capabilities":{"tools":{}},"serverInfo":{"name":)" + json::quoted(kServerName) +
                    R"(,"version":)" + json::quoted(kVersion) + R"(},"instructions":)" + json::quoted(kInstructions) +
                    "}";
  return out;
}

std::string tools_list_result(const ToolServer& tools) {
  std::string out = R"({"tools":[)";
  bool first = true;
  for (const ToolEntry& tool : tools.tools()) {
    if (!first) out += ',';
    first = false;
    out += R"({"name":)" + json::quoted(tool.name) + R"(,"description":)" + json::quoted(tool.description) +
           R"(,"inputSchema":)" + std::string(tool.input_schema) + R"(,"annotations":)" + std::string(tool.annotations) +
           "}";
  }
  return out + "]}";
}

std::string tool_result(const ToolOutcome& outcome) {
  return R"({"content":[{"type":"text","text":)" + json::quoted(outcome.text) + R"(}],"isError":)" +
         (outcome.is_error ? "true" : "false") + "}";
}

struct Message {
  json::Value value;
  const json::Value* id = nullptr;  // null for notifications and answers
  std::string method;
  bool answer = false;  // to a request of ours (we send none)
  const json::Value* params = nullptr;
};

// A JSON-RPC request, notification or answer, or the error line to answer it with.
std::expected<Message, std::string> read_message(const std::string& line) {
  auto parsed = json::parse(line);
  if (!parsed) return std::unexpected(error_line("null", kParseError, "Parse error: " + parsed.error().text()));
  Message m;
  m.value = std::move(*parsed);
  if (m.value.kind() != json::Value::Kind::Object) {
    return std::unexpected(error_line("null", kInvalidRequest, "Invalid Request"));
  }
  m.id = m.value.find("id");
  if (m.id && m.id->is_null()) m.id = nullptr;
  if (m.id && m.id->kind() != json::Value::Kind::Number && m.id->kind() != json::Value::Kind::String) {
    return std::unexpected(error_line("null", kInvalidRequest, "Invalid Request: the id must be a string or a number"));
  }
  if (const json::Value* method = m.value.find("method")) {
    const std::string* s = method->as_string();
    if (!s) return std::unexpected(error_line(id_text(m.id), kInvalidRequest, "Invalid Request: the method must be a string"));
    m.method = *s;
  } else if (m.value.find("result") || m.value.find("error")) {
    m.answer = true;
  } else {
    // Neither a request nor an answer: left unanswered, the client would wait for ever.
    return std::unexpected(error_line(id_text(m.id), kInvalidRequest, "Invalid Request: no method"));
  }
  m.params = m.value.find("params");
  return m;
}

}  // namespace

std::expected<void, std::string> serve(int in_fd, int out_fd, const ToolServer& tools) {
  LineReader reader(in_fd, kMaxMessageBytes);
  LineWriter writer(out_fd);
  // As many call threads as requests the channel carries at once (more would only wait there),
  // and the next line is read only while fewer calls than twice that are in flight: a client that
  // writes thousands of calls at once waits in its pipe.
  constexpr auto kCallThreads = static_cast<std::size_t>(kRequestsInFlight);
  CallThreads calls({.threads = kCallThreads, .in_flight = 2 * kCallThreads});
  bool initialized = false;
  std::optional<std::string> failure;
  for (;;) {
    if (auto written = writer.failure()) {
      failure = std::move(written);
      break;
    }
    auto line = reader.next();
    if (!line) {
      failure = std::move(line.error());
      break;
    }
    if (!*line) {
      if (!initialized) failure = "connection closed: initialize request";
      break;
    }
    if ((*line)->too_long) {
      writer.line(error_line("null", kInvalidRequest,
                             "Invalid Request: a message longer than " + std::to_string(kMaxMessageBytes) + " bytes"));
      continue;
    }
    const std::string& text = (*line)->text;
    if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
    auto message = read_message(text);
    if (!message) {
      writer.line(std::move(message.error()));
      continue;
    }
    if (!message->id || message->answer) continue;  // notifications and answers need no reply
    const std::string id = id_text(message->id);
    if (message->method == "initialize") {
      if (initialized) {
        writer.line(error_line(id, kInvalidRequest, "Invalid Request: the session is already initialized"));
        continue;
      }
      static const json::Value kNoParams = json::Value::object({}, {});
      writer.line(result_line(id, initialize_result(message->params ? *message->params : kNoParams)));
      initialized = true;
    } else if (message->method == "ping") {
      writer.line(result_line(id, "{}"));
    } else if (!initialized) {
      // Only pings may come before the handshake; the session goes on once the client sends it.
      writer.line(error_line(id, kInvalidRequest, "Invalid Request: the first request must be initialize"));
    } else if (message->method == "tools/call") {
      const json::Value* params = message->params;
      const json::Value* name = params ? params->find("name") : nullptr;
      if (!name || !name->as_string()) {
        writer.line(error_line(id, kInvalidParams, "tools/call needs a tool name"));
        continue;
      }
      calls.start([&tools, &writer, id, message = std::move(*message)] {
        static const json::Value kEmpty = json::Value::object({}, {});
        const json::Value* arguments = message.params->find("arguments");
        if (!arguments || arguments->is_null()) arguments = &kEmpty;
        auto outcome = tools.call(*message.params->find("name")->as_string(), *arguments);
        if (outcome) writer.line(result_line(id, tool_result(*outcome)));
        else writer.line(error_line(id, kInvalidParams, outcome.error().message));
      });
    } else if (message->method == "tools/list") {
      writer.line(result_line(id, tools_list_result(tools)));
    } else {
      writer.line(error_line(id, kMethodNotFound, "Method not found: " + message->method));
    }
  }
  calls.join_all();
  if (!failure) failure = writer.failure();
  if (failure) return std::unexpected(std::move(*failure));
  return {};
}

}  // namespace mcp
