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
// the server itself. The class does not judge what the sessions do: tests read
// the processes (Sessions) and the log.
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

  // Starts the server in `folder`, which must exist and stay while it runs.
  // Throws std::runtime_error with the server's log when it does not start.
  SshServer(std::filesystem::path folder, SshServerOptions options);
  ~SshServer();
  SshServer(const SshServer&) = delete;
  SshServer& operator=(const SshServer&) = delete;

  const std::string& User() const { return user_; }
  int Port(std::size_t block) const { return ports_.at(block); }
  pid_t Pid() const { return pid_; }
  const std::filesystem::path& ConfigFile() const { return config_; }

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

 private:
  void WriteKeys();
  void WriteConfig(const SshServerOptions& options);
  bool Launch(std::chrono::milliseconds timeout);

  std::filesystem::path folder_;
  std::filesystem::path config_;
  std::string user_;
  std::vector<int> ports_;
  pid_t pid_ = -1;
};

}  // namespace harness
