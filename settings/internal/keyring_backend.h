#pragma once
// The desktop's credential store as the sign-in worker sees it. Every call blocks and is made on
// the "sign-ins" thread only.

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace secrets {

struct Entry {  // (service, target); target = scope tag "/" entry key
  std::string service;
  std::string target;
  auto operator<=>(const Entry&) const = default;
};

class KeyringBackend {
 public:
  enum class Probe { ready, locked, unavailable };
  virtual ~KeyringBackend() = default;

  // Whether entries can be written now without asking the user anything.
  virtual Probe probe() = 0;
  virtual std::expected<void, std::string> store(const Entry& entry, const std::string& label,
                                                 const std::string& secret) = 0;
  // The secret; nullopt when there is no such entry; an error when it can't be read (locked...).
  virtual std::expected<std::optional<std::string>, std::string> lookup(const Entry& entry) = 0;
  // Targets of every entry kept under `service`.
  virtual std::expected<std::vector<std::string>, std::string> list(const std::string& service) = 0;
  virtual std::expected<void, std::string> remove(const Entry& entry) = 0;
  // From any thread: the call under way, and every later one, ends at once without an answer
  // (the keychain is going away, and a store that never answers must not hold up the program's end).
  virtual void cancel() {}
};

// The Secret Service of the session bus (libsecret), entries under the attributes
// {service, key = target} in the default collection.
std::unique_ptr<KeyringBackend> make_secret_service_backend();

}  // namespace secrets
