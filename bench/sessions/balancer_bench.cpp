// Readers through the balancer beside readers straight to one host: three
// private sshd with the shipped reader block and one shared host key behind
// a private HAProxy with the shipped configuration (tests/harness/
// balanced_hosts.h), every reader opened into a 16,384-line article, all on
// 127.0.0.1.
//
// Each round, in one crowd (crowd.h):
//  - N logins at once straight to host 1's sshd, and N at once through the
//    balancer, each from a loopback address of its own (which way goes first
//    alternates by round); a login is timed from the start of its way's
//    clients to the connect screen, the way's figure is N over the time to
//    the last connect screen;
//  - every session opens the article (a key, Enter);
//  - Down keys, a straight session's and a balanced one's in turn, each way
//    first every other time, until each way has --samples, timed as
//    down_timing.h says;
//  - in the first round, HAProxy's own memory (the anonymous part of its
//    PSS, smaps_rollup) with the N balanced connections open, less the same
//    before the first login, over N: its memory per connection.
// The logins per second are the median of the rounds.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/pager/prose_article.h"
#include "bench/sessions/crowd.h"
#include "bench/sessions/down_timing.h"
#include "bench/sessions/process_memory.h"
#include "tests/harness/balanced_hosts.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using bench::Clock;
using bench::Crowd;

constexpr int kArticleLines = 16384;
constexpr int kTextRows = 21;

struct Options {
  int logins = 100;  // at once, each way
  int rounds = 3;
  int samples = 1000;  // Down keys per way, at the least
};

// The ssh client's argv for a caller at a given address.
using ClientFor = std::function<std::vector<std::string>(const std::string& source)>;

struct Way {
  const char* name;
  std::vector<double> loginsPerSecond;  // one per round
  std::vector<double> downs;            // microseconds, key to the answer's last byte
};

class BalancerBench {
 public:
  BalancerBench(const Options& options, const fs::path& folder) : options_(options), folder_(folder) {}

  int Run() {
    RaiseFileLimit();
    if (const std::string why = harness::BalancedHosts::Unavailable(); !why.empty()) {
      throw std::runtime_error("the hosts cannot run here: " + why);
    }
    article_ = bench::ProseArticle(kArticleLines);
    harness::BalancedHostsOptions setup;
    setup.blocks = [](const harness::ServedInstallation& installed) {
      return std::vector<std::string>{installed.readerBlock};
    };
    const std::string crowd = std::to_string(options_.logins * 2);
    setup.globalLines = "MaxStartups " + crowd + ":30:" + crowd + "\n";
    harness::BalancedHosts hosts(folder_,
                                 harness::InstallationSources{KELVO002_PATH, APPFORM_PATH, SERVE_DIR, {}}, setup);
    for (std::size_t host = 0; host < hosts.Count(); ++host) WriteArticles(hosts.Installation(host).issue);

    const auto balancerBefore = bench::ReadMemory(hosts.Balancer().Pid());
    std::optional<bench::MemoryFigures> balancerWith;
    Way straight{"straight to one sshd", {}, {}};
    Way balanced{"through the balancer", {}, {}};
    const int keysPerRound = std::max(1, (options_.samples + options_.rounds - 1) / options_.rounds);
    for (int round = 0; round < options_.rounds; ++round) {
      std::printf("round %d of %d ...\n", round + 1, options_.rounds);
      std::fflush(stdout);
      Crowd sessions;
      const ClientFor straightClient = [&](const std::string& source) {
        return hosts.Host(0).Client(0, {"-tt", "-b", source});
      };
      const ClientFor balancedClient = [&](const std::string& source) { return hosts.Client(source, {"-tt"}); };
      std::size_t straightFirst = 0;
      std::size_t balancedFirst = 0;
      for (int turn = 0; turn < 2; ++turn) {
        const bool straightNow = (turn == 0) == (round % 2 == 0);
        Way& way = straightNow ? straight : balanced;
        (straightNow ? straightFirst : balancedFirst) = sessions.Size();
        way.loginsPerSecond.push_back(LogIn(sessions, straightNow ? straightClient : balancedClient, way.name));
      }
      if (round == 0) balancerWith = bench::ReadMemory(hosts.Balancer().Pid());
      for (int key = 0; key < keysPerRound; ++key) {
        const auto session = static_cast<std::size_t>(key % options_.logins);
        const int top = 2 + key / options_.logins;
        for (int turn = 0; turn < 2; ++turn) {
          const bool straightNow = (turn == 0) == (key % 2 == 0);
          const std::size_t index = (straightNow ? straightFirst : balancedFirst) + session;
          (straightNow ? straight : balanced)
              .downs.push_back(bench::TimeDown(sessions, index, article_, top, kTextRows).lastByte);
        }
      }
    }
    Report(straight, balanced, balancerBefore, balancerWith);
    return 0;
  }

 private:
  static void RaiseFileLimit() {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }

  void WriteArticles(const fs::path& issue) const {
    std::string text;
    for (const std::string& line : article_) text += line + "\r\n";
    std::ofstream(issue / "kelvo002.001", std::ios::binary) << text;
    for (const char* other : {"kelvo002.002", "kelvo002.003", "kelvo002.004"}) {
      std::ofstream(issue / other, std::ios::binary) << "A short article.\r\n";
    }
  }

  // Starts the logins of one way at once and takes them to the article;
  // logins per second, to the last connect screen.
  double LogIn(Crowd& sessions, const ClientFor& client, const char* way) {
    const std::size_t first = sessions.Size();
    auto loggedIn = std::make_shared<std::vector<std::optional<Clock::time_point>>>(options_.logins);
    const std::vector<std::string> environment = {"TERM=xterm-256color", "LANG=C.UTF-8", "HOME=" + folder_.string(),
                                                  "PATH=/usr/bin:/bin"};
    std::vector<bench::Step> open = {
        {[first, loggedIn](const Crowd& crowd, std::size_t i) {
           const bool shown = crowd.RowText(i, 13).find("Get Connected To Kelvo Magazine!") != std::string::npos;
           auto& when = (*loggedIn)[i - first];
           if (shown && !when) when = Clock::now();
           return shown;
         },
         " "},
        {[](const Crowd& crowd, std::size_t i) { return crowd.RowText(i, 19).find("Exit To DOS") != std::string::npos; },
         "\r"},
        {[this](const Crowd& crowd, std::size_t i) { return bench::ShowsPage(crowd, i, article_, 1, kTextRows); }, ""},
    };
    const auto started = Clock::now();
    for (int i = 0; i < options_.logins; ++i) {
      sessions.Start({client(harness::CallerAddress(static_cast<std::size_t>(i))), folder_.string(), environment}, open);
    }
    if (!sessions.RunScripts(300s)) throw std::runtime_error(std::string(way) + ": not every session opened the article");
    Clock::time_point last = started;
    for (const auto& when : *loggedIn) last = std::max(last, *when);
    return options_.logins / std::chrono::duration<double>(last - started).count();
  }

  void Report(const Way& straight, const Way& balanced, const std::optional<bench::MemoryFigures>& before,
              const std::optional<bench::MemoryFigures>& with) const {
    std::printf("\nbalancer_bench: %d logins at once each way, %d rounds, %zu Down keys each way; "
                "3 hosts behind HAProxy, all on 127.0.0.1\n\n",
                options_.logins, options_.rounds, straight.downs.size());
    std::printf("%-34s %12s %12s %7s\n", "", "straight", "balancer", "ratio");
    auto row = [](const char* what, double ours, double theirs) {
      std::printf("%-34s %12.0f %12.0f %7.2f\n", what, ours, theirs, ours == 0 ? 0 : theirs / ours);
    };
    row("logins per second (median)", bench::Percentile(straight.loginsPerSecond, 0.5),
        bench::Percentile(balanced.loginsPerSecond, 0.5));
    std::printf("%-34s", "  each round");
    for (std::size_t r = 0; r < straight.loginsPerSecond.size(); ++r) {
      std::printf(" %.0f/%.0f", straight.loginsPerSecond[r], balanced.loginsPerSecond[r]);
    }
    std::printf("\n");
    row("Down p50, us", bench::Percentile(straight.downs, 0.5), bench::Percentile(balanced.downs, 0.5));
    row("Down p90, us", bench::Percentile(straight.downs, 0.9), bench::Percentile(balanced.downs, 0.9));
    row("Down p99, us", bench::Percentile(straight.downs, 0.99), bench::Percentile(balanced.downs, 0.99));
    if (before && with) {
      // Its own pages (heap, stacks): the shared ones' PSS falls as more
      // processes (the clients, sshd) map the same libraries.
      std::printf("\nHAProxy's own memory (anonymous PSS): %ld kB with no connection, %ld kB with %d open: "
                  "%.1f kB per connection (PSS in all: %ld and %ld kB)\n",
                  before->pssAnonymous, with->pssAnonymous, options_.logins,
                  static_cast<double>(with->pssAnonymous - before->pssAnonymous) / options_.logins, before->pss,
                  with->pss);
    }
  }

  Options options_;
  fs::path folder_;
  std::vector<std::string> article_;
};

std::optional<Options> ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    int* into = argument == "--logins" ? &options.logins
                : argument == "--rounds" ? &options.rounds
                : argument == "--samples" ? &options.samples
                                          : nullptr;
    if (into == nullptr || i + 1 >= argc) return std::nullopt;
    char* end = nullptr;
    const long value = std::strtol(argv[++i], &end, 10);
    if (*end != '\0' || value < 1 || value > 100000) return std::nullopt;
    *into = static_cast<int>(value);
  }
  // A caller's address for each login of a round (harness::CallerAddress);
  // the balancer lets in 30 at once and 60 a minute from each address.
  if (options.logins > 254 * 254) return std::nullopt;
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = ParseOptions(argc, argv);
  if (!options) {
    std::fprintf(stderr, "usage: balancer_bench [--logins N] [--rounds R] [--samples K]\n");
    return 2;
  }
  char folderTemplate[] = "/tmp/balancer_bench.XXXXXX";
  if (mkdtemp(folderTemplate) == nullptr) {
    std::perror("balancer_bench: mkdtemp");
    return 2;
  }
  const fs::path folder = folderTemplate;
  int status = 2;
  try {
    status = BalancerBench(*options, folder).Run();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "balancer_bench: %s\n", error.what());
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return status;
}
