#include "background_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "exec_arguments.h"

namespace harness {
namespace {

void UnblockSignals() {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace

pid_t StartChild(const std::vector<std::string>& argv, const std::string& outputFile) {
  std::vector<std::string> strings = argv;
  const std::vector<char*> pointers = harness::ExecArguments(strings);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    UnblockSignals();
    const int devNull = ::open("/dev/null", O_RDWR);
    const int output = outputFile.empty() ? devNull : ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(devNull, 0);
    dup2(output, 1);
    dup2(output, 2);
    execv(pointers[0], pointers.data());
    _exit(127);
  }
  return pid;
}

bool ChildEnded(pid_t pid) {
  int status = 0;
  const pid_t reaped = waitpid(pid, &status, WNOHANG);
  return reaped == pid || (reaped < 0 && errno == ECHILD);
}

void EndChild(pid_t pid, int signal) {
  kill(pid, signal);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

int RunToEnd(const std::vector<std::string>& argv, std::string* output) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  std::vector<std::string> strings = argv;
  const std::vector<char*> pointers = harness::ExecArguments(strings);
  const pid_t pid = fork();
  if (pid == 0) {
    UnblockSignals();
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
  if (pid < 0) return -1;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (output != nullptr) *output = collected;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace harness
