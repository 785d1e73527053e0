// Many readers at once, as a publisher serving the issue would have them:
// N readers each in a pseudo-terminal of its own, and M over SSH through a
// private OpenSSH server on 127.0.0.1 set up with the shipped sshd blocks,
// each opened into a 16,384-line article; and the same numbers of `less -S`
// on the same article, in the same run, as the yardstick.
//
// First in ptys, then over SSH, the two programs' sessions are all open
// together, so that the idle period and the machine's own noise are the
// same for both. For each way in, the bench
//  - starts all of one program's sessions at once (the reader's first, then
//    less's) and times until every one shows the article's first page (the
//    reader: connect screen, a key, the menu, Enter; less opens it itself);
//  - reads the proportional set size of every program process, and over
//    SSH also of the processes between it and the server's listener (its
//    connection's two sshd processes), and reports the mean per session;
//  - sums the processor time each program's processes use over an idle
//    period;
//  - sends each session a Down, session by session, a reader's and a
//    less's in turn, each going first every other time, round after round
//    until each program has taken --samples of them (1000), and times each
//    from the key's writing to the last byte of the answer: the answer is
//    over once the screen shows the page one line further down and no byte
//    has come for 30 ms (the quiet window is not counted).
// Both programs get a clean environment (TERM=xterm-256color, LANG=C.UTF-8,
// HOME in the bench's folder, LESSHISTFILE=-); less runs as
// `less -S -X article.txt` on a LF copy of the article.
//
// A thousand ptys need as many descriptors and pty devices: the bench
// raises its descriptor limit to the hard limit and checks
// /proc/sys/kernel/pty/max before it starts.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>
#include <string>
#include <vector>

#include "bench/pager/prose_article.h"
#include "bench/sessions/crowd.h"
#include "bench/sessions/down_timing.h"
#include "bench/sessions/process_memory.h"
#include "tests/harness/process_table.h"
#include "tests/harness/served_installation.h"
#include "tests/harness/ssh_server.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using bench::Clock;
using bench::Crowd;
using bench::Percentile;
using bench::ShareOver;
using bench::ShowsPage;

constexpr int kArticleLines = 16384;
constexpr int kDefaultPtys = 1000;
constexpr int kDefaultSsh = 100;
constexpr int kDefaultIdleSeconds = 10;

struct Options {
  int ptys = kDefaultPtys;
  int ssh = kDefaultSsh;
  int idleSeconds = kDefaultIdleSeconds;
  int samples = 1000;  // Down keys per program and way, at the least
  bool breakdown = false;
};

// The figures of one program reached one way.
struct Figures {
  int sessions = 0;
  double startSeconds = 0;
  double pss = 0;          // kB per session, the program
  double pssAnonymous = 0;  // of which its own
  double pssWithServer = 0;  // kB per session, the program and its connection's processes
  long idleMilliseconds = 0;            // all programs together
  long idleMillisecondsWithServer = 0;  // and their connections' processes
  std::vector<double> latencies;        // microseconds, key to the answer's last byte, one per key
  std::vector<double> firstBytes;       // microseconds, key to the answer's first byte
};

struct Program {
  std::string name;
  bench::Launch launch;  // in a pty of the bench's; over SSH the client is launched instead
  std::vector<bench::Step> open;  // from the start to the article's first page
  int textRows = 0;
  std::string executable;  // the program's binary, to find it among the server's processes
};

long CpuMilliseconds(const std::vector<pid_t>& pids) {
  long total = 0;
  for (const pid_t pid : pids) {
    if (const auto used = harness::ProcessCpuTime(pid)) total += static_cast<long>(used->count());
  }
  return total;
}

// The processes between `pid` and the server's listener: its connection.
std::vector<pid_t> ConnectionOf(pid_t pid, pid_t listener) {
  std::vector<pid_t> chain;
  for (std::optional<pid_t> parent = harness::ParentOf(pid); parent && *parent != listener && *parent > 1;
       parent = harness::ParentOf(*parent)) {
    chain.push_back(*parent);
  }
  return chain;
}

class SessionsBench {
 public:
  SessionsBench(const Options& options, const fs::path& folder) : options_(options), folder_(folder) {}

  int Run() {
    PrepareLimits();
    article_ = bench::ProseArticle(kArticleLines);
    const fs::path serverFolder = folder_ / "sshd";
    fs::create_directories(serverFolder);
    const harness::ServedInstallation installed = harness::InstallForSsh(
        folder_, {KELVO002_PATH, APPFORM_PATH, SERVE_DIR, serverFolder / "authorized_keys"});
    issue_ = installed.issue;
    WriteArticles();
    const std::string less = "/usr/bin/less";
    if (access(less.c_str(), X_OK) != 0) throw std::runtime_error(less + " is missing (Debian's less package)");

    const std::vector<std::string> environment = {"TERM=xterm-256color", "LANG=C.UTF-8", "HOME=" + folder_.string(),
                                                  "LESSHISTFILE=-", "PATH=/usr/bin:/bin"};
    Program reader{"kelvo002", {{KELVO002_PATH}, issue_.string(), environment}, {}, 21,
                   fs::canonical(KELVO002_PATH).string()};
    reader.open = {
        {[](const Crowd& crowd, std::size_t i) {
           return crowd.RowText(i, 13).find("Get Connected To Kelvo Magazine!") != std::string::npos;
         },
         " "},
        {[](const Crowd& crowd, std::size_t i) { return crowd.RowText(i, 19).find("Exit To DOS") != std::string::npos; },
         "\r"},
        {[this](const Crowd& crowd, std::size_t i) { return ShowsPage(crowd, i, article_, 1, 21); }, ""},
    };
    Program pager{"less", {{less, "-S", "-X", "article.txt"}, issue_.string(), environment}, {}, 24,
                  fs::canonical(less).string()};
    pager.open = {{[this](const Crowd& crowd, std::size_t i) { return ShowsPage(crowd, i, article_, 1, 24); }, ""}};

    const std::vector<Figures> ptys =
        RunWay("in ptys", {&reader, &pager}, options_.ptys, [](const Program& program) { return program.launch; }, nullptr);

    std::vector<Figures> ssh;
    if (options_.ssh > 0) {
      if (const std::string why = harness::SshServer::Unavailable(); !why.empty()) {
        throw std::runtime_error("no OpenSSH server can run here: " + why + " (or run with --ssh 0)");
      }
      // less behind the same block as the reader, but for its command.
      const std::string lessBlock = harness::ReplaceEvery(
          installed.readerBlock,
          "ForceCommand " + (installed.prefix / "libexec/kelvo002/reader-session").string() + " " +
              (installed.prefix / "bin/kelvo002").string() + " " + issue_.string(),
          "ForceCommand cd " + issue_.string() + " && exec env LANG=C.UTF-8 LESSHISTFILE=- " + less +
              " -S -X article.txt");
      // All logins of a program begin at once: more than the default ten
      // may be unfinished.
      const std::string crowdSize = std::to_string(options_.ssh * 2);
      harness::SshServer server(serverFolder, {{installed.readerBlock, lessBlock},
                                               "MaxStartups " + crowdSize + ":30:" + crowdSize + "\n"});
      ssh = RunWay(
          "over SSH", {&reader, &pager}, options_.ssh,
          [&](const Program& program) {
            return bench::Launch{server.Client(&program == &reader ? 0 : 1, {"-tt"}), folder_.string(),
                                 program.launch.environment};
          },
          &server);
    }
    return Report(ptys[0], ptys[1], ssh.empty() ? std::nullopt : std::optional(ssh[0]),
                  ssh.empty() ? std::nullopt : std::optional(ssh[1]), less);
  }

 private:
  void PrepareLimits() {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    getrlimit(RLIMIT_NOFILE, &files);
    const rlim_t wanted = static_cast<rlim_t>(2 * std::max(options_.ptys, options_.ssh) + 64);
    if (files.rlim_cur < wanted) {
      throw std::runtime_error("open files limited to " + std::to_string(files.rlim_cur) + ", " +
                               std::to_string(wanted) + " needed: raise it (ulimit -n)");
    }
    long ptyMax = 0;
    long ptyInUse = 0;
    std::ifstream("/proc/sys/kernel/pty/max") >> ptyMax;
    std::ifstream("/proc/sys/kernel/pty/nr") >> ptyInUse;
    // Both programs' sessions are open at a time: over SSH two ptys each,
    // the client's and the server's.
    const long needed = 2L * std::max(options_.ptys, 2 * options_.ssh) + 16;
    if (ptyMax > 0 && ptyMax - ptyInUse < needed) {
      throw std::runtime_error("only " + std::to_string(ptyMax - ptyInUse) + " ptys free (kernel.pty.max " +
                               std::to_string(ptyMax) + "), " + std::to_string(needed) + " needed");
    }
    std::printf("limits: %lu open files, %ld of %ld ptys in use before the start\n",
                static_cast<unsigned long>(files.rlim_cur), ptyInUse, ptyMax);
  }

  void WriteArticles() {
    std::string crlf;
    std::string lf;
    for (const std::string& line : article_) {
      crlf += line + "\r\n";
      lf += line + "\n";
    }
    std::ofstream(issue_ / "kelvo002.001", std::ios::binary) << crlf;
    for (const char* other : {"kelvo002.002", "kelvo002.003", "kelvo002.004"}) {
      std::ofstream(issue_ / other, std::ios::binary) << "A short article.\r\n";
    }
    std::ofstream(issue_ / "article.txt", std::ios::binary) << lf;
  }

  // One program's sessions within a crowd.
  struct Group {
    const Program* program = nullptr;
    std::size_t first = 0;
    std::vector<pid_t> pids;         // the program's processes
    std::vector<pid_t> connections;  // over SSH: the processes between them and the listener
    Figures figures;
  };

  // Both programs reached one way, all their sessions open together, so
  // that the idle period and the machine's own noise are the same for both.
  // `launch` gives the command that starts a session of a program; `server`
  // is the SSH server behind them, if any.
  std::vector<Figures> RunWay(const char* way, const std::vector<const Program*>& programs, int count,
                              const std::function<bench::Launch(const Program&)>& launch,
                              const harness::SshServer* server) {
    Crowd crowd;
    std::vector<Group> groups;
    for (const Program* program : programs) {
      std::printf("%s: %d %s ...\n", program->name.c_str(), count, way);
      std::fflush(stdout);
      Group group;
      group.program = program;
      group.first = crowd.Size();
      group.figures.sessions = count;
      const bench::Launch command = launch(*program);
      const auto started = Clock::now();
      for (int i = 0; i < count; ++i) crowd.Start(command, program->open);
      if (!crowd.RunScripts(600s)) throw std::runtime_error(program->name + ": not every session opened the article");
      group.figures.startSeconds = std::chrono::duration<double>(Clock::now() - started).count();
      groups.push_back(std::move(group));
    }
    crowd.Pump(500ms);

    for (Group& group : groups) {
      if (server == nullptr) {
        for (int i = 0; i < count; ++i) group.pids.push_back(crowd.Pid(group.first + static_cast<std::size_t>(i)));
      } else {
        for (const pid_t pid : server->Sessions()) {
          if (harness::ProcessExecutable(pid) != group.program->executable) continue;
          group.pids.push_back(pid);
          for (const pid_t sshd : ConnectionOf(pid, server->Pid())) group.connections.push_back(sshd);
        }
      }
      if (group.pids.size() != static_cast<std::size_t>(count)) {
        throw std::runtime_error(group.program->name + ": " + std::to_string(group.pids.size()) +
                                 " processes running, not " + std::to_string(count));
      }
      MeasureMemory(group);
    }

    std::vector<long> before;
    std::vector<long> serverBefore;
    for (const Group& group : groups) {
      before.push_back(CpuMilliseconds(group.pids));
      serverBefore.push_back(CpuMilliseconds(group.connections));
    }
    crowd.Pump(std::chrono::seconds(options_.idleSeconds));
    for (std::size_t g = 0; g < groups.size(); ++g) {
      Figures& figures = groups[g].figures;
      figures.idleMilliseconds = CpuMilliseconds(groups[g].pids) - before[g];
      figures.idleMillisecondsWithServer =
          figures.idleMilliseconds + CpuMilliseconds(groups[g].connections) - serverBefore[g];
    }

    // Session by session, the programs in turn, each going first every
    // other time; as many rounds as it takes to time `samples` keys of each.
    const int rounds = std::max(1, (options_.samples + count - 1) / count);
    for (int round = 1; round <= rounds; ++round) {
      for (int i = 0; i < count; ++i) {
        for (std::size_t k = 0; k < groups.size(); ++k) {
          Group& group = groups[(k + static_cast<std::size_t>(i)) % groups.size()];
          const std::size_t index = group.first + static_cast<std::size_t>(i);
          const auto [first, last] = TimeDown(crowd, index, *group.program, 1 + round);
          group.figures.firstBytes.push_back(first);
          group.figures.latencies.push_back(last);
        }
      }
    }

    std::vector<Figures> figures;
    for (const Group& group : groups) figures.push_back(group.figures);
    return figures;
  }

  // One Down in session `index`, which then shows the page from line `top`:
  // microseconds from the key to the first and to the last byte of the
  // answer.
  std::pair<double, double> TimeDown(Crowd& crowd, std::size_t index, const Program& program, int top) {
    try {
      const bench::DownTime time = bench::TimeDown(crowd, index, article_, top, program.textRows);
      return {time.firstByte, time.lastByte};
    } catch (const std::runtime_error& error) {
      throw std::runtime_error(program.name + ": " + error.what());
    }
  }

  void MeasureMemory(Group& group) {
    double pss = 0;
    double anonymous = 0;
    double server = 0;
    for (const pid_t pid : group.pids) {
      const auto memory = bench::ReadMemory(pid);
      if (!memory) throw std::runtime_error("process " + std::to_string(pid) + " is gone");
      pss += static_cast<double>(memory->pss);
      anonymous += static_cast<double>(memory->pssAnonymous);
    }
    for (const pid_t pid : group.connections) {
      if (const auto memory = bench::ReadMemory(pid)) server += static_cast<double>(memory->pss);
    }
    const auto sessions = static_cast<double>(group.pids.size());
    group.figures.pss = pss / sessions;
    group.figures.pssAnonymous = anonymous / sessions;
    group.figures.pssWithServer = (pss + server) / sessions;
    if (options_.breakdown) {
      std::printf("  %s: where one process's memory goes (PSS kB, of it its own):\n", group.program->name.c_str());
      PrintBreakdown(group.pids.front());
    }
  }

  static void PrintBreakdown(pid_t pid) {
    for (const bench::MappingShare& share : bench::MemoryByMapping(pid)) {
      if (share.pss == 0) continue;
      std::printf("  %7ld %7ld  %s\n", share.pss, share.anonymous, share.name.c_str());
    }
  }

  int Report(const Figures& readerPtys, const Figures& lessPtys, const std::optional<Figures>& readerSsh,
             const std::optional<Figures>& lessSsh, const std::string& less) {
    std::printf("\nsessions_bench: %d-line article, 80 x 25; %s -S -X beside kelvo002; idle over %d s\n",
                kArticleLines, less.c_str(), options_.idleSeconds);
    std::printf("Down: key written to last byte of the answer, over every session in turn, all open\n\n");
    std::printf("%-40s %12s %12s %7s\n", "", "kelvo002", "less", "ratio");
    auto row = [](const char* what, double ours, double theirs, const char* format) {
      char a[32];
      char b[32];
      char ratio[32] = "-";
      std::snprintf(a, sizeof a, format, ours);
      std::snprintf(b, sizeof b, format, theirs);
      if (theirs != 0) std::snprintf(ratio, sizeof ratio, "%.2f", ours / theirs);
      std::printf("%-40s %12s %12s %7s\n", what, a, b, ratio);
    };
    auto block = [&](const char* title, const Figures& ours, const Figures& theirs, bool server) {
      std::printf("%s (%d sessions each, %zu Down keys each)\n", title, ours.sessions, ours.latencies.size());
      row("  start all, s", ours.startSeconds, theirs.startSeconds, "%.2f");
      row("  PSS per session, kB", ours.pss, theirs.pss, "%.0f");
      row("    of it the process's own (anonymous)", ours.pssAnonymous, theirs.pssAnonymous, "%.0f");
      if (server) row("  PSS per session with its sshd, kB", ours.pssWithServer, theirs.pssWithServer, "%.0f");
      row("  idle CPU, all sessions, ms", static_cast<double>(ours.idleMilliseconds),
          static_cast<double>(theirs.idleMilliseconds), "%.0f");
      if (server) {
        row("  idle CPU with their sshd, ms", static_cast<double>(ours.idleMillisecondsWithServer),
            static_cast<double>(theirs.idleMillisecondsWithServer), "%.0f");
      }
      row("  Down p50, us", Percentile(ours.latencies, 0.5), Percentile(theirs.latencies, 0.5), "%.0f");
      row("  Down p90, us", Percentile(ours.latencies, 0.9), Percentile(theirs.latencies, 0.9), "%.0f");
      row("  Down p99, us", Percentile(ours.latencies, 0.99), Percentile(theirs.latencies, 0.99), "%.0f");
      row("  Down p99.9, us", Percentile(ours.latencies, 0.999), Percentile(theirs.latencies, 0.999), "%.0f");
      row("  Down keys over 1 ms, %", ShareOver(ours.latencies, 1000), ShareOver(theirs.latencies, 1000), "%.1f");
      row("  Down p99 to the first byte, us", Percentile(ours.firstBytes, 0.99), Percentile(theirs.firstBytes, 0.99),
          "%.0f");
    };
    block("in ptys", readerPtys, lessPtys, false);
    if (readerSsh && lessSsh) block("over SSH", *readerSsh, *lessSsh, true);

    bool allMet = true;
    auto check = [&allMet](bool met, const std::string& text) {
      std::printf("  %s  %s\n", met ? "met    " : "NOT MET", text.c_str());
      allMet = allMet && met;
    };
    // The latencies are reported, not held to a goal: on a shared machine
    // their tail is the scheduler's more than either program's. The work a
    // key costs is counted by make bench-instructions instead.
    std::printf("\ngoals (the latencies are reported only):\n");
    auto goals = [&](const char* way, const Figures& ours, const Figures& theirs) {
      check(ours.pss <= theirs.pss, std::string("PSS per session at most less's, ") + way);
      check(ours.idleMilliseconds == 0, std::string("no CPU while idle, ") + way);
    };
    goals("in ptys", readerPtys, lessPtys);
    if (readerSsh && lessSsh) goals("over SSH", *readerSsh, *lessSsh);
    return allMet ? 0 : 1;
  }

  Options options_;
  fs::path folder_;
  fs::path issue_;
  std::vector<std::string> article_;
};

std::optional<Options> ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    auto number = [&](int& into) {
      if (i + 1 >= argc) return false;
      char* end = nullptr;
      const long value = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || value < 0 || value > 100000) return false;
      into = static_cast<int>(value);
      return true;
    };
    if (argument == "--ptys" && number(options.ptys)) continue;
    if (argument == "--ssh" && number(options.ssh)) continue;
    if (argument == "--idle-seconds" && number(options.idleSeconds)) continue;
    if (argument == "--samples" && number(options.samples)) continue;
    if (argument == "--breakdown") {
      options.breakdown = true;
      continue;
    }
    return std::nullopt;
  }
  if (options.ptys < 1) return std::nullopt;
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = ParseOptions(argc, argv);
  if (!options) {
    std::fprintf(stderr, "usage: sessions_bench [--ptys N] [--ssh M] [--idle-seconds S] [--samples K] [--breakdown]\n");
    return 2;
  }
  char folderTemplate[] = "/tmp/sessions_bench.XXXXXX";
  if (mkdtemp(folderTemplate) == nullptr) {
    std::perror("sessions_bench: mkdtemp");
    return 2;
  }
  const fs::path folder = folderTemplate;
  int status = 2;
  try {
    status = SessionsBench(*options, folder).Run();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "sessions_bench: %s\n", error.what());
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return status;
}
