#pragma once
// A private HAProxy for one test or benchmark, run from the shipped
// configuration (serve/haproxy.cfg) with only its addresses and paths made
// the test's own: the port it listens on (127.0.0.1 and a free port, and
// when asked the same port on ::1, through the shipped IPv6 bind line, which
// is commented out), each host's server line (127.0.0.1 and that host's port,
// in the order given), and its stats socket and log socket in the balancer's
// folder. The lines
// only the system's service can honour are left out (chroot, user and group
// need root and the haproxy account); everything that decides how
// connections are balanced, checked, timed out and refused stays as shipped.
//
// It owns its folder's files and the haproxy process; Stop (and the
// destructor) ends it. Its log lines arrive on a datagram socket that is read
// when LogLines is asked.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace harness {

// The configuration `shipped` made to run in `folder` on 127.0.0.1:`port`
// (and [::1]:`port` when `ipv6`) in front of 127.0.0.1:`hostPorts`. Throws
// std::invalid_argument when a line it rewrites is missing, or the shipped
// server lines are not as many as the hosts.
std::string LocalBalancerConfig(std::string_view shipped, const std::filesystem::path& folder, int port,
                                const std::vector<int>& hostPorts, bool ipv6 = false);

class HaproxyBalancer {
 public:
  // Why no HAProxy can run here; empty when it can.
  static std::string Unavailable();
  // Why it cannot listen on ::1 here; empty when it can.
  static std::string Ipv6Unavailable();

  // Starts haproxy in `folder`, which must exist and stay while it runs,
  // listening on ::1 too when `ipv6`. Throws std::runtime_error with its
  // output when it does not start.
  HaproxyBalancer(std::filesystem::path folder, const std::filesystem::path& shippedConfig,
                  const std::vector<int>& hostPorts, bool ipv6 = false);
  ~HaproxyBalancer();
  HaproxyBalancer(const HaproxyBalancer&) = delete;
  HaproxyBalancer& operator=(const HaproxyBalancer&) = delete;

  // Its port, on 127.0.0.1 (and ::1 when asked).
  int Port() const { return port_; }
  pid_t Pid() const { return pid_; }

  // One command on the stats socket ("show stat", "set server ...") and its
  // answer.
  std::string Command(std::string_view command) const;
  // A host's state as the checks see it: "UP", "DOWN", "MAINT", ... with
  // "UP 1/2" and the like on the way; the server's name as in the
  // configuration (host1, ...).
  std::string HostState(std::string_view server) const;
  // Waits until HostState is `state` exactly; false at the timeout.
  bool WaitForHostState(std::string_view server, std::string_view state, std::chrono::milliseconds timeout) const;

  // Every log line received so far.
  std::vector<std::string> LogLines();
  // What haproxy wrote to its standard output and error.
  std::string Output() const;

  void Stop();

 private:
  bool Answers() const;

  std::filesystem::path folder_;
  int port_ = 0;
  int logSocket_ = -1;
  std::vector<std::string> logLines_;
  pid_t pid_ = -1;
};

}  // namespace harness
