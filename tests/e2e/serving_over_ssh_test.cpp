// The reader and appform behind a real OpenSSH server, set up the way a
// publisher sets them up: the Match blocks of serve/kelvo002-sshd.conf as
// shipped, with only their account names, their /usr/local and spool paths
// and their key file pointed at a scratch installation, and the session
// scripts of serve/. Callers are real `ssh` clients in pseudo-terminals read
// back through the terminal emulator.
//
// Skipped, with the reason, only where no OpenSSH can run.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/harness/keys.h"
#include "tests/harness/process_table.h"
#include "tests/harness/pty_session.h"
#include "tests/harness/scratch_folder.h"
#include "tests/harness/served_installation.h"
#include "tests/harness/ssh_server.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using harness::PtySession;
using harness::ScreenSnapshot;
using harness::SshServer;
using Clock = std::chrono::steady_clock;

// The longest a single wait may last, not a delay: Eventually returns as soon as its condition
// holds, so a passing run rarely comes near it.
constexpr auto kWait = 15s;
// The two indices follow the order in which SetUp hands the blocks to SshServer, reader first;
// change both places together.
constexpr std::size_t kReaderPort = 0;
constexpr std::size_t kAppformPort = 1;
// Compared as a whole with what the caller sees, so a change to the session script's wording has
// to be made here too.
constexpr const char* kReaderRefusal =
    "This account shows Kelvo Magazine, issue 002, on a terminal only: connect with ssh -t.";

// A file that cannot be opened reads as an empty string, so a missing answer file shows up as a
// failed comparison and not as an exception.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string ArticleLines(const std::string& name, int count) {
  std::string text;
  for (int line = 1; line <= count; ++line) text += name + ", line " + std::to_string(line) + "\r\n";
  return text;
}

// Waits until `condition` holds, checking every few milliseconds.
template <typename Condition>
bool Eventually(Condition condition, std::chrono::milliseconds timeout) {
  // The condition is tried before the first sleep, so one that already holds costs no time.
  for (const auto until = Clock::now() + timeout; Clock::now() < until; std::this_thread::sleep_for(5ms)) {
    if (condition()) return true;
  }
  // One last try after the deadline: it counts a condition that came true during the final sleep,
  // and gives a zero timeout its one check.
  return condition();
}

// True for an empty list as well, so a server that has no sessions left passes.
bool NoneRunning(const std::vector<pid_t>& pids) {
  return std::none_of(pids.begin(), pids.end(), harness::ProcessRunning);
}

// The framework builds a new fixture for each test, so each has its own server, installation and
// empty spool, and a folder or process that a test finds there comes from its own callers.
class ServedOverSsh : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip leaves SetUp at once and the test's body is not run, so the tests may use server_
    // without checking it for null.
    if (const std::string why = SshServer::Unavailable(); !why.empty()) {
      GTEST_SKIP() << "no OpenSSH server can run here, so nothing is served over SSH: " << why;
    }
    const fs::path serverFolder = root_.Path() / "sshd";
    fs::create_directories(serverFolder);
    const harness::ServedInstallation installed = harness::InstallForSsh(
        root_.Path(), {KELVO002_PATH, APPFORM_PATH, SERVE_DIR, serverFolder / "authorized_keys"});
    // Forty lines are more than the viewer shows at once, which leaves room to scroll by a line
    // and then by the wheel; the other articles are three lines long.
    std::ofstream(installed.issue / "kelvo002.001", std::ios::binary) << ArticleLines("article one", 40);
    for (const char* other : {"kelvo002.002", "kelvo002.003", "kelvo002.004"}) {
      std::ofstream(installed.issue / other, std::ios::binary) << ArticleLines(other, 3);
    }
    spool_ = installed.spool;
    // Short enough to be seen here, long enough for a client to open its
    // session after logging in.
    auto soon = [](const std::string& block) {
      // The search text has to match the shipped setting letter for letter. At 30 s a login
      // without a session would outlast the 15 s of kWait in the forwarding test; at 2 s it is
      // dropped well within it.
      return harness::ReplaceEvery(block, "UnusedConnectionTimeout 30s", "UnusedConnectionTimeout 2s");
    };
    const std::string reader = soon(installed.readerBlock);
    const std::string appform = soon(installed.appformBlock);
    server_ = std::make_unique<SshServer>(serverFolder, harness::SshServerOptions{{reader, appform}, ""});
  }

  // The environment is that of the local ssh client. A locale variable gets to the server's
  // session only if the client is told to send it, as with SendEnv, and the server accepts it. An
  // empty command asks for a plain login.
  std::unique_ptr<PtySession> Connect(std::size_t port, const std::vector<std::string>& options,
                                      const std::vector<std::string>& command = {},
                                      std::vector<std::pair<std::string, std::string>> environment = {}) {
    harness::LaunchOptions launch;
    launch.argv = server_->Client(port, options, command);
    launch.environment = std::move(environment);
    return PtySession::Launch(launch);
  }

  // The reader's process on the server, once it runs.
  pid_t FindReader() const {
    const std::string program = fs::canonical(KELVO002_PATH).string();
    // Stays 0 if no reader turns up within kWait, so callers check for 0 before using the result.
    // Sessions are listed anew at each try, because the reader starts some time after the login.
    pid_t found = 0;
    Eventually(
        [&] {
          for (const pid_t pid : server_->Sessions()) {
            if (harness::ProcessExecutable(pid) == program) found = pid;
          }
          return found != 0;
        },
        kWait);
    return found;
  }

  // Asks the server for its sessions at each try, so processes that appear during the wait are
  // covered too.
  bool SessionsEnd(std::chrono::milliseconds timeout) const {
    return Eventually([&] { return NoneRunning(server_->Sessions()); }, timeout);
  }

  std::vector<fs::path> SpoolFolders() const {
    std::vector<fs::path> folders;
    // Each entry counts, file or folder. The iterator's order is unspecified, hence the sort.
    for (const auto& entry : fs::directory_iterator(spool_)) folders.push_back(entry.path());
    std::sort(folders.begin(), folders.end());
    return folders;
  }

  // Members are destroyed in reverse order, so the server goes before the folder that holds its
  // files. Keep root_ declared ahead of server_.
  harness::ScratchFolder root_{"kelvo-ssh"};
  fs::path spool_;
  std::unique_ptr<SshServer> server_;
};

// The text stands on the screen once login, session script and program start are all behind it,
// which is why the tests begin with this wait.
bool ConnectScreenShown(PtySession& session) {
  return session.WaitForRow(13, "Get Connected To Kelvo Magazine!", kWait);
}

// --- the reader ------------------------------------------------------------

struct LocaleCase {
  const char* what;
  std::vector<std::string> clientOptions;
  // Set for the client on the caller's side; without a matching SendEnv in clientOptions it would
  // stay there.
  std::vector<std::pair<std::string, std::string>> clientEnvironment;
  const char* variable;  // what the reader finds in its environment
  const char* value;
};

TEST_F(ServedOverSsh, TheReaderRunsFromConnectScreenToExitInTheCallersLocaleOrElseUtf8) {
  // The two values are spelled differently on purpose: "C.UTF-8" is the server's fallback and
  // "C.utf8" the caller's own, so the comparison can tell which of them the reader got.
  const LocaleCase cases[] = {
      {"a client that sends no locale", {"-tt"}, {}, "LANG", "C.UTF-8"},
      {"a client that sends its own", {"-tt", "-o", "SendEnv=LC_ALL"}, {{"LC_ALL", "C.utf8"}}, "LC_ALL", "C.utf8"},
  };
  for (const LocaleCase& locale : cases) {
    SCOPED_TRACE(locale.what);
    auto session = Connect(kReaderPort, locale.clientOptions, {}, locale.clientEnvironment);
    ASSERT_TRUE(ConnectScreenShown(*session)) << session->Screen().Dump();
    // The box's corner arrives as its glyph, not as a byte of code page 437.
    // Waited for: SSH may carry the screen in more than one packet.
    EXPECT_TRUE(session->WaitForRow(16, "└───", kWait)) << session->Screen().RowText(16);
    // Looked up while the connect screen waits for a key, when the reader is sure to be still
    // running.
    const pid_t reader = FindReader();
    ASSERT_NE(reader, 0) << "no reader among the session's processes";
    EXPECT_EQ(harness::ProcessEnvironmentValue(reader, locale.variable), locale.value);
    // With a locale from the caller the fallback must not be added beside it, so LANG has to be
    // absent altogether.
    if (std::string(locale.variable) != "LANG") {
      EXPECT_EQ(harness::ProcessEnvironmentValue(reader, "LANG"), std::nullopt);
    }

    session->Type(" ");
    ASSERT_TRUE(session->WaitForRow(19, "Exit To DOS", kWait)) << session->Screen().Dump();
    session->Type(harness::keys::Enter);
    ASSERT_TRUE(session->WaitForRow(1, "article one, line 1 ", kWait)) << session->Screen().Dump();
    session->Type(harness::keys::Down);
    ASSERT_TRUE(session->WaitForRow(1, "article one, line 2 ", kWait)) << session->Screen().Dump();
    EXPECT_TRUE(session->WaitForRow(21, "article one, line 22", kWait)) << session->Screen().RowText(21);
    // The mouse's reports travel like keys.
    session->Wheel(1, 10, 40);
    // One step of the wheel moves three lines, from 2 to 5 at the top.
    ASSERT_TRUE(session->WaitForRow(1, "article one, line 5 ", kWait)) << session->Screen().Dump();
    session->Type(harness::keys::Esc);
    ASSERT_TRUE(session->WaitForRow(19, "Exit To DOS", kWait)) << session->Screen().Dump();
    session->Click(19, 30);  // Exit To DOS
    ASSERT_TRUE(session->WaitForRow(1, "Thank You For Supporting ZENDRATH!", kWait)) << session->Screen().Dump();

    // The ssh client ends with the exit code of the remote program, so a 0 here is the reader's
    // own, passed on by the session script.
    const auto status = session->WaitForExit(kWait);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited && status->code == 0) << status->code << " / signal " << status->signal;
    // The caller's terminal outlives the connection; if reporting stayed on, each mouse movement
    // or click would put stray bytes into the caller's shell.
    EXPECT_FALSE(session->MouseReporting());
    // Also needed by the next round, whose FindReader must not come upon this round's reader.
    EXPECT_TRUE(SessionsEnd(2s)) << "processes left on the server";
  }
}

TEST_F(ServedOverSsh, ADroppedConnectionEndsTheReaderWithinASecondAndLeavesNothingBehind) {
  auto session = Connect(kReaderPort, {"-tt"});
  ASSERT_TRUE(ConnectScreenShown(*session)) << session->Screen().Dump();
  const pid_t reader = FindReader();
  ASSERT_NE(reader, 0);
  // Taken while the connection is alive, so the later check follows these very processes even if
  // the server has stopped listing them as its sessions.
  const std::vector<pid_t> connection = server_->Sessions();  // its sshd processes and the reader

  session->SendSignal(SIGKILL);  // the caller's client dies: its end of the link closes
  const auto dropped = Clock::now();
  // Waits up to 3 s although 1 s is the limit: a reader that ends after 2 s is then reported as
  // late by the next check, not as never ending.
  ASSERT_TRUE(Eventually([&] { return !harness::ProcessRunning(reader); }, 3s));
  EXPECT_LT(Clock::now() - dropped, 1s);
  EXPECT_TRUE(Eventually([&] { return NoneRunning(connection); }, 1s)) << "processes left on the server";
  EXPECT_TRUE(server_->Sessions().empty() || NoneRunning(server_->Sessions()));
}

// What a caller may ask instead of the reader: a command, a command with a
// terminal, a subsystem. Each gets the reader or a refusal (exit code 1),
// never the command. A subsystem's standard error does not reach its caller,
// so sftp is refused without a word.
enum class Answer { TheReader, TheRefusal, NothingButExitCode1 };

struct CommandCase {
  const char* what;
  std::vector<std::string> options;
  std::vector<std::string> command;
  Answer answer;
};

TEST_F(ServedOverSsh, ACommandGetsTheReaderOrARefusalAndIsNeverRun) {
  // The word INJECTED would come into the output if the command ran; the refusal does not contain
  // it. With -s, ssh takes the command as the name of a subsystem.
  const CommandCase cases[] = {
      {"a command", {}, {"echo INJECTED; ls /"}, Answer::TheRefusal},
      {"a command on a terminal", {"-tt"}, {"echo INJECTED; ls /"}, Answer::TheReader},
      {"the sftp subsystem", {"-s"}, {"sftp"}, Answer::NothingButExitCode1},
  };
  for (const CommandCase& attempt : cases) {
    SCOPED_TRACE(attempt.what);
    auto session = Connect(kReaderPort, attempt.options, attempt.command);
    if (attempt.answer == Answer::TheReader) {
      ASSERT_TRUE(ConnectScreenShown(*session)) << session->Screen().Dump();
      // The reader would wait for keys, so the client is ended by a signal. That is why the exit
      // code is not checked for this case.
      session->SendSignal(SIGTERM);
    }
    const auto status = session->WaitForExit(kWait);
    ASSERT_TRUE(status);
    const std::string output = session->RawOutput();
    EXPECT_EQ(output.find("INJECTED"), std::string::npos);
    if (attempt.answer != Answer::TheReader) {
      // The script's line ends in a plain newline; the client's pseudo-terminal turns it into CR
      // LF.
      EXPECT_EQ(output, attempt.answer == Answer::TheRefusal ? std::string(kReaderRefusal) + "\r\n" : "");
      // ssh reports its own failures as 255, so a 1 must have come from the server's side.
      EXPECT_TRUE(status->exited && status->code == 1) << status->code;
    }
    EXPECT_TRUE(SessionsEnd(2s)) << "processes left on the server";
  }
}

// Nobody listens on the port returned. Binding to port 0 makes the kernel pick a free one,
// getsockname reads its number, and the socket is closed again so that the ssh client can bind it.
int ListeningPort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// Connects to 127.0.0.1:`port` and reads what comes until the far end
// closes; nothing when no one listens.
std::optional<std::string> Receive(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  // An empty optional means that no one listens yet; an empty string means a connection that
  // closed without sending anything. The forwarding test depends on that difference.
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return std::nullopt;
  }
  // Limits each recv to 5 s. On a far end that stays open but silent, recv then fails and the loop
  // ends with what has come so far.
  timeval limit{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  std::string received;
  char buffer[256];
  for (ssize_t got; (got = recv(fd, buffer, sizeof buffer, 0)) > 0;) received.append(buffer, static_cast<std::size_t>(got));
  close(fd);
  return received;
}

TEST_F(ServedOverSsh, ForwardingIsRefusedAndALoginWithoutASessionIsDropped) {
  // Forwarding a local port to the server's own SSH port: a connection to it
  // would bring the server's greeting if forwarding worked.
  const int local = ListeningPort();
  // With -N the client logs in but opens no session, which is the state UnusedConnectionTimeout is
  // meant for.
  auto forward = Connect(kReaderPort, {"-N", "-L", std::to_string(local) + ":127.0.0.1:" +
                                                       std::to_string(server_->Port(kReaderPort))});
  std::optional<std::string> received;
  // The client opens its listener without asking the server, so connecting succeeds even where
  // forwarding is refused. It is retried because the listener comes after the login.
  ASSERT_TRUE(Eventually([&] { return (received = Receive(local)).has_value(); }, kWait)) << "no forwarding listener";
  EXPECT_EQ(*received, "");
  // With no session open, the server drops the login (UnusedConnectionTimeout).
  const auto status = forward->WaitForExit(kWait);
  ASSERT_TRUE(status) << "a login without a session is held";
  // Shows that the silence came from the server's refusal and not from some other failure along
  // the way.
  EXPECT_TRUE(server_->Log().find("refused local port forward") != std::string::npos) << server_->Log();

  // Port 0 leaves the choice to the server, so a port already in use cannot be the cause of the
  // failure. ExitOnForwardFailure makes the client end with 255 instead of staying connected.
  auto remote = Connect(kReaderPort, {"-N", "-o", "ExitOnForwardFailure=yes", "-R", "0:127.0.0.1:9"});
  const auto remoteStatus = remote->WaitForExit(kWait);
  ASSERT_TRUE(remoteStatus);
  EXPECT_TRUE(remoteStatus->exited && remoteStatus->code == 255) << remoteStatus->code;
  EXPECT_NE(remote->RawOutput().find("remote port forwarding failed"), std::string::npos) << remote->RawOutput();
  EXPECT_TRUE(SessionsEnd(2s)) << "processes left on the server";
}

TEST_F(ServedOverSsh, TheBlocksBindTheirOwnAccountsOnly) {
  const std::string me = server_->User();
  auto reader = server_->SettingsFor(kReaderPort, me);
  // rfind from position 0 tests for a prefix, so arguments after the script's path are allowed.
  EXPECT_EQ(reader["forcecommand"].rfind((root_.Path() / "prefix/libexec/kelvo002/reader-session").string(), 0), 0u)
      << reader["forcecommand"];
  EXPECT_EQ(reader["disableforwarding"], "yes");
  EXPECT_EQ(reader["x11forwarding"], "no");
  EXPECT_EQ(reader["permituserrc"], "no");
  EXPECT_EQ(reader["maxsessions"], "1");
  // Another account on the same server keeps the global settings.
  auto other = server_->SettingsFor(kReaderPort, me == "nobody" ? "root" : "nobody");
  // Each of these three values differs from the reader block's, so a block that reached other
  // accounts would show here.
  EXPECT_EQ(other["forcecommand"], "none");
  EXPECT_EQ(other["x11forwarding"], "yes");
  EXPECT_EQ(other["maxsessions"], "10");
}

// --- appform ---------------------------------------------------------------

std::vector<std::string> Answers(const std::string& who) {
  std::vector<std::string> answers;
  // One answer for each of the form's 23 questions, "first 1" to "first 23". The name in front
  // shows if two applicants' answers get mixed.
  for (int i = 1; i <= 23; ++i) answers.push_back(who + " " + std::to_string(i));
  return answers;
}

TEST_F(ServedOverSsh, TwoApplicantsAtOnceEachWriteIntoAFolderOfTheirOwn) {
  const std::vector<std::string> who = {"first", "second"};
  std::vector<std::unique_ptr<PtySession>> sessions;
  // Both sessions are opened, and below both have reached the first screen, before either gets an
  // answer, so the two really overlap.
  for (std::size_t i = 0; i < who.size(); ++i) sessions.push_back(Connect(kAppformPort, {"-tt"}));
  for (auto& session : sessions) ASSERT_TRUE(session->WaitForRow(1, "Press Enter", kWait)) << session->Screen().Dump();
  for (std::size_t i = 0; i < who.size(); ++i) {
    sessions[i]->Type(harness::keys::Enter);
    // Carriage return is what the Enter key sends. The answers are typed ahead without waiting for
    // each question.
    for (const std::string& answer : Answers(who[i])) sessions[i]->Type(answer + "\r");
  }
  for (auto& session : sessions) {
    ASSERT_TRUE(session->WaitForRow(1, "Rename ZENDRATH.APP to HANDLE.APP", kWait)) << session->Screen().Dump();
    const auto status = session->WaitForExit(kWait);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited && status->code == 0) << status->code;
  }

  const std::vector<fs::path> folders = SpoolFolders();
  ASSERT_EQ(folders.size(), 2u);
  std::vector<std::string> files;
  for (const fs::path& folder : folders) {
    // Owner rights only, 0700. The mask drops the bits above 0777, which are not compared.
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << folder;
    files.push_back(ReadFile(folder / "Zendrath.app"));
  }
  // The folders' names do not say whose they are, so the contents are sorted instead: "first 1"
  // comes before "second 1", the order of `who`.
  std::sort(files.begin(), files.end());
  for (std::size_t i = 0; i < who.size(); ++i) {
    std::string expected;
    for (const std::string& answer : Answers(who[i])) expected += answer + "\r\n";
    EXPECT_EQ(files[i], expected);
  }
  EXPECT_TRUE(SessionsEnd(2s)) << "processes left on the server";
}

TEST_F(ServedOverSsh, AnApplicantWhoHangsUpBeforeTheFormLeavesNoFolder) {
  auto session = Connect(kAppformPort, {"-tt"});
  ASSERT_TRUE(session->WaitForRow(1, "Press Enter", kWait)) << session->Screen().Dump();
  // The folder is there before the form begins. Without this check the test would also pass if
  // none had ever been made.
  ASSERT_EQ(SpoolFolders().size(), 1u);
  // The client gets no chance to close the session in order, so the server's side has to notice
  // the lost link and clean up by itself.
  session->SendSignal(SIGKILL);
  EXPECT_TRUE(Eventually([&] { return SpoolFolders().empty(); }, 1s)) << SpoolFolders().size() << " folders";
  EXPECT_TRUE(SessionsEnd(1s)) << "processes left on the server";
}

}  // namespace
