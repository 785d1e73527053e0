/*
 * Runs a real sshd as a child process and builds the ssh commands that log in on it. The
 * constructor makes or copies the keys, picks ports, writes the configuration and waits until the
 * ports accept; SettingsFor later asks sshd itself what applies to a login. A block's index is
 * also its port's index, which ties Client, SettingsFor and the Match lines together. A pid_ above
 * 0 means a listener was started: Launch sets it and Stop resets it to -1, which makes a second
 * Stop or Start do nothing.
 */
#include "ssh_server.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "background_process.h"
#include "loopback_ports.h"
#include "process_table.h"

namespace harness {
namespace {

using namespace std::chrono_literals;

constexpr const char* kSshd = "/usr/sbin/sshd";  // sshd re-executes itself: the path must be absolute
constexpr const char* kSsh = "/usr/bin/ssh";
constexpr const char* kKeygen = "/usr/bin/ssh-keygen";
constexpr auto kStartTimeout = 10s;

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool Executable(const char* path) { return access(path, X_OK) == 0; }

}  // namespace

// Takes the first block whose opening line, less its indentation, equals `matchLine`; that line
// itself is left out. A block without lines gives an empty body, not an exception.
std::string MatchBlockBody(std::string_view config, std::string_view matchLine) {
  std::istringstream lines{std::string(config)};
  std::string body;
  bool inside = false;
  for (std::string line; std::getline(lines, line);) {
    const auto first = line.find_first_not_of(" \t");
    const bool isMatch = first != std::string::npos && line.compare(first, 6, "Match ") == 0;
    if (isMatch) {
      if (inside) break;
      inside = line.substr(first) == matchLine;
      continue;
    }
    if (inside) body += line + "\n";
  }
  // The flag is still set after the break and when the block runs to the end of the text, so it is
  // clear only when no block was found.
  if (!inside) throw std::invalid_argument("no block \"" + std::string(matchLine) + "\"");
  return body;
}

std::string ReplaceEvery(std::string text, std::string_view from, std::string_view to) {
  std::size_t at = text.find(from);
  if (from.empty() || at == std::string::npos) throw std::invalid_argument("\"" + std::string(from) + "\" not found");
  // The search goes on behind the inserted text, so a `to` that contains `from` still ends:
  // replacing "a" by "aa" in "a" looks next at offset 2 and stops.
  for (; at != std::string::npos; at = text.find(from, at + to.size())) text.replace(at, from.size(), to);
  return text;
}

std::string SshServer::Unavailable() {
  for (const char* program : {kSshd, kSsh, kKeygen}) {
    if (!Executable(program)) {
      return std::string(program) + " is missing: install openssh-server and openssh-client";
    }
  }
  const passwd* account = getpwuid(geteuid());
  if (account == nullptr) return "the current user has no account entry";
  const std::string shell = account->pw_shell != nullptr ? account->pw_shell : "";
  if (shell.find("nologin") != std::string::npos || shell.ends_with("/false") || !Executable(shell.c_str())) {
    return "the current user's login shell (" + shell + ") runs no commands, and sshd runs every one through it";
  }
  return {};
}

// config_ is built from folder_, not from the parameter, which has been moved from; that relies on
// folder_ being declared first. A throw here skips the destructor, but a failed Launch has already
// seen its child end or stopped it.
SshServer::SshServer(std::filesystem::path folder, SshServerOptions options,
                     const std::filesystem::path& sharedKeys)
    : folder_(std::move(folder)), config_(folder_ / "sshd_config") {
  const passwd* account = getpwuid(geteuid());
  if (account == nullptr) throw std::runtime_error("the current user has no account entry");
  user_ = account->pw_name;
  if (geteuid() == 0 && !std::filesystem::is_directory("/run/sshd")) {
    // Another server starting at the same moment may make the folder between the test and this
    // call, so EEXIST counts as success.
    if (mkdir("/run/sshd", 0755) != 0 && errno != EEXIST) {
      throw std::runtime_error(std::string("cannot make /run/sshd: ") + std::strerror(errno));
    }
  }
  if (sharedKeys.empty()) {
    MakeKeys(folder_);
  } else {
    CopyKeys(sharedKeys);
  }
  // A port found free may be taken before sshd binds it, so each attempt picks new ports and
  // writes the configuration again. At 10 s each, three attempts that time out take about 30 s.
  for (int attempt = 0; attempt < 3; ++attempt) {
    ports_ = FreeLoopbackPorts(options.blocks.size());
    WriteConfig(options);
    if (Launch(kStartTimeout)) return;
  }
  throw std::runtime_error("sshd did not start; its log:\n" + Log());
}

SshServer::~SshServer() { Stop(); }

void SshServer::MakeKeys(const std::filesystem::path& folder) {
  const std::string host = (folder / "host_key").string();
  const std::string client = (folder / "client_key").string();
  for (const std::string& key : {host, client}) {
    std::string output;
    if (RunToEnd({kKeygen, "-q", "-t", "ed25519", "-N", "", "-C", "kelvo-test", "-f", key}, &output) != 0) {
      throw std::runtime_error("ssh-keygen failed: " + output);
    }
  }
  std::ofstream(folder / "authorized_keys") << ReadAll(client + ".pub");
  // Any host name: the client is only ever pointed at this server.
  std::ofstream(folder / "known_hosts") << "* " << ReadAll(host + ".pub");
}

void SshServer::CopyKeys(const std::filesystem::path& from) {
  for (const char* name : {"host_key", "host_key.pub", "client_key", "client_key.pub", "authorized_keys", "known_hosts"}) {
    // Permissions come along: sshd and ssh refuse a private key others may read.
    std::filesystem::copy_file(from / name, folder_ / name, std::filesystem::copy_options::overwrite_existing);
  }
}

void SshServer::WriteConfig(const SshServerOptions& options) {
  // Both files are flushed when their streams close at the end of this function, before Launch has
  // sshd read them.
  std::ofstream blocks(folder_ / "blocks.conf");
  for (std::size_t i = 0; i < options.blocks.size(); ++i) {
    blocks << "Match User " << user_ << " LocalPort " << ports_[i] << "\n" << options.blocks[i] << "\n";
  }
  std::ofstream config(config_);
  // sshd keeps the first value it meets for most keywords, so with the blocks included first their
  // settings win over the global ones below.
  config << "Include " << (folder_ / "blocks.conf").string() << "\n";
  for (const int port : ports_) config << "Port " << port << "\n";
  config << "ListenAddress 127.0.0.1\n"
         << "HostKey " << (folder_ / "host_key").string() << "\n"
         << "PidFile " << (folder_ / "sshd.pid").string() << "\n"
         << "AuthorizedKeysFile " << (folder_ / "authorized_keys").string() << "\n"
         // The folder lies below a world-writable /tmp, which strict modes refuse.
         << "StrictModes no\n"
         << "UsePAM no\n"
         << "PasswordAuthentication no\n"
         << "KbdInteractiveAuthentication no\n"
         << "PermitRootLogin prohibit-password\n"
         << "PrintMotd no\n"
         << "PrintLastLog no\n"
         << "AcceptEnv LANG LC_*\n"
         << "X11Forwarding yes\n"
         << "Subsystem sftp internal-sftp\n"
         // The tester's own ~/.bashrc is not under test, and may print (pyenv's
         // does when logins start at once): bash reads it for a command sshd
         // runs only while SHLVL says it is the first shell.
         << "SetEnv SHLVL=1\n"
         << options.globalLines << "\n";
}

bool SshServer::Launch(std::chrono::milliseconds timeout) {
  // -D keeps sshd from detaching, so pid_ is the listener itself and can be watched and signalled.
  pid_ = StartChild({kSshd, "-D", "-f", config_.string(), "-E", (folder_ / "sshd.log").string()});
  for (const auto until = std::chrono::steady_clock::now() + timeout; std::chrono::steady_clock::now() < until;) {
    if (ChildEnded(pid_)) {
      pid_ = -1;
      return false;
    }
    bool all = true;
    for (const int port : ports_) all = all && AcceptsOnLoopback(port);
    if (all) return true;
    std::this_thread::sleep_for(5ms);
  }
  Stop();
  return false;
}

std::vector<std::string> SshClient(const SshClientSetup& setup, const std::vector<std::string>& options,
                                   const std::vector<std::string>& command) {
  std::vector<std::string> argv = {kSsh,
                                   "-F", "/dev/null",
                                   "-i", setup.identity.string(),
                                   "-o", "IdentitiesOnly=yes",
                                   "-o", "BatchMode=yes",
                                   "-o", "StrictHostKeyChecking=" + setup.hostKeyChecking,
                                   "-o", "UserKnownHostsFile=" + setup.knownHosts.string(),
                                   "-o", "GlobalKnownHostsFile=/dev/null",
                                   "-o", "LogLevel=ERROR",
                                   "-p", std::to_string(setup.port)};
  if (!setup.sourceAddress.empty()) argv.insert(argv.end(), {"-b", setup.sourceAddress});
  // ssh keeps the first value given for most options, so an -o here does not change one set above;
  // that takes a different `setup`.
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(setup.user + "@127.0.0.1");
  // ssh joins these with blanks into one line for the remote shell, so an argument with spaces
  // must carry its own quotes.
  argv.insert(argv.end(), command.begin(), command.end());
  return argv;
}

std::vector<std::string> SshServer::Client(std::size_t block, const std::vector<std::string>& options,
                                           const std::vector<std::string>& command) const {
  return SshClient({user_, Port(block), folder_ / "client_key", folder_ / "known_hosts", "yes", ""}, options, command);
}

std::map<std::string, std::string> SshServer::SettingsFor(std::size_t block, const std::string& user) const {
  std::string output;
  const std::string connection =
      "user=" + user + ",host=localhost,addr=127.0.0.1,laddr=127.0.0.1,lport=" + std::to_string(Port(block));
  if (RunToEnd({kSshd, "-T", "-f", config_.string(), "-C", connection}, &output) != 0) {
    throw std::runtime_error("sshd -T failed: " + output);
  }
  std::map<std::string, std::string> settings;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    // "port 2222" is stored as "port" with "2222". A line without a blank is skipped, and emplace
    // keeps the first value of a keyword printed several times.
    const auto blank = line.find(' ');
    if (blank == std::string::npos) continue;
    settings.emplace(line.substr(0, blank), line.substr(blank + 1));
  }
  return settings;
}

std::vector<pid_t> SshServer::Sessions() const { return pid_ > 0 ? Descendants(pid_) : std::vector<pid_t>{}; }

std::string SshServer::Log() const { return ReadAll(folder_ / "sshd.log"); }

void SshServer::Stop() {
  if (pid_ <= 0) return;
  // The sessions go first: they are found as descendants of the listener, and once it has ended
  // they would have another parent and be missed.
  for (const pid_t session : Sessions()) kill(session, SIGKILL);
  EndChild(pid_, SIGTERM);
  pid_ = -1;
}

void SshServer::Start() {
  if (pid_ > 0) return;
  // One attempt, unlike the constructor: the ports are already in the configuration and have to
  // stay the same.
  if (!Launch(kStartTimeout)) throw std::runtime_error("sshd did not start again; its log:\n" + Log());
}

}  // namespace harness
