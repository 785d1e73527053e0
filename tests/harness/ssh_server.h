#pragma once
// A private OpenSSH server for one test or benchmark. It owns a folder of its
// own: its configuration, a host key, a client key with the files that make
// the client and the server trust each other, its log and its pid file. It
// listens on 127.0.0.1 only, on free ports, one port per block, and serves
// the current user only (an unprivileged sshd can serve no one else).
//
// Each block is the body of a Match block; it applies to logins on its own
// port (`Match User <current user> LocalPort <port>`). The blocks are
// included at the top of the configuration, where Debian includes
// /etc/ssh/sshd_config.d/*.conf, and the global part below them has what a
// Debian host has that matters here: AcceptEnv LANG LC_*, X11 forwarding
// allowed, an sftp subsystem. Password and PAM logins are off; the client
// logs in with its key.
//
// Run as root, sshd wants the privilege-separation folder /run/sshd, which
// the system's own service makes when it starts; the server makes it (root's,
// mode 0755) when it is missing. Nothing else outside the folder is touched.
//
// Files in the folder that blocks may name: authorized_keys (the client's
// key). Stop (and the destructor) ends every process of every session, then
// the server itself; Start brings it back on the same ports. The class does
// not judge what the sessions do: tests read the processes (Sessions) and
// the log.
//
// Its keys are its own, or copies of a shared pair (MakeKeys): servers that
// stand for hosts behind one balancer have the same host key, and one client
// key logs in on all of them.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace harness {

struct SshServerOptions {
  std::vector<std::string> blocks;
  // Further global lines, e.g. MaxStartups for many logins at once.
  std::string globalLines;
};

// What an ssh client is given to log in on a port of 127.0.0.1.
struct SshClientSetup {
  std::string user;
  int port = 0;
  std::filesystem::path identity;    // the client's private key
  std::filesystem::path knownHosts;  // the host keys it trusts
  // "yes": only a known key; "accept-new": a host not yet in knownHosts is
  // added on its first login.
  std::string hostKeyChecking = "yes";
  std::string sourceAddress;  // the caller's address, e.g. 127.0.0.2; empty: the system's choice
};

// The argv of that client: `options` (e.g. "-tt"), the destination, `command`.
std::vector<std::string> SshClient(const SshClientSetup& setup, const std::vector<std::string>& options = {},
                                   const std::vector<std::string>& command = {});

// The lines of the block opened by `matchLine` (say "Match User kelvo") in
// an sshd configuration, up to the next Match line or the end. Throws
// std::invalid_argument when there is no such block.
std::string MatchBlockBody(std::string_view config, std::string_view matchLine);

// `text` with every `from` replaced by `to`. Throws std::invalid_argument
// when `from` does not occur: a configuration that changed under a test
// fails it rather than going untested.
std::string ReplaceEvery(std::string text, std::string_view from, std::string_view to);

class SshServer {
 public:
  // Why no OpenSSH server can run here (a program missing, a login shell
  // that runs no commands); empty when it can.
  static std::string Unavailable();
  // A host key and a client key (host_key, client_key and their .pub) in
  // `folder`, with authorized_keys and known_hosts files that pair them.
  static void MakeKeys(const std::filesystem::path& folder);

  // Starts the server in `folder`, which must exist and stay while it runs,
  // with copies of the keys in `sharedKeys` (a folder that MakeKeys filled),
  // or keys of its own when none is named. Throws std::runtime_error with the
  // server's log when it does not start.
  SshServer(std::filesystem::path folder, SshServerOptions options, const std::filesystem::path& sharedKeys = {});
  ~SshServer();
  SshServer(const SshServer&) = delete;
  SshServer& operator=(const SshServer&) = delete;

  const std::string& User() const { return user_; }
  int Port(std::size_t block) const { return ports_.at(block); }
  pid_t Pid() const { return pid_; }
  const std::filesystem::path& ConfigFile() const { return config_; }
  const std::filesystem::path& Folder() const { return folder_; }

  // The argv of an ssh client that logs in on `block`'s port: `options`
  // (e.g. "-tt"), then the destination, then `command`.
  std::vector<std::string> Client(std::size_t block, const std::vector<std::string>& options = {},
                                  const std::vector<std::string>& command = {}) const;

  // The settings in force for a login of `user` on `block`'s port, as
  // `sshd -T` reports them (keywords in lower case).
  std::map<std::string, std::string> SettingsFor(std::size_t block, const std::string& user) const;

  // Every process below the listener: one connection's sshd processes and
  // whatever its session runs.
  std::vector<pid_t> Sessions() const;
  std::string Log() const;

  void Stop();
  // After Stop: the server again, on the same ports with the same keys.
  // Throws std::runtime_error with its log when it does not start.
  void Start();

 private:
  void CopyKeys(const std::filesystem::path& from);
  void WriteConfig(const SshServerOptions& options);
  bool Launch(std::chrono::milliseconds timeout);

  std::filesystem::path folder_;
  std::filesystem::path config_;
  std::string user_;
  std::vector<int> ports_;
  pid_t pid_ = -1;
};

}  // namespace harness
