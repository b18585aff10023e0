#pragma once
// `zarodownload --forget-sign-ins`: removes every sign-in that any copy of the program kept in the
// desktop's credential store under its service name, whatever data folder it belongs to.

#include <cstdio>
#include <string>

#include "settings/internal/keyring_backend.h"

namespace secrets {

// Lists the service's entries and removes them in list order. Prints "{n} sign-in(s) removed from
// the keychain" on `out` and gives 0; without a credential store prints nothing and gives 0; on the
// first failure prints "Error: {text}" on `err` and gives 1 (entries removed until then stay
// removed). Blocking; the calling thread makes the credential-store calls.
int forget_sign_ins(KeyringBackend& backend, const std::string& service, std::FILE* out, std::FILE* err);

// The same with the Secret Service of the session bus and the program's service name, printing on
// standard output and standard error.
int forget_sign_ins();

}  // namespace secrets
