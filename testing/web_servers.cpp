#include "testing/web_servers.h"

#include "testing/child_process.h"

#include <openssl/evp.h>
#include <pwd.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <stdexcept>

namespace fixture {
namespace {

// Matches do not overlap, since the search goes on behind each one found. `needle` must not be
// empty: the search would then never move forward.
std::size_t count_of(const std::string& text, const std::string& needle) {
  std::size_t n = 0;
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
  return n;
}

// "user:realm:" and the MD5 of "user:realm:password" in hexadecimal: an htdigest line.
std::string htdigest_line(const ProxyUser& user, std::string_view realm) {
  const std::string text = user.name + ':' + std::string(realm) + ':' + user.password;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1)
    throw std::runtime_error("MD5 failed");
  std::string hex;
  constexpr char kDigits[] = "0123456789abcdef";
  for (unsigned int i = 0; i < length; ++i) {
    // High half of the byte first, so 0x3A becomes "3a".
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 15];
  }
  return user.name + ':' + std::string(realm) + ':' + hex + '\n';
}

// http.server's own handler with only the copying of a file's bytes paced: a twentieth of the
// rate every 50 ms.
constexpr const char* kPacedServer = R"(import functools, http.server, sys, time
port, root, rate = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])
class Paced(http.server.SimpleHTTPRequestHandler):
    def copyfile(self, source, outputfile):
        chunk = max(1, rate // 20)
        while True:
            data = source.read(chunk)
            if not data:
                return
            outputfile.write(data)
            outputfile.flush()
            time.sleep(0.05)
handler = functools.partial(Paced, directory=root)
http.server.ThreadingHTTPServer(("127.0.0.1", port), handler).serve_forever()
)";

}  // namespace

WebServer::WebServer(std::string_view name) : ProxyProcess(name) {
  // Made here, before a derived constructor starts its server, because the command lines and
  // configurations name this folder.
  std::filesystem::create_directories(root());
  // A server started as root may serve as another user: the folder must be readable to it.
  ::chmod(folder().c_str(), 0755);
}

std::string WebServer::url(std::string_view path) const {
  std::string out = "http://127.0.0.1:" + std::to_string(port());
  if (path.empty() || path.front() != '/') out += '/';
  out += path;
  return out;
}

BusyboxHttpd::BusyboxHttpd() : WebServer("busybox-httpd") {
  start([&](std::uint16_t port) {
    return Command{kBusybox, {"httpd", "-f", "-v", "-p", "127.0.0.1:" + std::to_string(port), "-h", root().string()}};
  });
}

BusyboxHttpd::~BusyboxHttpd() = default;

std::size_t BusyboxHttpd::answers(int status) const {
  // The line end is part of the needle, so that answers(20) does not count "response:200".
  return count_of(output(), "response:" + std::to_string(status) + "\n");
}

bool PythonHttpServer::installed() { return std::filesystem::exists(kPython3); }

PythonHttpServer::PythonHttpServer(Options options) : WebServer("python-http") {
  start([&](std::uint16_t port) {
    // Without a rate python's stock module serves the files. In both commands -u turns off
    // python's output buffering, so a log line can be counted as soon as it is written.
    if (options.bytes_per_second == 0)
      return Command{kPython3, {"-u", "-m", "http.server", "--bind", "127.0.0.1", "--directory", root().string(),
                                std::to_string(port)}};
    // At 100000 bytes per second the script sends 5000 bytes and sleeps 50 ms, 20 times a second.
    // The rate is an upper bound, as the time for reading and writing comes on top; below 20 the
    // chunk stays at one byte.
    return Command{kPython3, {"-u", "-c", kPacedServer, std::to_string(port), root().string(),
                              std::to_string(options.bytes_per_second)}};
  });
}

PythonHttpServer::~PythonHttpServer() = default;

std::size_t PythonHttpServer::requests(std::string_view path) const {
  // The opening quote and " HTTP/" enclose the path, so "/a" does not count requests for "/a.txt"
  // or "/a?x=1". `path` must be written as the client sent it, with its leading '/' and any
  // escapes.
  return count_of(output(), "\"GET " + std::string(path) + " HTTP/");
}

bool LighttpdServer::installed() { return std::filesystem::exists(kLighttpd); }

LighttpdServer::LighttpdServer(Options options) : WebServer("lighttpd") {
  start([&](std::uint16_t port) {
    // Written inside the function because the port is known only here.
    const auto config = folder() / "lighttpd.conf";
    std::ostringstream c;
    c << "server.document-root = " << config_quoted(root()) << "\n"
      << "server.bind = \"127.0.0.1\"\n"
      << "server.port = " << port << "\n"
      << "server.range-requests = \"disable\"\n";
    // The line is left out for 0, which keeps lighttpd's own default of no limit.
    if (options.kbytes_per_second > 0) c << "connection.kbytes-per-second = " << options.kbytes_per_second << "\n";
    write_text_file(config, c.str());
    return Command{kLighttpd, {"-D", "-f", config.string()}};
  });
}

LighttpdServer::~LighttpdServer() = default;

ApacheServer::ApacheServer(ProxyUser user) : WebServer("apache") {
  const auto& dir = folder();
  // The realm is hashed into the Digest user file and also sent as AuthName below. The two must be
  // equal, or no Digest password would match.
  constexpr std::string_view kRealm = "zd-test";
  std::filesystem::create_directories(root() / "digest");
  std::filesystem::create_directories(root() / "basic");
  write_text_file(dir / "digest.users", htdigest_line(user, kRealm));
  write_text_file(dir / "basic.users", htpasswd_line(user));
  // When the tests run as root, apache's worker runs as another user and must still read the
  // password files and enter the served folders.
  for (const char* name : {"digest.users", "basic.users"}) ::chmod((dir / name).c_str(), 0644);
  for (const char* name : {"www", "www/digest", "www/basic"}) ::chmod((dir / name).c_str(), 0755);
  std::string run_as;
  // Apache started by root needs an unprivileged user to serve as. For any other user `run_as`
  // stays empty, and the server keeps the identity of the test.
  if (::geteuid() == 0) {
    const passwd* pw = ::getpwnam("nobody");
    if (pw == nullptr) throw std::runtime_error("apache: no unprivileged user to run as");
    const group* gr = ::getgrgid(pw->pw_gid);
    // A group without a name in the system's database is given by number, as in "Group #65534".
    run_as = "User " + std::string(pw->pw_name) + "\nGroup " + (gr ? std::string(gr->gr_name) : "#" + std::to_string(pw->pw_gid)) + "\n";
  }
  // Apache writes its messages to this file rather than to its output; the name must match
  // ErrorLog below.
  set_start_log("error.log");
  start([&](std::uint16_t port) {
    const auto p = [&](const char* name) { return (dir / name).string(); };
    const std::string modules = "/usr/lib/apache2/modules/";
    // Each launch begins with an empty error log, free of messages from an earlier port.
    std::filesystem::remove(dir / "error.log");
    std::ostringstream c;
    c << "ServerRoot \"" << dir.string() << "\"\n"
      << "ServerName 127.0.0.1\n"
      << "PidFile \"" << p("httpd.pid") << "\"\n"
      << "DefaultRuntimeDir \"" << dir.string() << "\"\n"
      << "Mutex file:" << dir.string() << " default\n"
      << "Listen 127.0.0.1:" << port << "\n";
    // The configuration starts from nothing, so every directive used below needs its module here.
    // The name gives both halves of the line: "authn_file" loads authn_file_module from
    // mod_authn_file.so.
    for (const char* module : {"mpm_prefork", "authz_core", "authz_user", "authn_core", "authn_file", "auth_basic",
                               "auth_digest", "log_forensic"}) {
      c << "LoadModule " << module << "_module " << modules << "mod_" << module << ".so\n";
    }
    c << run_as << "ErrorLog \"" << p("error.log") << "\"\n"
      << "ForensicLog \"" << p("forensic.log") << "\"\n"
      << "DocumentRoot \"" << root().string() << "\"\n"
      << "<Directory \"" << root().string() << "\">\n  Require all granted\n</Directory>\n"
      << "<Location \"/digest/\">\n  AuthType Digest\n  AuthName \"" << kRealm << "\"\n"
      << "  AuthDigestProvider file\n  AuthUserFile \"" << p("digest.users") << "\"\n  Require valid-user\n</Location>\n"
      << "<Location \"/basic/\">\n  AuthType Basic\n  AuthName \"" << kRealm << "\"\n"
      << "  AuthBasicProvider file\n  AuthUserFile \"" << p("basic.users") << "\"\n  Require valid-user\n</Location>\n";
    write_text_file(dir / "httpd.conf", c.str());
    // With -X apache stays one process in the foreground, so the process started here is the
    // server itself.
    return Command{kApache, {"-X", "-f", p("httpd.conf")}};
  });
}

ApacheServer::~ApacheServer() = default;

// Reads the file anew at each call, so a later call also sees the requests made since.
std::string ApacheServer::forensic_log() const { return read_text_file(folder() / "forensic.log"); }

}  // namespace fixture
