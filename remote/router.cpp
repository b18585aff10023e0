/*
 * Takes one request from its first checks to a finished answer. route refuses stale connections,
 * unknown hosts and foreign origins, then calls routes, which matches path and method against
 * kRoutes and either returns a page file or goes on to handle_api. Texts and pairing are answered
 * there without a token; the other API paths must first get their device from authorize. Work for
 * the application goes out through ask and blocks the calling thread. Shared state sits in
 * ServiceCore under devices_mu and pairing_mu, which are held one at a time here.
 */
#include "remote/router.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "core/log.h"
#include "core/utf8.h"
#include "core/white_space.h"
#include "remote/api_bodies.h"
#include "remote/host_rules.h"
#include "remote/internal/service_core.h"
#include "remote/page_files.h"

namespace remote {

namespace {

const logging::Logger& http_log() {
  static const auto logger = logging::get("vorq_remote::http");
  return logger;
}

// default-src is 'none', so a kind of content loads only if a directive here names it. Scripts and
// styles have to be files of this service, as inline ones do not run. A page that starts to use
// fonts, for instance, needs a new directive.
constexpr std::string_view kPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'self'; "
    "manifest-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// A missing value and one that fails visible_ascii both become an empty view, which host_allowed
// refuses. The result points at the same bytes as value and lives no longer than they do.
std::string_view visible(std::optional<std::string_view> value) {
  return value && visible_ascii(*value) ? *value : std::string_view();
}

// Token check: "Bearer " then 1 to 128 bytes once trimmed.
std::optional<Device> authorize(ServiceCore& core, const Request& request) {
  const auto value = request.header("authorization");
  if (!value || !visible_ascii(*value) || !value->starts_with("Bearer ")) return std::nullopt;
  // "Bearer " is 7 bytes, so "Bearer   abc " ends up as "abc" after the two loops.
  std::string_view token = value->substr(7);
  while (!token.empty() && (token.front() == ' ' || token.front() == '\t')) token.remove_prefix(1);
  while (!token.empty() && (token.back() == ' ' || token.back() == '\t')) token.remove_suffix(1);
  if (token.empty() || token.size() > 128) return std::nullopt;
  // Even this lookup needs the lock, since check_token marks the device as seen and may write the
  // device file. The Device is returned by value, so the caller can use it once the lock is gone.
  std::lock_guard lock(core.devices_mu);
  return check_token(core.devices, token);
}

// No answer means that the application did not take the request in time or dropped it unanswered;
// both give 503. An answer is passed on unchanged, so it must already be JSON.
Response ask(ServiceCore& core, ipc::LaunchRequest request) {
  auto answer = core.ask_app(std::move(request));
  if (!answer) return error_answer(503, "no-answer");
  return json_answer(200, std::move(*answer));
}

// The body is read before the code is tried, so a malformed body costs no try. Each lock is
// released before the next is taken, and on_change and wake run with neither held, so a callback
// that takes one of them does not deadlock.
Response handle_pair(ServiceCore& core, const Request& request) {
  auto body = read_pair_body(request);
  if (!body) return body.error();
  // The address without its port, so a new connection from the same client is still the same
  // client to try_code.
  const auto client = request.peer.address();
  PairOutcome outcome;
  {
    std::lock_guard lock(core.pairing_mu);
    outcome = core.pairing.try_code(body->code, client, Steady::now());
  }
  switch (outcome.kind) {
    case PairOutcome::Kind::too_soon:
      return error_answer(429, "too-soon");
    case PairOutcome::Kind::no_code:
      return error_answer(410, "no-code");
    case PairOutcome::Kind::locked_out:
      http_log().info("remote control: a pairing code from {}, which has no tries left", client.to_string());
      return json_answer(429, "{\"code\":\"locked-out\",\"error\":\"too many wrong codes from this address\",\"wait\":" +
                                  std::to_string(outcome.wait.count()) + "}");
    case PairOutcome::Kind::wrong_code:
      http_log().info("remote control: a wrong pairing code ({})", client.to_string());
      return json_answer(403, "{\"code\":\"wrong-code\",\"error\":\"wrong code\",\"left\":" + std::to_string(outcome.left) + "}");
    case PairOutcome::Kind::paired:
      break;
  }
  // The plain token has to be kept for the answer below: the device file holds only its hash, so
  // it cannot be read back later.
  NewDevice made;
  {
    std::lock_guard lock(core.devices_mu);
    made = add_device(core.devices, body->name);
  }
  {
    std::lock_guard lock(core.pairing_mu);
    core.pairing.set_paired_name(made.device.name);
  }
  core.note_paired_address(client);
  http_log().info("remote control: {} paired ({})", made.device.name, client.to_string());
  if (core.on_change) core.on_change();
  if (core.inbox && core.inbox->wake) core.inbox->wake();
  std::string name_json;
  {
    // The stored name as a JSON string.
    name_json = "\"";
    for (const unsigned char c : made.device.name) {
      if (c == '"' || c == '\\') {
        name_json += '\\';
        name_json += static_cast<char>(c);
      } else if (c < 0x20) {
        // The escape takes six characters and the closing null a seventh.
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", c);
        name_json += buf;
      } else {
        name_json += static_cast<char>(c);
      }
    }
    name_json += "\"";
  }
  return json_answer(200, "{\"id\":\"" + made.device.id + "\",\"name\":" + name_json + ",\"token\":\"" + made.token + "\"}");
}

// Expects a path that routes has found in kRoutes, with its method checked. The read_ functions
// give either values or a ready refusal, which is returned as it is. The code after the last path
// check takes whatever is left as /api/queue, so a new API route needs its own branch here or it
// is read as a queue request.
Response handle_api(ServeContext& context, const Request& request, std::string_view path) {
  auto& core = *context.core;
  if (path == "/api/texts") {
    auto query = read_texts_query(request.query());
    if (!query) return query.error();
    const std::string lang(utf8::prefix(query->lang, 200, query->lang.size()));
    PageTexts texts;
    // Without a texts callback the page still gets 200, with a default PageTexts.
    if (core.texts) texts = core.texts(lang);
    return json_answer(200, page_texts_json(texts));
  }
  if (path == "/api/pair") return handle_pair(core, request);

  const auto device = authorize(core, request);
  if (!device) return error_answer(401, "not-paired");
  core.note_paired_address(request.peer.address());

  if (path == "/api/list") {
    ipc::LaunchRequest r;
    r.query = "list";
    return ask(core, std::move(r));
  }
  if (path == "/api/forget") {
    bool shrank = false;
    {
      // authorize has released the lock since it found the device, so another request may have
      // removed it meanwhile. Then forget_device returns false, nothing is saved, and the client
      // still gets 204.
      std::lock_guard lock(core.devices_mu);
      shrank = forget_device(core.devices, device->id);
      if (shrank) save_devices(core.devices);
    }
    if (core.on_change) core.on_change();
    return Response{.status = 204, .headers = {}, .body = {}};
  }
  if (path == "/api/add") {
    auto body = read_add_body(request);
    if (!body) return body.error();
    const auto url = white_space::trim(body->url);
    // The limit applies after trimming: 8192 bytes pass, 8193 are refused.
    if (url.empty() || url.size() > 8192) return error_answer(400, "bad-address");
    ipc::LaunchRequest r;
    r.url = std::string(url);
    // An empty string counts as not given, so the field stays unset.
    if (body->category && !body->category->empty()) r.category = body->category;
    if (body->queue && !body->queue->empty()) r.queue = body->queue;
    // The flag is turned round: the body ["x",null,"q"] leaves start false, so later becomes true.
    r.later = !body->start;
    r.silent = true;
    return ask(core, std::move(r));
  }
  if (path == "/api/torrent") {
    auto query = read_torrent_query(request.query());
    if (!query) return query.error();
    if (request.body_too_large) return text_answer(413, "Failed to buffer the request body: length limit exceeded");
    // A torrent file is a bencoded dictionary, which begins with 'd'. The check for an empty body
    // must come first, because front() on an empty string is undefined.
    if (request.body.empty() || request.body.front() != 'd') return error_answer(400, "not-a-torrent");
    ipc::LaunchRequest r;
    r.torrent = request.body;
    // No check for empty text is needed here, unlike in /api/add: read_torrent_query already reads
    // "category=" as absent.
    r.category = query->category;
    r.queue = query->queue;
    r.later = !query->start;
    r.silent = true;
    return ask(core, std::move(r));
  }
  if (path == "/api/act") {
    auto body = read_act_body(request);
    if (!body) return body.error();
    static constexpr std::array<std::string_view, 4> kActions{"pause", "start", "remove", "delete"};
    // Actions must match exactly, so "Pause" is refused. 10000 ids still pass, and an empty list
    // does too.
    if (std::find(kActions.begin(), kActions.end(), body->action) == kActions.end() || body->ids.size() > 10000)
      return error_answer(400, "bad-action");
    ipc::LaunchRequest r;
    r.action = body->action;
    r.ids = std::move(body->ids);
    return ask(core, std::move(r));
  }
  // /api/queue
  auto body = read_queue_body(request);
  if (!body) return body.error();
  ipc::LaunchRequest r;
  r.action = body->start ? "start_queue" : "stop_queue";
  r.queue = body->name;
  return ask(core, std::move(r));
}

struct RouteEntry {
  std::string_view path;
  bool get;  // GET (and HEAD), else POST
};

// The count is part of the type. Set too high, it would leave entries with an empty path at the
// end; set too low, it does not compile.
constexpr std::array<RouteEntry, 13> kRoutes{{
    {"/", true},
    {"/app.js", true},
    {"/app.css", true},
    {"/icon.png", true},
    {"/manifest.webmanifest", true},
    {"/api/texts", true},
    {"/api/pair", false},
    {"/api/list", true},
    {"/api/add", false},
    {"/api/torrent", false},
    {"/api/act", false},
    {"/api/queue", false},
    {"/api/forget", false},
}};

// The path is looked up before the method, so an unknown path is 404 whatever the method, while a
// POST to /api/list is 405 with "GET,HEAD".
Response routes(ServeContext& context, const Request& request) {
  const auto path = request.path();
  const auto entry = std::find_if(kRoutes.begin(), kRoutes.end(), [&](const RouteEntry& e) { return e.path == path; });
  if (entry == kRoutes.end()) return Response{.status = 404, .headers = {}, .body = {}};
  const bool method_ok = entry->get ? (request.method == "GET" || request.method == "HEAD") : request.method == "POST";
  if (!method_ok) {
    Response r{.status = 405, .headers = {}, .body = {}};
    r.set("allow", entry->get ? "GET,HEAD" : "POST");
    return r;
  }
  // Page files need no token, so that a browser can load the page before it is paired.
  if (!path.starts_with("/api/")) {
    const auto file = page_file(path);
    Response r{.status = 200, .headers = {}, .body = std::string(file.bytes)};
    r.set("content-type", std::string(file.content_type));
    return r;
  }
  return handle_api(context, request, path);
}

}  // namespace

// Any path but /api/torrent, even an unknown one, gets the small limit.
std::size_t body_limit(std::string_view path) { return path == "/api/torrent" ? kTorrentBodyLimit : kJsonBodyLimit; }

// These are the paths whose branch in handle_api ends in ask. A new one has to be added here as
// well, or its wait would hold up a runtime worker.
bool waits_for_app(std::string_view path) {
  return path == "/api/list" || path == "/api/add" || path == "/api/torrent" || path == "/api/act" || path == "/api/queue";
}

Response route(ServeContext& context, const Request& request) {
  if (context.core->current_generation() != context.generation) return error_answer(503, "stopped");
  // A request naming its host twice is malformed (RFC 9112 3.2): which of the two a proxy in front
  // of us took is unknown.
  if (std::count_if(request.headers.begin(), request.headers.end(), [](const auto& h) { return h.first == "host"; }) > 1)
    return error_answer(400, "duplicate-host");
  const std::string_view host = visible(request.header("host"));
  if (!host_allowed(host_without_port(host), context.hosts, context.computer)) return error_answer(421, "unknown-host");
  const auto path = request.path();
  if (path.size() >= 5 && path.starts_with("/api/")) {
    const auto origin = request.header("origin");
    if (!origin_allowed(origin, request.header("sec-fetch-site"), host)) return error_answer(403, "other-origin");
  }
  // The refusals above return without the headers set below; a 404, a 405 or an API error from
  // routes does get them.
  Response answer = routes(context, request);
  answer.set("content-security-policy", std::string(kPolicy));
  answer.set("x-content-type-options", "nosniff");
  answer.set("x-frame-options", "DENY");
  answer.set("referrer-policy", "no-referrer");
  answer.set("cache-control", "no-store");
  answer.set("cross-origin-opener-policy", "same-origin");
  answer.set("cross-origin-resource-policy", "same-origin");
  return answer;
}

}  // namespace remote
