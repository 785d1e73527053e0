#include "balanced_hosts.h"

#include <stdexcept>

namespace harness {

namespace fs = std::filesystem;

std::string BalancedHosts::Unavailable() {
  if (std::string why = SshServer::Unavailable(); !why.empty()) return why;
  return HaproxyBalancer::Unavailable();
}

BalancedHosts::BalancedHosts(const fs::path& root, InstallationSources sources, const BalancedHostsOptions& options)
    : keys_(root / "keys") {
  fs::create_directories(keys_);
  SshServer::MakeKeys(keys_);
  sources.serverKeys = keys_ / "authorized_keys";
  std::vector<int> ports;
  for (std::size_t i = 0; i < options.hosts; ++i) {
    const fs::path folder = root / ServerName(i);
    fs::create_directories(folder / "sshd");
    installations_.push_back(InstallForSsh(folder, sources));
    hosts_.push_back(std::make_unique<SshServer>(
        folder / "sshd", SshServerOptions{options.blocks(installations_.back()), options.globalLines}, keys_));
    ports.push_back(hosts_.back()->Port(0));
  }
  fs::create_directories(root / "balancer");
  balancer_ = std::make_unique<HaproxyBalancer>(root / "balancer", sources.serve / "haproxy.cfg", ports,
                                                 options.ipv6Callers);
}

BalancedHosts::~BalancedHosts() {
  balancer_.reset();
  hosts_.clear();
}

std::vector<std::string> BalancedHosts::Client(const std::string& sourceAddress, const fs::path& knownHosts,
                                               const std::string& hostKeyChecking,
                                               const std::vector<std::string>& options,
                                               const std::vector<std::string>& command) const {
  SshClientSetup setup;
  setup.user = hosts_.front()->User();
  setup.port = balancer_->Port();
  setup.identity = keys_ / "client_key";
  setup.knownHosts = knownHosts;
  setup.hostKeyChecking = hostKeyChecking;
  setup.sourceAddress = sourceAddress;
  return SshClient(setup, options, command);
}

std::vector<std::string> BalancedHosts::Client(const std::string& sourceAddress,
                                               const std::vector<std::string>& options,
                                               const std::vector<std::string>& command) const {
  return Client(sourceAddress, keys_ / "known_hosts", "yes", options, command);
}

std::string CallerAddress(std::size_t index) {
  if (index >= 254 * 254) throw std::out_of_range("no more caller addresses");
  return "127.0." + std::to_string(1 + index / 254) + "." + std::to_string(1 + index % 254);
}

}  // namespace harness
