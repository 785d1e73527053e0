#include "haproxy_balancer.h"

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "background_process.h"
#include "loopback_ports.h"
#include "ssh_server.h"

namespace harness {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kHaproxy = "/usr/sbin/haproxy";
constexpr auto kStartTimeout = 10s;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

sockaddr_un UnixAddress(const fs::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long: " + text);
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

// The shipped server lines' addresses ("server host1 192.0.2.11:22"), in order.
std::vector<std::string> ServerAddresses(std::string_view config) {
  std::vector<std::string> addresses;
  std::istringstream lines{std::string(config)};
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string keyword, name, address;
    if (words >> keyword >> name >> address && keyword == "server") addresses.push_back(address);
  }
  return addresses;
}

std::vector<std::string> CsvFields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
  return fields;
}

}  // namespace

std::string LocalBalancerConfig(std::string_view shipped, const fs::path& folder, int port,
                                const std::vector<int>& hostPorts, bool ipv6) {
  std::string config(shipped);
  for (const char* line : {"    chroot /var/lib/haproxy\n", "    user haproxy\n", "    group haproxy\n"}) {
    config = ReplaceEvery(config, line, "");
  }
  config = ReplaceEvery(config, "log /dev/log ", "log " + (folder / "log.sock").string() + " ");
  config = ReplaceEvery(config, "/run/haproxy/admin.sock", (folder / "admin.sock").string());
  config = ReplaceEvery(config, "    bind :22\n", "    bind 127.0.0.1:" + std::to_string(port) + "\n");
  if (ipv6) {
    config = ReplaceEvery(config, "    # bind :::22 v6only\n", "    bind [::1]:" + std::to_string(port) + " v6only\n");
  }
  const std::vector<std::string> addresses = ServerAddresses(config);
  if (addresses.size() != hostPorts.size()) {
    throw std::invalid_argument("the configuration has " + std::to_string(addresses.size()) + " server lines, not " +
                                std::to_string(hostPorts.size()));
  }
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    config = ReplaceEvery(config, " " + addresses[i] + "\n", " 127.0.0.1:" + std::to_string(hostPorts[i]) + "\n");
  }
  return config;
}

std::string HaproxyBalancer::Unavailable() {
  if (access(kHaproxy, X_OK) != 0) return std::string(kHaproxy) + " is missing: install haproxy";
  return {};
}

std::string HaproxyBalancer::Ipv6Unavailable() {
  const int fd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_addr = in6addr_loopback;
  const bool bound = fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  const std::string why = bound ? "" : std::string("no IPv6 loopback (::1) here: ") + std::strerror(errno);
  if (fd >= 0) ::close(fd);
  return why;
}

HaproxyBalancer::HaproxyBalancer(fs::path folder, const fs::path& shippedConfig, const std::vector<int>& hostPorts,
                                 bool ipv6)
    : folder_(std::move(folder)) {
  const fs::path logPath = folder_ / "log.sock";
  logSocket_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  const sockaddr_un logAddress = UnixAddress(logPath);
  if (logSocket_ < 0 || bind(logSocket_, reinterpret_cast<const sockaddr*>(&logAddress), sizeof logAddress) != 0) {
    throw std::runtime_error(std::string("no log socket: ") + std::strerror(errno));
  }
  const std::string shipped = ReadAll(shippedConfig);
  for (int attempt = 0; attempt < 3; ++attempt) {
    port_ = FreeLoopbackPorts(1).front();
    std::ofstream(folder_ / "haproxy.cfg") << LocalBalancerConfig(shipped, folder_, port_, hostPorts, ipv6);
    // -db: in the foreground, as a child of the test's. -dR: no
    // SO_REUSEPORT, which would let two tests' balancers share one port and
    // each other's callers; a port taken meanwhile now fails the start, and
    // the next attempt takes another.
    pid_ = StartChild({kHaproxy, "-db", "-dR", "-f", (folder_ / "haproxy.cfg").string()},
                      (folder_ / "haproxy.out").string());
    for (const auto until = std::chrono::steady_clock::now() + kStartTimeout;
         std::chrono::steady_clock::now() < until && pid_ > 0;) {
      // Listening once the stats socket answers: haproxy binds every socket
      // before it serves any. (A connection to the port would count against
      // 127.0.0.1's limits.)
      if (ChildEnded(pid_)) pid_ = -1;
      else if (Answers()) return;
      else std::this_thread::sleep_for(5ms);
    }
    Stop();
  }
  throw std::runtime_error("haproxy did not start; its output:\n" + Output());
}

HaproxyBalancer::~HaproxyBalancer() {
  Stop();
  if (logSocket_ >= 0) ::close(logSocket_);
}

bool HaproxyBalancer::Answers() const {
  try {
    return Command("show info").find("Pid: ") != std::string::npos;
  } catch (const std::runtime_error&) {
    return false;
  }
}

std::string HaproxyBalancer::Command(std::string_view command) const {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un address = UnixAddress(folder_ / "admin.sock");
  if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (fd >= 0) ::close(fd);
    throw std::runtime_error(std::string("no stats socket: ") + std::strerror(errno));
  }
  const std::string line = std::string(command) + "\n";
  const bool sent = ::send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size());
  std::string answer;
  char buffer[4096];
  for (ssize_t got; sent && (got = ::recv(fd, buffer, sizeof buffer, 0)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    answer.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return answer;
}

std::string HaproxyBalancer::HostState(std::string_view server) const {
  std::istringstream lines(Command("show stat"));
  std::string header;
  std::getline(lines, header);
  const std::vector<std::string> names = CsvFields(header.substr(header.find_first_not_of("# ")));
  std::size_t statusColumn = 0;
  while (statusColumn < names.size() && names[statusColumn] != "status") ++statusColumn;
  for (std::string line; std::getline(lines, line);) {
    const std::vector<std::string> fields = CsvFields(line);
    if (fields.size() > statusColumn && fields[1] == server) return fields[statusColumn];
  }
  return {};
}

bool HaproxyBalancer::WaitForHostState(std::string_view server, std::string_view state,
                                       std::chrono::milliseconds timeout) const {
  for (const auto until = std::chrono::steady_clock::now() + timeout;; std::this_thread::sleep_for(20ms)) {
    if (HostState(server) == state) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
  }
}

std::vector<std::string> HaproxyBalancer::LogLines() {
  char buffer[8192];
  for (ssize_t got; (got = ::recv(logSocket_, buffer, sizeof buffer, 0)) > 0;) {
    std::string line(buffer, static_cast<std::size_t>(got));
    while (!line.empty() && line.back() == '\n') line.pop_back();
    logLines_.push_back(std::move(line));
  }
  return logLines_;
}

std::string HaproxyBalancer::Output() const { return ReadAll(folder_ / "haproxy.out"); }

void HaproxyBalancer::Stop() {
  if (pid_ <= 0) return;
  EndChild(pid_, SIGTERM);
  pid_ = -1;
  std::error_code ignored;
  fs::remove(folder_ / "admin.sock", ignored);
}

}  // namespace harness
