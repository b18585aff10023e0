#pragma once
// The entry of zarodownload-nmhost: `--register` / `--unregister` (with `--all-users` anywhere for
// the system folders), `--safari` and `--package-manifests` refused on this system, and every other
// first argument a browser start: only the program's own extension is served. Failures are one
// line "zarodownload-nmhost: {}" on standard error and exit code 1.

namespace nmhost {

int main(int argc, char** argv);

}  // namespace nmhost
