/*
 * Runs a real web server as a child process on a loopback port. Both constructors make the served
 * folder, pick a port, spawn the child and wait until it listens, starting over with another port
 * when that does not succeed. The log and the configuration lie beside the served folder, not in
 * it, so they are not among the files on offer.
 */
#include "testing/plain_http_servers.h"

#include "testing/child_process.h"

#include <chrono>
#include <fstream>
#include <stdexcept>

namespace fixture {
namespace {

using namespace std::chrono_literals;

constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kLighttpd = "/usr/sbin/lighttpd";
// A port is free only at the moment it is looked up: another process can take it before the child
// binds it, hence several tries.
constexpr int kPlainPortAttempts = 5;
constexpr auto kPlainStopWait = 5s;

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

std::string loopback_url(std::uint16_t port, std::string_view path) {
  std::string u = "http://127.0.0.1:" + std::to_string(port);
  if (!path.starts_with('/')) u += '/';
  u += path;
  return u;
}

// lighttpd config string literal.
std::string config_quoted(const std::filesystem::path& p) {
  std::string out = "\"";
  for (const char c : p.string()) {
    // A bare quote would end the literal early, and a bare backslash would be read as the start of
    // an escape.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

}  // namespace

bool PythonHttpServer::installed() { return std::filesystem::exists(kPython); }

PythonHttpServer::PythonHttpServer() : PythonHttpServer(Options{}) {}

PythonHttpServer::PythonHttpServer(Options options) : options_(options) {
  std::filesystem::create_directory(root_);
  const auto output = prefix_ / "output.log";
  // The loop has no condition of its own: it ends by returning with a ready server or by throwing
  // after the last attempt.
  for (int attempt = 1;; ++attempt) {
    port_ = free_loopback_port();
    const std::string port = std::to_string(port_);
    // At 1,000,000 bytes a second the paced handler writes 50,000 bytes between sleeps. Reading
    // and writing take time too, so the true rate is somewhat lower. Rates under 20 still send one
    // byte a turn.
    if (options_.bytes_per_second == 0) {
      pid_ = spawn_child({kPython, "-m", "http.server", "--bind", "127.0.0.1", "--directory", root_.string(), port},
                         output, "");
    } else {
      pid_ = spawn_child({kPython, "-c", kPacedServer, port, root_.string(), std::to_string(options_.bytes_per_second)},
                         output, "");
    }
    if (wait_until_listening(pid_, port_, output, "python3 http.server") == ChildStart::kReady) return;
    if (attempt == kPlainPortAttempts) throw std::runtime_error("python3 http.server found no free port:\n" + read_text_file(output));
  }
}

// The body runs before the members are destroyed, so the child has been stopped by the time
// folder_ goes.
PythonHttpServer::~PythonHttpServer() { stop_child(pid_, kPlainStopWait); }

std::string PythonHttpServer::url(std::string_view path) const { return loopback_url(port_, path); }

bool LighttpdServer::installed() { return std::filesystem::exists(kLighttpd); }

LighttpdServer::LighttpdServer() : LighttpdServer(Options{}) {}

LighttpdServer::LighttpdServer(Options options) : options_(options) {
  std::filesystem::create_directory(root_);
  const auto output = prefix_ / "output.log";
  for (int attempt = 1;; ++attempt) {
    port_ = free_loopback_port();
    // The port is part of the configuration, so it is written anew on each attempt, before the
    // child reads it.
    write_config();
    // -D keeps lighttpd in the foreground. Otherwise it would detach, and pid_ would not be the
    // server that the destructor has to stop.
    pid_ = spawn_child({kLighttpd, "-D", "-f", (prefix_ / "lighttpd.conf").string()}, output, "");
    if (wait_until_listening(pid_, port_, output, "lighttpd") == ChildStart::kReady) return;
    if (attempt == kPlainPortAttempts) throw std::runtime_error("lighttpd found no free port:\n" + read_text_file(output));
  }
}

LighttpdServer::~LighttpdServer() { stop_child(pid_, kPlainStopWait); }

std::string LighttpdServer::url(std::string_view path) const { return loopback_url(port_, path); }

void LighttpdServer::write_config() const {
  std::ofstream out(prefix_ / "lighttpd.conf", std::ios::trunc);
  out << "server.document-root = " << config_quoted(root_) << "\n"
      << "server.bind = \"127.0.0.1\"\n"
      << "server.port = " << port_ << "\n"
      << "server.pid-file = " << config_quoted(prefix_ / "lighttpd.pid") << "\n"
      << "server.range-requests = \"disable\"\n";
  if (options_.kbytes_per_second > 0) out << "connection.kbytes-per-second = " << options_.kbytes_per_second << "\n";
  // Flushing brings a failed write to light here, before lighttpd is started on an incomplete
  // configuration.
  if (!out.flush()) throw std::runtime_error("cannot write " + (prefix_ / "lighttpd.conf").string());
}

}  // namespace fixture
