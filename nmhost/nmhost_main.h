#pragma once
// The entry of zarodownload-nmhost: `--help`, `--register` / `--unregister` (with `--all-users`
// anywhere for the system folders, or with a Chromium profile folder for a browser started with its
// own `--user-data-dir`), `--safari` and `--package-manifests` refused on this system, and every
// other first argument a browser start: only the program's own extension is served. Failures are
// one line "zarodownload-nmhost: {}" on standard error and exit code 1.

namespace nmhost {

int main(int argc, char** argv);

}  // namespace nmhost
