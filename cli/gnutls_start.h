#pragma once
// GnuTLS's start when it is loaded, which the launcher (and the entry, `zarodownload`) turns off for
// the program it starts. GnuTLS
// comes along with libcurl (through its RTMP and LDAP libraries, which start it themselves when they
// are used) and otherwise starts itself before main: most of a millisecond of a small download for a
// library the front and the torrent program never call. The launcher sets kGnutlsNoStart to "1"
// only where the user has not set it, and says so with kGnutlsNoStartByLauncher, so that the
// programs can give the user's environment back to what they become or start. Names only: the
// launcher includes this without linking any module.

namespace cli {

// GnuTLS's own variable: "1" skips its start when loaded.
inline constexpr const char* kGnutlsNoStart = "GNUTLS_NO_IMPLICIT_INIT";
// Set by the launcher or the entry when it set kGnutlsNoStart itself.
inline constexpr const char* kGnutlsNoStartByLauncher = "VORQ_LAUNCHER_GNUTLS_NO_START";

}  // namespace cli
