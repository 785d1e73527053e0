#include "ssh_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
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

// Runs a program to its end with its output in `output` (standard output
// and error together); returns its exit code, or -1.
int Run(const std::vector<std::string>& argv, std::string* output = nullptr) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  std::vector<std::string> strings = argv;
  std::vector<char*> pointers;
  for (auto& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int devNull = ::open("/dev/null", O_RDONLY);
    dup2(devNull, 0);
    dup2(pipeFds[1], 1);
    dup2(pipeFds[1], 2);
    execv(pointers[0], pointers.data());
    _exit(127);
  }
  ::close(pipeFds[1]);
  std::string collected;
  char buffer[4096];
  for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    collected.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipeFds[0]);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  if (output != nullptr) *output = collected;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Free TCP ports on 127.0.0.1: bound to port 0 together, so they differ, and
// released for the server. Another program could take one meanwhile; the
// server then fails to start and is tried again on others.
std::vector<int> FreePorts(std::size_t count) {
  std::vector<int> sockets;
  std::vector<int> ports;
  for (std::size_t i = 0; i < count; ++i) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error(std::string("no free port: ") + std::strerror(errno));
    }
    sockets.push_back(fd);
    ports.push_back(ntohs(address.sin_port));
  }
  for (const int fd : sockets) ::close(fd);
  return ports;
}

bool Accepts(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool connected = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  if (fd >= 0) ::close(fd);
  return connected;
}

bool Executable(const char* path) { return access(path, X_OK) == 0; }

}  // namespace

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
  if (!inside) throw std::invalid_argument("no block \"" + std::string(matchLine) + "\"");
  return body;
}

std::string ReplaceEvery(std::string text, std::string_view from, std::string_view to) {
  std::size_t at = text.find(from);
  if (from.empty() || at == std::string::npos) throw std::invalid_argument("\"" + std::string(from) + "\" not found");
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

SshServer::SshServer(std::filesystem::path folder, SshServerOptions options)
    : folder_(std::move(folder)), config_(folder_ / "sshd_config") {
  const passwd* account = getpwuid(geteuid());
  if (account == nullptr) throw std::runtime_error("the current user has no account entry");
  user_ = account->pw_name;
  if (geteuid() == 0 && !std::filesystem::is_directory("/run/sshd")) {
    if (mkdir("/run/sshd", 0755) != 0 && errno != EEXIST) {
      throw std::runtime_error(std::string("cannot make /run/sshd: ") + std::strerror(errno));
    }
  }
  WriteKeys();
  for (int attempt = 0; attempt < 3; ++attempt) {
    ports_ = FreePorts(options.blocks.size());
    WriteConfig(options);
    if (Launch(kStartTimeout)) return;
  }
  throw std::runtime_error("sshd did not start; its log:\n" + Log());
}

SshServer::~SshServer() { Stop(); }

void SshServer::WriteKeys() {
  const std::string host = (folder_ / "host_key").string();
  const std::string client = (folder_ / "client_key").string();
  for (const std::string& key : {host, client}) {
    std::string output;
    if (Run({kKeygen, "-q", "-t", "ed25519", "-N", "", "-C", "kelvo-test", "-f", key}, &output) != 0) {
      throw std::runtime_error("ssh-keygen failed: " + output);
    }
  }
  std::ofstream(folder_ / "authorized_keys") << ReadAll(client + ".pub");
  // Any host name: the client is only ever pointed at this server.
  std::ofstream(folder_ / "known_hosts") << "* " << ReadAll(host + ".pub");
}

void SshServer::WriteConfig(const SshServerOptions& options) {
  std::ofstream blocks(folder_ / "blocks.conf");
  for (std::size_t i = 0; i < options.blocks.size(); ++i) {
    blocks << "Match User " << user_ << " LocalPort " << ports_[i] << "\n" << options.blocks[i] << "\n";
  }
  std::ofstream config(config_);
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
  const std::string log = (folder_ / "sshd.log").string();
  std::vector<std::string> argv = {kSshd, "-D", "-f", config_.string(), "-E", log};
  std::vector<char*> pointers;
  for (auto& text : argv) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const int devNull = ::open("/dev/null", O_RDWR);
    dup2(devNull, 0);
    dup2(devNull, 1);
    dup2(devNull, 2);
    execv(pointers[0], pointers.data());
    _exit(127);
  }
  pid_ = pid;
  for (const auto until = std::chrono::steady_clock::now() + timeout; std::chrono::steady_clock::now() < until;) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    bool all = true;
    for (const int port : ports_) all = all && Accepts(port);
    if (all) return true;
    std::this_thread::sleep_for(5ms);
  }
  Stop();
  return false;
}

std::vector<std::string> SshServer::Client(std::size_t block, const std::vector<std::string>& options,
                                           const std::vector<std::string>& command) const {
  std::vector<std::string> argv = {kSsh,
                                   "-F", "/dev/null",
                                   "-i", (folder_ / "client_key").string(),
                                   "-o", "IdentitiesOnly=yes",
                                   "-o", "BatchMode=yes",
                                   "-o", "StrictHostKeyChecking=yes",
                                   "-o", "UserKnownHostsFile=" + (folder_ / "known_hosts").string(),
                                   "-o", "GlobalKnownHostsFile=/dev/null",
                                   "-o", "LogLevel=ERROR",
                                   "-p", std::to_string(Port(block))};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(user_ + "@127.0.0.1");
  argv.insert(argv.end(), command.begin(), command.end());
  return argv;
}

std::map<std::string, std::string> SshServer::SettingsFor(std::size_t block, const std::string& user) const {
  std::string output;
  const std::string connection =
      "user=" + user + ",host=localhost,addr=127.0.0.1,laddr=127.0.0.1,lport=" + std::to_string(Port(block));
  if (Run({kSshd, "-T", "-f", config_.string(), "-C", connection}, &output) != 0) {
    throw std::runtime_error("sshd -T failed: " + output);
  }
  std::map<std::string, std::string> settings;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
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
  for (const pid_t session : Sessions()) kill(session, SIGKILL);
  kill(pid_, SIGTERM);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

}  // namespace harness
