#pragma once
// HTTP transports shared by the downloads of one runtime: downloads whose clients would be set up
// alike (the same proxy, binding, name answers, time-outs, agent, trust settings) send through one
// transport, so the next download from a server takes a connection the last one left open instead
// of connecting again, and a burst of small downloads does not set up and tear down a connection
// pool for each. A transport is kept only while a download uses it.

#include "engine/http/internal/http_transport.h"

#include <memory>
#include <optional>
#include <string>

namespace http {

// Everything of a configuration that sets a transport up, as one text; nothing for one that must
// not be shared (one with a test hook).
[[nodiscard]] std::optional<std::string> sharing_key(const ClientConfig& config);

// A transport of this configuration already in use on the runtime, else a new one (fails as
// Client::create does).
[[nodiscard]] Result<std::shared_ptr<Client>> shared_client(rt::Runtime& runtime, ClientConfig config);

}  // namespace http
