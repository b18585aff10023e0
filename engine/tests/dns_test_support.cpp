/*
 * Runs real dnsmasq and unbound processes on loopback for tests, with the process, file, network
 * namespace and HTTP helpers they need. Both servers start the same way: make a temporary folder,
 * pick free ports, start a Child that logs into the folder, and poll until the ports accept
 * connections. A port lost to another process leads to another attempt on new ports. The
 * destructors stop the child before they delete its folder. Apart from that, run_isolated runs a
 * function on a thread with its own namespaces, and fetch sends one HTTP request through a given
 * resolver and adapter.
 */
#include "engine/tests/dns_test_support.h"

#include "core/runtime.h"
#include "core/url.h"
#include "engine/net/internal/client_network.h"
#include "engine/http/internal/http_transport.h"
#include "testing/child_process.h"
#include "testing/self_signed_cert.h"
#include "testing/temp_folder.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <exception>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace dnstest {
namespace {

using namespace std::chrono_literals;

[[noreturn]] void throw_errno(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }

// A completed connect shows that something listens on the port, not that it answers DNS. The
// connection is dropped at once.
bool accepts(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

// False when the server died because another process took one of its ports between our pick and its
// bind (tests run in parallel); the caller starts it again on new ports.
bool wait_for_ports(Child& child, const std::vector<std::uint16_t>& ports, const std::filesystem::path& log) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  for (;;) {
    // The child is checked before the ports, since another process that took a port may accept
    // connections there too.
    if (!child.running()) {
      const auto text = read_file(log);
      // Only this message is worth a retry. Any other early exit would happen again on new ports,
      // so it throws with the log.
      if (text.find("Address already in use") != std::string::npos) return false;
      throw std::runtime_error("the DNS server exited while starting:\n" + text);
    }
    bool all = true;
    // After the first port that refuses, the && skips the remaining ones for this round.
    for (const auto p : ports) all = all && accepts(p);
    if (all) return true;
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("the DNS server did not start within 10 s:\n" + read_file(log));
    std::this_thread::sleep_for(10ms);
  }
}

constexpr int kPortAttempts = 5;

}  // namespace

// execv does not search PATH, so argv[0] must be a full path. The strings are taken by value
// because execv wants writable char pointers.
Child::Child(std::vector<std::string> argv, const std::filesystem::path& output) {
  // Built before the fork so that the child allocates nothing: another thread could hold the heap
  // lock at the moment of the fork, and in the child it would never be released.
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  // O_CLOEXEC closes these two descriptors at exec. The copies that dup2 puts on 0, 1 and 2 do not
  // inherit the flag and stay open for the server.
  const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (in < 0 || out < 0) throw_errno("open");
  // Remembered for the check in the child. Linux ties the parent death signal to the thread that
  // forked, so a Child started on a short-lived thread is killed when that thread ends.
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl ran, no signal will come, but the parent id has changed by
    // then.
    if (::getppid() != parent) ::_exit(127);
    // The signal mask survives exec, so without a reset the server would inherit any signals the
    // calling thread blocks.
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(in);
  ::close(out);
  if (pid < 0) throw_errno("fork");
  pid_ = pid;
}

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    // Takes over the old process and kills it at the end of this block, when pid_ already holds
    // the new one.
    Child gone(std::move(*this));
    pid_ = std::exchange(other.pid_, -1);
  }
  return *this;
}

Child::~Child() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  // Waiting reaps the process, so no zombie stays behind and its ports and files are released when
  // the destructor returns. Only an interrupted wait is repeated.
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

bool Child::running() {
  if (pid_ <= 0) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) {
    // The process has been reaped here and its id may be reused, so the destructor must not signal
    // it.
    pid_ = -1;
    return false;
  }
  return true;
}

// The exit status is returned, so each caller decides whether a failure matters: NetNamespace::ip
// checks it, the "netns del" calls ignore it. output may be null.
int run(const std::vector<std::string>& argv, std::string* output) {
  auto ran = fixture::run_child_for_output(argv);
  if (output) *output = std::move(ran.output);
  return ran.status;
}

// Port 0 in the bind lets the kernel choose, and getsockname reads the choice back. The socket is
// closed before returning, so the port is free but not reserved, which is why the servers retry.
std::uint16_t free_tcp_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw_errno("bind");
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

std::filesystem::path make_temp_dir(const std::string& stem) { return fixture::make_temp_folder(stem); }

// A file that cannot be opened gives an empty string, not an error.
std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_file(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  // The flush brings a write error to light here. A failed open is caught as well, because the
  // stream is then already in a failed state.
  if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

Dnsmasq::Dnsmasq(std::initializer_list<Record> records) : dir_(make_temp_dir("zd-dnsmasq")) {
  for (int attempt = 1;; ++attempt) {
    port_ = free_tcp_port();
    // The empty configuration, --no-resolv and --no-hosts keep the machine's own DNS settings out
    // of the tests. Staying in the foreground keeps the server under the pid that Child holds.
    std::vector<std::string> argv = {"/usr/sbin/dnsmasq", "--keep-in-foreground", "--conf-file=/dev/null",
                                     "--no-resolv", "--no-hosts", "--bind-interfaces", "--listen-address=127.0.0.1",
                                     "--port=" + std::to_string(port_), "--local=/example.test/",
                                     "--pid-file=" + (dir_ / "pid").string(), "--log-facility=-", "--log-queries"};
    if (is_root()) argv.push_back("--user=root");  // its files stay ours; it drops to nobody otherwise
    for (const auto& r : records) argv.push_back("--host-record=" + r.name + "," + r.address);
    // Child truncates the log on each start. Otherwise "Address already in use" from an earlier
    // attempt would make wait_for_ports give up on a healthy server.
    child_ = Child(argv, dir_ / "log");
    if (wait_for_ports(child_, {port_}, dir_ / "log")) return;
    if (attempt == kPortAttempts) throw std::runtime_error("dnsmasq found its port taken again and again");
  }
}

Dnsmasq::~Dnsmasq() {
  // Members are destroyed only after this body, so the child is stopped explicitly; it could
  // otherwise still write into the folder during removal.
  child_ = Child();
  // With an error_code remove_all reports a failed removal without throwing, which a destructor
  // must not do.
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

asio::ip::tcp::endpoint Dnsmasq::endpoint() const {
  return {asio::ip::make_address("127.0.0.1"), port_};
}

Unbound::Unbound(std::initializer_list<Record> records) : dir_(make_temp_dir("zd-unbound")) {
  // Made once, outside the loop, so every attempt serves the certificate that certificate_ holds.
  const auto cert = fixture::make_self_signed_cert(dir_);
  certificate_ = read_file(cert.cert);
  for (int attempt = 1;; ++attempt) {
    tcp_port_ = free_tcp_port();
    tls_port_ = free_tcp_port();
    https_port_ = free_tcp_port();
    std::ostringstream c;
    // unbound picks the protocol by port: TLS where the interface port equals tls-port, HTTPS
    // where it equals https-port. Refusing "." keeps it from asking the internet, and the static
    // zone answers from local-data alone. The empty logfile sends messages to stderr, which Child
    // writes to the log that wait_for_ports reads.
    c << "server:\n"
      << "  interface: 127.0.0.1@" << tcp_port_ << "\n"
      << "  interface: 127.0.0.1@" << tls_port_ << "\n"
      << "  interface: 127.0.0.1@" << https_port_ << "\n"
      << "  port: " << tcp_port_ << "\n"
      << "  tls-port: " << tls_port_ << "\n"
      << "  https-port: " << https_port_ << "\n"
      << "  tls-service-key: \"" << cert.key.string() << "\"\n"
      << "  tls-service-pem: \"" << cert.cert.string() << "\"\n"
      << "  http-endpoint: \"/dns-query\"\n"
      << "  do-udp: no\n"
      << "  do-ip6: no\n"
      << "  num-threads: 1\n"
      << "  username: \"\"\n"
      << "  chroot: \"\"\n"
      << "  directory: \"" << dir_.string() << "\"\n"
      << "  pidfile: \"" << (dir_ / "unbound.pid").string() << "\"\n"
      << "  use-syslog: no\n"
      << "  logfile: \"\"\n"
      << "  do-daemonize: no\n"
      << "  access-control: 127.0.0.0/8 allow\n"
      << "  module-config: \"iterator\"\n"
      << "  local-zone: \".\" refuse\n"
      << "  local-zone: \"example.test.\" static\n";
    for (const auto& r : records) {
      const bool v6 = r.address.find(':') != std::string::npos;
      c << "  local-data: \"" << r.name << ". " << (v6 ? "AAAA" : "A") << " " << r.address << "\"\n";
    }
    // A control port would be one more port for parallel servers to collide on.
    c << "remote-control:\n  control-enable: no\n";
    write_file(dir_ / "unbound.conf", c.str());
    child_ = Child({"/usr/sbin/unbound", "-d", "-c", (dir_ / "unbound.conf").string()}, dir_ / "log");
    if (wait_for_ports(child_, {tcp_port_, tls_port_, https_port_}, dir_ / "log")) return;
    if (attempt == kPortAttempts) throw std::runtime_error("unbound found its ports taken again and again");
  }
}

Unbound::~Unbound() {
  child_ = Child();
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

bool is_root() { return ::geteuid() == 0; }

NetNamespace::NetNamespace(std::string name) : name_(std::move(name)) {
  run({"/usr/sbin/ip", "netns", "del", name_});  // left over from a killed run
  std::string out;
  run({"/usr/sbin/ip", "netns", "add", name_}, &out);
  // Success is judged by the file that ip creates, the same one run_isolated opens to enter the
  // namespace.
  if (!std::filesystem::exists("/var/run/netns/" + name_))
    throw std::runtime_error("ip netns add " + name_ + " failed: " + out);
}

NetNamespace::~NetNamespace() { run({"/usr/sbin/ip", "netns", "del", name_}); }

void NetNamespace::ip(const std::vector<std::string>& args) const {
  // The arguments follow the namespace name, so {"link", "set", "lo", "up"} runs as "ip -n NAME
  // link set lo up".
  std::vector<std::string> argv = {"/usr/sbin/ip", "-n", name_};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string out;
  if (run(argv, &out) != 0) {
    std::string command;
    for (const auto& a : argv) command += a + " ";
    throw std::runtime_error(command + ": " + out);
  }
}

void run_isolated(const std::optional<std::string>& netns, const std::vector<FileSwap>& files,
                  const std::function<void()>& body) {
  std::exception_ptr failure;
  // setns and unshare act on the calling thread alone, so the caller's thread keeps its
  // namespaces. Threads that body starts inherit the new ones, but threads that already run do
  // not.
  std::thread thread([&] {
    try {
      if (netns) {
        const int fd = ::open(("/var/run/netns/" + *netns).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) throw_errno("open netns " + *netns);
        const int rc = ::setns(fd, CLONE_NEWNET);
        ::close(fd);
        if (rc != 0) throw_errno("setns " + *netns);
      }
      if (!files.empty()) {
        if (::unshare(CLONE_NEWNS) != 0) throw_errno("unshare(CLONE_NEWNS)");
        // Private first, so the bind mounts below never reach the rest of the system.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) throw_errno("mount --make-rprivate /");
        // Each source hides its target for this thread's mount namespace only. The target must
        // already exist, as a bind mount does not create it.
        for (const auto& [source, target] : files)
          if (::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0)
            throw_errno("bind " + source.string() + " over " + target.string());
      }
      body();
    } catch (...) {
      // An exception leaving the thread function would end the program, so it is kept and rethrown
      // on the caller's thread after join.
      failure = std::current_exception();
    }
  });
  thread.join();
  if (failure) std::rethrow_exception(failure);
}

std::expected<Fetched, std::string> fetch(rt::Runtime& runtime, const dns::EngineResolver& resolver,
                                          const net::AdapterChoice& adapter, const std::string& url) {
  auto parsed = url::Url::parse(url);
  if (!parsed) return std::unexpected(std::string(parsed.error().message()));
  const std::string host(parsed->host_unbracketed());
  const std::uint16_t port = *parsed->port_or_default();
  auto task = [&]() -> asio::awaitable<std::expected<Fetched, std::string>> {
    http::ClientConfig config;
    config.proxy.mode = http::Proxy::Mode::None;
    std::error_code literal_error;
    // The parse only tells a literal address from a name. A literal skips the resolver.
    asio::ip::make_address(host, literal_error);
    bool local = net::is_loopback_host(host);
    if (literal_error) {
      const std::optional<std::uint16_t> connect_port = port;
      const std::shared_ptr<dns::DnsTime> no_time;
      auto addresses = co_await resolver.resolve(host, connect_port, no_time);
      if (!addresses) co_return std::unexpected(dns::display_resolve_failure(addresses.error()));
      // Hands the client the addresses found above, so that it connects to what the given resolver
      // returned for this host and port.
      config.resolve = {dns::resolve_entry(host, port, *addresses)};
      // For a name, the first resolved address decides whether the target is local, replacing the
      // guess made from the host text. An empty result counts as not local.
      local = !addresses->empty() && net::is_loopback_address(addresses->front());
    }
    auto bound = net::apply_bind(std::move(config), adapter, local);
    if (!bound) co_return std::unexpected(net::display_adapter_error(bound.error()));
    auto client = http::Client::create(runtime, std::move(*bound));
    if (!client) co_return std::unexpected(client.error().message);
    rt::CancelToken token;
    http::Request request;
    request.url = url;
    auto response = co_await (*client)->send(std::move(request), token);
    if (!response) co_return std::unexpected(response.error().message);
    Fetched out;
    out.status = response->status();
    out.local_address = response->connection().local_address;
    for (;;) {
      auto chunk = co_await response->next_chunk(token);
      if (!chunk) co_return std::unexpected(chunk.error().message);
      // A chunk without a value marks the end of the body, while a missing chunk above is an
      // error.
      if (!*chunk) break;
      out.body += **chunk;
    }
    co_return out;
  };
  auto result = rt::block_on(runtime, task());
  // This is a failure of the run itself. Errors from the steps inside the task are in the inner
  // result returned below.
  if (!result) return std::unexpected(result.error().message);
  return std::move(*result);
}

}  // namespace dnstest
