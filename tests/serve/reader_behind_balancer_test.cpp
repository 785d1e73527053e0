// The reader served by three hosts behind HAProxy: three private sshd with
// the shipped reader block and one shared host key, and a private haproxy
// running serve/haproxy.cfg with only its addresses and paths made the
// test's (tests/harness/balanced_hosts.h), and for the IPv6 caller's test its
// IPv6 bind line turned on for ::1. Callers are real ssh clients in
// pseudo-terminals, each from a loopback address of its own, as callers on
// the Internet are.
//
// Skipped, with the reason, only where OpenSSH or HAProxy is missing, and
// the IPv6 caller's test where the machine has no ::1.
#include <arpa/inet.h>
#include <signal.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/harness/balanced_hosts.h"
#include "tests/harness/process_table.h"
#include "tests/harness/pty_session.h"
#include "tests/harness/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using harness::CallerAddress;
using harness::PtySession;
using Clock = std::chrono::steady_clock;

constexpr auto kWait = 20s;  // sixty logins at once on a busy machine
// What the shipped configuration lets in from one caller (an IPv4 address,
// an IPv6 /64).
constexpr int kConnectionsAtOnce = 30;
constexpr int kConnectionsLetInAMinute = 60;
constexpr auto kRatePeriod = 60s;

template <typename Condition>
bool Eventually(Condition condition, std::chrono::milliseconds timeout) {
  for (const auto until = Clock::now() + timeout; Clock::now() < until; std::this_thread::sleep_for(10ms)) {
    if (condition()) return true;
  }
  return condition();
}

bool ConnectScreenShown(PtySession& session, std::chrono::milliseconds timeout = kWait) {
  return session.WaitForRow(13, "Get Connected To Kelvo Magazine!", timeout);
}

bool Ended(PtySession& session) { return session.WaitForExit(0ms).has_value(); }

// `address` (IPv4 or IPv6) and `port` as a socket address; its length.
socklen_t SocketAddress(const std::string& address, int port, sockaddr_storage& into) {
  into = {};
  if (address.find(':') != std::string::npos) {
    auto& ipv6 = reinterpret_cast<sockaddr_in6&>(into);
    ipv6.sin6_family = AF_INET6;
    ipv6.sin6_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET6, address.c_str(), &ipv6.sin6_addr);
    return sizeof ipv6;
  }
  auto& ipv4 = reinterpret_cast<sockaddr_in&>(into);
  ipv4.sin_family = AF_INET;
  ipv4.sin_port = htons(static_cast<std::uint16_t>(port));
  inet_pton(AF_INET, address.c_str(), &ipv4.sin_addr);
  return sizeof ipv4;
}

// Connects to the balancer's `port` from `source` (on 127.0.0.1 from an
// IPv4 address, on ::1 from an IPv6 one) and reads the first line the far
// end sends: an sshd's greeting, or nothing when the connection is refused
// or closed first. `keep` receives the open connection when given.
std::string Greeting(const std::string& source, int port, int* keep = nullptr) {
  const bool ipv6 = source.find(':') != std::string::npos;
  sockaddr_storage from{};
  sockaddr_storage to{};
  const socklen_t length = SocketAddress(source, 0, from);
  SocketAddress(ipv6 ? "::1" : "127.0.0.1", port, to);
  const int fd = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  std::string line;
  if (bind(fd, reinterpret_cast<sockaddr*>(&from), length) == 0 &&
      connect(fd, reinterpret_cast<sockaddr*>(&to), length) == 0) {
    timeval limit{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    char byte = 0;
    while (line.find('\n') == std::string::npos && recv(fd, &byte, 1, 0) == 1) line += byte;
  }
  if (keep != nullptr && !line.empty()) {
    *keep = fd;
  } else {
    close(fd);
  }
  return line;
}

bool Greeted(const std::string& line) { return line.starts_with("SSH-2.0-"); }

std::string ArticleLines(const std::string& name, int count) {
  std::string text;
  for (int line = 1; line <= count; ++line) text += name + ", line " + std::to_string(line) + "\r\n";
  return text;
}

class ReaderBehindBalancer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = harness::BalancedHosts::Unavailable(); !why.empty()) {
      GTEST_SKIP() << "no hosts behind a balancer can run here: " << why;
    }
    harness::BalancedHostsOptions options;
    options.blocks = [](const harness::ServedInstallation& installed) {
      return std::vector<std::string>{installed.readerBlock};
    };
    // Logins come in crowds here, and docs/serving-over-ssh.md has a host
    // that expects crowds raise it.
    options.globalLines = "MaxStartups 200:30:400\n";
    options.ipv6Callers = ipv6Callers_;
    hosts_ = std::make_unique<harness::BalancedHosts>(
        root_.Path(), harness::InstallationSources{KELVO002_PATH, APPFORM_PATH, SERVE_DIR, {}}, options);
    for (std::size_t host = 0; host < hosts_->Count(); ++host) {
      const fs::path issue = hosts_->Installation(host).issue;
      for (const char* article : {"kelvo002.001", "kelvo002.002", "kelvo002.003", "kelvo002.004"}) {
        std::ofstream(issue / article, std::ios::binary) << ArticleLines(article, 30);
      }
    }
  }

  std::unique_ptr<PtySession> Login(const std::string& source) {
    harness::LaunchOptions launch;
    launch.argv = hosts_->Client(source, {"-tt"});
    return PtySession::Launch(launch);
  }

  std::unique_ptr<PtySession> Login(const std::string& source, const fs::path& knownHosts,
                                    const std::string& hostKeyChecking) {
    harness::LaunchOptions launch;
    launch.argv = hosts_->Client(source, knownHosts, hostKeyChecking, {"-tt"});
    return PtySession::Launch(launch);
  }

  // The reader processes running on each host.
  std::vector<std::size_t> ReadersPerHost() const {
    const std::string program = fs::canonical(KELVO002_PATH).string();
    std::vector<std::size_t> counts;
    for (std::size_t host = 0; host < hosts_->Count(); ++host) {
      const std::vector<pid_t> processes = hosts_->Host(host).Sessions();
      counts.push_back(static_cast<std::size_t>(std::count_if(processes.begin(), processes.end(), [&](pid_t pid) {
        return harness::ProcessExecutable(pid) == program;
      })));
    }
    return counts;
  }

  bool ReadersAre(std::size_t total, std::vector<std::size_t>& counts) const {
    return Eventually(
        [&] {
          counts = ReadersPerHost();
          return std::accumulate(counts.begin(), counts.end(), std::size_t{0}) == total;
        },
        kWait);
  }

  // The balancer's table row for a caller ("key=::ffff:127.0.0.3 use=..."),
  // empty when it has none.
  std::string TableRow(const std::string& key) const {
    std::istringstream rows(hosts_->Balancer().Command("show table ssh"));
    for (std::string row; std::getline(rows, row);) {
      if (row.find(" key=" + key + " ") != std::string::npos) return row;
    }
    return {};
  }

  bool TableSays(const std::string& key, const std::string& value) const {
    return Eventually(
        [&] {
          const std::string row = TableRow(key);
          return (row + " ").find(" " + value + " ") != std::string::npos;
        },
        kWait);
  }

  bool ipv6Callers_ = false;
  harness::ScratchFolder root_{"kelvo-balanced"};
  std::unique_ptr<harness::BalancedHosts> hosts_;
};

// The same with the shipped IPv6 bind line turned on, for [::1].
class ReaderBehindDualStackBalancer : public ReaderBehindBalancer {
 protected:
  void SetUp() override {
    if (const std::string why = harness::HaproxyBalancer::Ipv6Unavailable(); !why.empty()) GTEST_SKIP() << why;
    ipv6Callers_ = true;
    ReaderBehindBalancer::SetUp();
  }
};

TEST_F(ReaderBehindBalancer, SixtyReadersShareTheHostsAndTheHostKeyLearnedOnTheFirstLoginServesThemAll) {
  const fs::path knownHosts = root_.Path() / "callers_known_hosts";
  harness::WriteFile(knownHosts.string(), "");
  std::vector<std::unique_ptr<PtySession>> readers;
  readers.push_back(Login(CallerAddress(0), knownHosts, "accept-new"));
  ASSERT_TRUE(ConnectScreenShown(*readers.front())) << readers.front()->Screen().Dump();
  const std::string learned = harness::ReadFile(knownHosts.string());
  ASSERT_EQ(std::count(learned.begin(), learned.end(), '\n'), 1) << learned;

  // Every later login trusts that one entry only: a host with another key
  // would fail it ("Host key verification failed").
  for (std::size_t caller = 1; caller < 60; ++caller) readers.push_back(Login(CallerAddress(caller), knownHosts, "yes"));
  for (std::size_t caller = 0; caller < readers.size(); ++caller) {
    ASSERT_TRUE(ConnectScreenShown(*readers[caller])) << "caller " << caller << ":\n"
                                                      << readers[caller]->RawOutput();
  }
  std::vector<std::size_t> counts;
  ASSERT_TRUE(ReadersAre(60, counts));
  for (std::size_t host = 0; host < counts.size(); ++host) EXPECT_GE(counts[host], 15u) << "host " << host + 1;
  EXPECT_EQ(harness::ReadFile(knownHosts.string()), learned);
}

TEST_F(ReaderBehindBalancer, AStoppedHostsReadersEndAndNewLoginsReachTheOthersUntilItIsBack) {
  std::vector<std::unique_ptr<PtySession>> readers;
  for (std::size_t caller = 0; caller < 30; ++caller) readers.push_back(Login(CallerAddress(caller)));
  for (auto& reader : readers) ASSERT_TRUE(ConnectScreenShown(*reader)) << reader->RawOutput();
  std::vector<std::size_t> before;
  ASSERT_TRUE(ReadersAre(30, before));
  ASSERT_GT(before[0], 0u);

  hosts_->Host(0).Stop();
  const auto stopped = Clock::now();
  // New callers at once, before the checks can have noticed: a refused
  // connection is tried on another host.
  std::vector<std::unique_ptr<PtySession>> newcomers;
  for (std::size_t caller = 100; caller < 120; ++caller) newcomers.push_back(Login(CallerAddress(caller)));
  for (auto& newcomer : newcomers) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(stopped + 5s - Clock::now());
    EXPECT_TRUE(ConnectScreenShown(*newcomer, std::max(left, 0ms))) << newcomer->RawOutput();
  }
  // All on the two hosts still running.
  std::vector<std::size_t> after;
  ASSERT_TRUE(ReadersAre(30 - before[0] + 20, after));

  // The stopped host's callers are cut off; everyone else stays.
  const auto endedCount = [&] { return std::count_if(readers.begin(), readers.end(), [](auto& r) { return Ended(*r); }); };
  EXPECT_TRUE(Eventually([&] { return endedCount() == static_cast<long>(before[0]); }, kWait)) << endedCount();
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(endedCount(), static_cast<long>(before[0]));
  EXPECT_EQ(std::count_if(newcomers.begin(), newcomers.end(), [](auto& r) { return Ended(*r); }), 0);

  // The checks take it out, and bring it back once it answers again.
  auto& balancer = hosts_->Balancer();
  ASSERT_TRUE(balancer.WaitForHostState(harness::BalancedHosts::ServerName(0), "DOWN", kWait))
      << balancer.HostState(harness::BalancedHosts::ServerName(0));
  hosts_->Host(0).Start();
  ASSERT_TRUE(balancer.WaitForHostState(harness::BalancedHosts::ServerName(0), "UP", kWait))
      << balancer.HostState(harness::BalancedHosts::ServerName(0));
  // It now holds the fewest callers, so it gets every new one.
  std::vector<std::unique_ptr<PtySession>> returning;
  for (std::size_t caller = 200; caller < 206; ++caller) returning.push_back(Login(CallerAddress(caller)));
  for (auto& reader : returning) EXPECT_TRUE(ConnectScreenShown(*reader)) << reader->RawOutput();
  std::vector<std::size_t> back;
  ASSERT_TRUE(ReadersAre(30 - before[0] + 20 + 6, back));
  EXPECT_EQ(back[0], 6u);
}

TEST_F(ReaderBehindBalancer, TheBalancersLogTellsWhichCallerAHostsLoginLineIsAbout) {
  const std::string caller = "127.0.0.9";
  auto reader = Login(caller);
  ASSERT_TRUE(ConnectScreenShown(*reader)) << reader->RawOutput();
  reader->SendSignal(SIGTERM);  // the balancer logs a connection when it ends
  ASSERT_TRUE(reader->WaitForExit(kWait));

  std::string line;
  ASSERT_TRUE(Eventually(
      [&] {
        for (const std::string& logged : hosts_->Balancer().LogLines()) {
          if (logged.find(": " + caller + ":") != std::string::npos) line = logged;
        }
        return !line.empty();
      },
      kWait));
  // It ends with the balancer's own address and port towards the host,
  // which is all the host's sshd knows of the caller.
  const std::string towardsHost = line.substr(line.rfind(' ') + 1);
  const std::string port = towardsHost.substr(towardsHost.find(':') + 1);
  ASSERT_EQ(towardsHost, "127.0.0.1:" + port) << line;
  const std::string sshdLine = "from 127.0.0.1 port " + port + " ssh2";
  std::size_t hostsWithIt = 0;
  for (std::size_t host = 0; host < hosts_->Count(); ++host) {
    hostsWithIt += hosts_->Host(host).Log().find(sshdLine) != std::string::npos;
  }
  EXPECT_EQ(hostsWithIt, 1u) << line;
}

TEST_F(ReaderBehindBalancer, AnIdleReaderStaysConnectedForTwoMinutes) {
  auto reader = Login(CallerAddress(0));
  ASSERT_TRUE(ConnectScreenShown(*reader)) << reader->RawOutput();
  // Nothing crosses the balancer but sshd's alive checks every 15 s.
  EXPECT_FALSE(reader->WaitForExit(120s)) << "cut off:\n" << reader->RawOutput();
  reader->Type(" ");
  EXPECT_TRUE(reader->WaitForRow(19, "Exit To DOS", kWait)) << reader->Screen().Dump();
}

TEST_F(ReaderBehindBalancer, ThirtyReadersFromOneAddressLogInWithinAMinuteAndStayWhileAThirtyFirstWaitsForOneToLeave) {
  const std::string shared = "127.0.0.3";  // a school's, say
  const auto started = Clock::now();
  std::vector<std::unique_ptr<PtySession>> readers;
  for (int caller = 0; caller < kConnectionsAtOnce; ++caller) readers.push_back(Login(shared));
  for (std::size_t caller = 0; caller < readers.size(); ++caller) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(started + 60s - Clock::now());
    ASSERT_TRUE(ConnectScreenShown(*readers[caller], std::max(left, 0ms))) << "reader " << caller << ":\n"
                                                                            << readers[caller]->RawOutput();
  }
  std::vector<std::size_t> counts;
  ASSERT_TRUE(ReadersAre(kConnectionsAtOnce, counts));

  const int port = hosts_->Balancer().Port();
  EXPECT_EQ(Greeting(shared, port), "") << "a thirty-first connection at once reached a host";
  EXPECT_TRUE(Greeted(Greeting("127.0.0.4", port))) << "another caller was refused";
  // Counted down once the balancer has read the close: its table says so.
  readers.back()->SendSignal(SIGTERM);
  ASSERT_TRUE(readers.back()->WaitForExit(kWait));
  readers.pop_back();
  EXPECT_TRUE(TableSays("::ffff:" + shared, "conn_cur=29")) << TableRow("::ffff:" + shared);
  readers.push_back(Login(shared));
  EXPECT_TRUE(ConnectScreenShown(*readers.back())) << readers.back()->RawOutput();

  // Every one of them is still reading.
  EXPECT_TRUE(ReadersAre(kConnectionsAtOnce, counts));
  for (std::size_t caller = 0; caller < readers.size(); ++caller) {
    EXPECT_FALSE(Ended(*readers[caller])) << "reader " << caller << " was cut off:\n" << readers[caller]->RawOutput();
  }
}

TEST_F(ReaderBehindBalancer, SixtyConnectionsAMinuteFromOneAddressAreLetInTheNextIsRefusedAndAnotherStillLogsIn) {
  const int port = hosts_->Balancer().Port();
  for (int connection = 1; connection <= kConnectionsLetInAMinute; ++connection) {
    ASSERT_TRUE(Greeted(Greeting("127.0.0.1", port))) << "connection " << connection;
  }
  EXPECT_EQ(Greeting("127.0.0.1", port), "") << "a connection past the rate reached a host";
  auto refused = Login("127.0.0.1");
  const auto status = refused->WaitForExit(kWait);
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->exited && status->code == 255) << refused->RawOutput();

  auto other = Login("127.0.0.2");
  EXPECT_TRUE(ConnectScreenShown(*other)) << other->RawOutput();
}

// Waits out the rate's minute: run in the background with the other
// waiting tests (the Makefile's WAITING_TESTS).
TEST_F(ReaderBehindBalancer, AFloodFromOneAddressIsHeldBackAndLetInAgainWithinAMinuteOfStopping) {
  const std::string flooder = "127.0.0.5";
  const int port = hosts_->Balancer().Port();
  constexpr int kFlood = 300;
  int reached = 0;
  const auto began = Clock::now();
  for (int connection = 0; connection < kFlood; ++connection) reached += Greeted(Greeting(flooder, port));
  const auto stopped = Clock::now();
  ASSERT_LT(stopped - began, kRatePeriod / 2) << "too slow to be a flood";
  EXPECT_EQ(reached, kConnectionsLetInAMinute) << "of " << kFlood << " connections";

  // It keeps trying, twice a second: refused attempts are not counted, so
  // the minute of the ones let in runs out all the same.
  EXPECT_EQ(Greeting(flooder, port), "") << "let in again at once";
  std::optional<Clock::duration> letInAfter;
  while (!letInAfter && Clock::now() < stopped + kRatePeriod + 2s) {
    std::this_thread::sleep_for(500ms);
    if (Greeted(Greeting(flooder, port))) letInAfter = Clock::now() - stopped;
  }
  EXPECT_TRUE(letInAfter) << "still refused a minute after the flood; " << TableRow("::ffff:" + flooder);
}

TEST_F(ReaderBehindDualStackBalancer, AnIpv6CallerIsCountedByItsSlash64AndAnIpv4CallerByItsAddress) {
  const int port = hosts_->Balancer().Port();
  int fromIpv6 = -1;
  ASSERT_TRUE(Greeted(Greeting("::1", port, &fromIpv6))) << "no sshd reached over IPv6";
  int fromIpv4 = -1;
  ASSERT_TRUE(Greeted(Greeting("127.0.0.6", port, &fromIpv4)));
  // ::1's /64 is ::/64, every address from :: to ::ffff:ffff:ffff:ffff.
  EXPECT_TRUE(TableSays("::", "conn_cur=1")) << hosts_->Balancer().Command("show table ssh");
  EXPECT_EQ(TableRow("::1"), "");
  EXPECT_TRUE(TableSays("::ffff:127.0.0.6", "conn_cur=1")) << hosts_->Balancer().Command("show table ssh");
  close(fromIpv6);
  close(fromIpv4);
}

}  // namespace
