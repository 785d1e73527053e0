#pragma once
// A publisher's hosts behind a balancer, on loopback: several private OpenSSH
// servers (ssh_server.h), each with an installation of its own (the shipped
// blocks pointed at it, its own spool: served_installation.h) and all with
// one host key and one client key, behind a private HAProxy running the
// shipped configuration (haproxy_balancer.h).
//
// A test server tells accounts apart by port, so each host's block 0 is the
// one behind the balancer (the reader's, or appform's), and further blocks
// are reached on the host's own ports (the publisher's plain login, say).
//
// It owns the hosts' folders under its root, the servers and the balancer;
// the destructor stops the balancer, then the servers. Callers come through
// Client, each from an address of its own when asked (127.0.0.2, ...), as
// callers on the Internet do.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "haproxy_balancer.h"
#include "served_installation.h"
#include "ssh_server.h"

namespace harness {

struct BalancedHostsOptions {
  std::size_t hosts = 3;
  // One host's blocks, given its installation; block 0 goes behind the balancer.
  std::function<std::vector<std::string>(const ServedInstallation&)> blocks;
  std::string globalLines;  // sshd's, on every host
  // The balancer listens on ::1 too (HaproxyBalancer::Ipv6Unavailable says
  // where it cannot).
  bool ipv6Callers = false;
};

class BalancedHosts {
 public:
  // Why the hosts cannot run here (no OpenSSH, no HAProxy); empty when they can.
  static std::string Unavailable();

  // Lays out and starts everything under `root`, which must exist and stay.
  // `sources.serverKeys` is ignored: the hosts trust the shared client key.
  // Throws std::runtime_error when a server or the balancer does not start.
  BalancedHosts(const std::filesystem::path& root, InstallationSources sources, const BalancedHostsOptions& options);
  ~BalancedHosts();
  BalancedHosts(const BalancedHosts&) = delete;
  BalancedHosts& operator=(const BalancedHosts&) = delete;

  std::size_t Count() const { return hosts_.size(); }
  SshServer& Host(std::size_t index) { return *hosts_.at(index); }
  const SshServer& Host(std::size_t index) const { return *hosts_.at(index); }
  const ServedInstallation& Installation(std::size_t index) const { return installations_.at(index); }
  HaproxyBalancer& Balancer() { return *balancer_; }
  // The balancer's name for a host: its server line's (host1, host2, ...).
  static std::string ServerName(std::size_t index) { return "host" + std::to_string(index + 1); }

  // The folder of the shared keys: host_key.pub, client_key, known_hosts.
  const std::filesystem::path& Keys() const { return keys_; }

  // The argv of an ssh client that logs in through the balancer from
  // `sourceAddress` (empty: 127.0.0.1), trusting the host keys in
  // `knownHosts` as `hostKeyChecking` says.
  std::vector<std::string> Client(const std::string& sourceAddress, const std::filesystem::path& knownHosts,
                                  const std::string& hostKeyChecking, const std::vector<std::string>& options,
                                  const std::vector<std::string>& command = {}) const;
  // The same with the shared known_hosts file, which trusts the host key.
  std::vector<std::string> Client(const std::string& sourceAddress, const std::vector<std::string>& options,
                                  const std::vector<std::string>& command = {}) const;

 private:
  std::filesystem::path keys_;
  std::vector<ServedInstallation> installations_;
  std::vector<std::unique_ptr<SshServer>> hosts_;
  std::unique_ptr<HaproxyBalancer> balancer_;
};

// The loopback address of caller `index` (0, 1, ...): 127.0.1.1, 127.0.1.2, ...,
// a different one for each.
std::string CallerAddress(std::size_t index);

}  // namespace harness
