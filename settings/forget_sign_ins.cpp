/*
 * Removes each credential listed under a service name and returns an exit code; the overload
 * without parameters supplies the Secret Service backend and the standard streams.
 */
#include "settings/forget_sign_ins.h"

#include "settings/keychain.h"

namespace secrets {

int forget_sign_ins(KeyringBackend& backend, const std::string& service, std::FILE* out, std::FILE* err) {
  // No credential store at all means nothing was ever kept there: nothing to forget, no noise.
  if (backend.probe() == KeyringBackend::Probe::unavailable) return 0;
  const auto fail = [&](const std::string& text) {
    std::fprintf(err, "Error: %s\n", text.c_str());
    std::fflush(err);
    return 1;
  };
  auto targets = backend.list(service);
  if (!targets) return fail(targets.error());
  for (const auto& target : *targets) {
    // Leaves at the first failure, so the count below is printed only when each listed entry was
    // removed; an empty list prints 0.
    if (auto removed = backend.remove(Entry{service, target}); !removed) return fail(removed.error());
  }
  std::fprintf(out, "%zu sign-in(s) removed from the keychain\n", targets->size());
  std::fflush(out);
  return 0;
}

int forget_sign_ins() {
  const auto backend = make_secret_service_backend();
  return forget_sign_ins(*backend, keychain_service_name(), stdout, stderr);
}

}  // namespace secrets
