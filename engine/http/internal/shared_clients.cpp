/*
 * Turns a client's configuration into a text key and looks it up, together with the runtime's
 * address, in one process-wide table of weak references. A live client found there is handed out
 * again; otherwise a new one is made and noted. The table's lock is held from the lookup until the
 * new client is stored, so two callers with equal settings cannot both make one.
 */
#include "engine/http/internal/shared_clients.h"

#include <map>
#include <mutex>
#include <utility>

namespace http {
namespace {

// The length in front keeps neighbouring fields apart whatever they contain: "ab" then "c" gives
// 2:ab;1:c; while "a" then "bc" gives 1:a;2:bc;.
void add(std::string& key, std::string_view field) {
  key += std::to_string(field.size());
  key += ':';
  key += field;
  key += ';';
}

void add(std::string& key, long long number) { add(key, std::to_string(number)); }

struct Registry {
  std::mutex lock;
  std::map<std::pair<const rt::Runtime*, std::string>, std::weak_ptr<Client>> clients;
};

Registry& registry() {
  static Registry* made = new Registry();  // never freed: clients may end during exit
  return *made;
}

}  // namespace

std::optional<std::string> sharing_key(const ClientConfig& c) {
  if (c.piece_placed) return std::nullopt;
  std::string key;
  add(key, c.connect_timeout.count());
  add(key, c.read_timeout.count());
  add(key, c.idle_lifetime.count());
  add(key, static_cast<long long>(c.idle_connections));
  add(key, static_cast<long long>(c.buffer_limit));
  add(key, c.tcp_nodelay ? 1 : 0);
  add(key, c.decode_content ? 1 : 0);
  add(key, static_cast<long long>(c.version));
  add(key, c.user_agent);
  add(key, static_cast<long long>(c.proxy.mode));
  add(key, c.proxy.url);
  // The letter tells an empty name from an absent one: the first adds 1:u; and the second 0:;.
  add(key, c.proxy.username ? "u" + *c.proxy.username : std::string());
  add(key, c.proxy.password ? "p" + *c.proxy.password : std::string());
  add(key, c.interface);
  // The count goes in first, so an entry of this list cannot pass for one of the next.
  add(key, static_cast<long long>(c.resolve.size()));
  for (const auto& entry : c.resolve) add(key, entry);
  add(key, static_cast<long long>(c.connect_to.size()));
  for (const auto& entry : c.connect_to) add(key, entry);
  add(key, c.tls.ca_file);
  add(key, c.tls.ca_path);
  add(key, c.tls.verify_peer ? 1 : 0);
  add(key, c.tls.verify_host ? 1 : 0);
  return key;
}

Result<std::shared_ptr<Client>> shared_client(rt::Runtime& runtime, ClientConfig config) {
  auto key = sharing_key(config);
  if (!key) return Client::create(runtime, std::move(config));
  Registry& r = registry();
  const std::lock_guard guard(r.lock);
  auto slot = std::make_pair(static_cast<const rt::Runtime*>(&runtime), std::move(*key));
  if (auto it = r.clients.find(slot); it != r.clients.end()) {
    // An entry can outlive its client; lock() then gives null and a new client is made below.
    if (auto client = it->second.lock()) return client;
  }
  auto made = Client::create(runtime, std::move(config));
  if (!made) return made;
  // Transports no download holds any more leave the table as new ones come.
  std::erase_if(r.clients, [](const auto& entry) { return entry.second.expired(); });
  r.clients.insert_or_assign(std::move(slot), *made);
  return made;
}

}  // namespace http
