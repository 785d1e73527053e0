// Work per key, counted rather than timed: the real reader and `less -S`
// run under valgrind's callgrind in 80 x 25 pseudo-terminals (read back
// through the terminal emulator) on the same article, and every key's
// user-space instructions are counted, the program's and its libraries'.
//
// A key's cost is a difference: each case runs twice, the same start and
// setup, then the key pressed 20 times in one run and 220 times in the
// other, then the same way out; the instructions the second run counted
// beyond the first, over 200, are one key's, start-up and ending cancelled.
// Keys go in one at a time, the next only once the screen shows what the
// key should bring and the program sleeps again in its wait for input, so
// every key is read, drawn and answered on its own and the counts do not
// depend on timing. Bytes per key are the mean of the 200 keys counted.
//
// The keys: the viewer's Down, Up, PgDn, PgUp, Right, Left and Home on the
// first page against less's own keys for the same moves (j, k, f, b, the
// right and left arrows, g); Up and PgUp from the article's end (End, and
// G for less); Right from the first column, Left from column 241. The
// sideways keys run on a wide article (every line eight of the other's
// joined) so that text stays on view, and less shifts by one column
// (--shift=1) as the viewer does, marking no cut line (--rscroll=-) as the
// viewer marks none. The menu's Down and Up are the reader's
// alone: no peer has that menu.
//
// Each case is measured --repeat times (default 2); the table gives the
// first measurement and how far the others lay from it, which is how the
// counts are checked to be steady.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "bench/instructions/callgrind_counts.h"
#include "bench/pager/application_cursor_keys.h"
#include "bench/pager/peer_environment.h"
#include "bench/pager/prose_article.h"
#include "tests/harness/process_table.h"
#include "tests/harness/pty_session.h"

namespace {

using namespace std::chrono_literals;
using harness::PtySession;
using harness::ScreenSnapshot;

constexpr int kArticleLines = 6000;
constexpr int kWideJoin = 8;        // lines of the article in one wide line
constexpr int kWarmPresses = 20;    // presses in the shorter run
constexpr int kCountedPresses = 200;  // presses more in the longer one
constexpr int kLeftStart = 241;     // the column Left starts from
constexpr auto kTimeout = 60s;      // valgrind is slow, above all at its start
constexpr int kMenuRow = 15;
constexpr int kMenuColumn = 25;
constexpr int kMenuItems = 5;

enum class Move { Down, Up, PgDn, PgUp, Right, Left, Home, End, MenuDown, MenuUp };

// Where the program stands: its top line and first column, or the menu's
// highlighted item.
struct Place {
  int top = 1;
  int first = 1;
  int choice = 1;
};

struct Program {
  std::string name;
  bool ours = false;
  int textRows = 0;  // rows of article text on the screen
  std::map<Move, std::string> ownKeys;  // keys sent as they are
  std::function<harness::LaunchOptions(bool wide)> launch;
};

struct KeyCase {
  std::string name;
  Move move;
  bool wide = false;  // on the wide article
  bool menu = false;  // at the reader's menu
  std::vector<Move> setup;
  bool forLess = true;
};

struct Article {
  std::vector<std::string> lines;
};

// The bytes an xterm sends for a key that has no letter of the program's own.
std::string TerminalKey(Move move, bool application) {
  const std::string cursor = application ? "\x1bO" : "\x1b[";
  switch (move) {
    case Move::Down:
    case Move::MenuDown: return cursor + "B";
    case Move::Up:
    case Move::MenuUp: return cursor + "A";
    case Move::Right: return cursor + "C";
    case Move::Left: return cursor + "D";
    case Move::Home: return cursor + "H";
    case Move::End: return cursor + "F";
    case Move::PgDn: return "\x1b[6~";
    case Move::PgUp: return "\x1b[5~";
  }
  return {};
}

Place After(Move move, Place place, const Program& program, const Article& article) {
  const int lines = static_cast<int>(article.lines.size());
  switch (move) {
    case Move::Down: ++place.top; break;
    case Move::Up: place.top = std::max(1, place.top - 1); break;
    case Move::PgDn: place.top += program.textRows; break;
    case Move::PgUp: place.top = std::max(1, place.top - program.textRows); break;
    case Move::Right: ++place.first; break;
    case Move::Left: place.first = std::max(1, place.first - 1); break;
    case Move::Home: place.top = 1; break;
    // The viewer's End stops one line short of the last; less shows the last.
    case Move::End: place.top = lines - program.textRows + (program.ours ? 0 : 1); break;
    case Move::MenuDown: place.choice = place.choice % kMenuItems + 1; break;
    case Move::MenuUp: place.choice = (place.choice + kMenuItems - 2) % kMenuItems + 1; break;
  }
  return place;
}

bool ShowsPage(const ScreenSnapshot& screen, const Article& article, const Program& program, Place place) {
  for (int row = 1; row <= program.textRows; ++row) {
    const auto line = static_cast<std::size_t>(place.top + row - 2);
    std::string expected;
    if (line < article.lines.size() && article.lines[line].size() >= static_cast<std::size_t>(place.first)) {
      expected = article.lines[line].substr(static_cast<std::size_t>(place.first - 1));
    }
    expected.resize(static_cast<std::size_t>(screen.Columns()), ' ');
    if (screen.RowText(row) != expected) return false;
  }
  return true;
}

bool ShowsMenu(const ScreenSnapshot& screen, Place place) {
  for (int item = 1; item <= kMenuItems; ++item) {
    const std::uint8_t wanted = item == place.choice ? 0x0F : 0x07;
    if (screen.Attribute(kMenuRow + item - 1, kMenuColumn) != wanted) return false;
  }
  return true;
}

// One program in a pty under callgrind, driven a key at a time.
class CountedRun {
 public:
  CountedRun(const Program& program, const KeyCase& key, const Article& article, const std::filesystem::path& folder,
             const std::string& valgrind)
      : program_(program), key_(key), article_(article) {
    harness::LaunchOptions launch = program.launch(key.wide);
    std::vector<std::string> argv = {valgrind, "--tool=callgrind", "--log-file=" + (folder / "valgrind.%p").string(),
                                     "--callgrind-out-file=" + (folder / "callgrind.out.%p").string()};
    argv.insert(argv.end(), launch.argv.begin(), launch.argv.end());
    launch.argv = argv;
    session_ = PtySession::Launch(launch);
  }

  // From the start to the key's first press.
  void Prepare() {
    if (program_.ours) {
      Await(AnyRowHasConnect, "the connect screen");
      Type(" ", [this](const ScreenSnapshot& s) { return ShowsMenu(s, place_); }, "the menu");
      if (!key_.menu) {
        if (key_.wide) Press(Move::MenuDown);
        Type("\r", [this](const ScreenSnapshot& s) { return ShowsPage(s, article_, program_, place_); }, "the article");
      }
    } else {
      Await([this](const ScreenSnapshot& s) { return ShowsPage(s, article_, program_, place_); }, "the article");
    }
    for (const Move move : key_.setup) Press(move);
  }

  // The key pressed `times` times; the bytes they brought.
  std::size_t PressKey(int times) {
    const std::size_t before = session_->OutputSize();
    for (int i = 0; i < times; ++i) Press(key_.move);
    return session_->OutputSize() - before;
  }

  // Out the way it came in, to the program's end.
  void Leave() {
    if (program_.ours) {
      if (!key_.menu) Type("\r", [](const ScreenSnapshot& s) { return s.RowContains(19, "Exit To DOS"); }, "the menu");
      Type(Key(Move::End), nullptr, "the last item");
      session_->Type("\r");
    } else {
      session_->Type("q");
    }
    const std::optional<harness::ExitStatus> status = session_->WaitForExit(kTimeout);
    if (!status || !status->exited) throw std::runtime_error(program_.name + " did not end");
  }

 private:
  static bool AnyRowHasConnect(const ScreenSnapshot& s) {
    for (int row = 1; row <= s.Rows(); ++row) {
      if (s.RowContains(row, "Get Connected To Kelvo")) return true;
    }
    return false;
  }

  std::string Key(Move move) const {
    const auto own = program_.ownKeys.find(move);
    if (own != program_.ownKeys.end()) return own->second;
    return TerminalKey(move, bench::ApplicationCursorKeys(session_->RawOutput()));
  }

  void Press(Move move) {
    place_ = After(move, place_, program_, article_);
    const bool menu = move == Move::MenuDown || move == Move::MenuUp;
    auto shows = [this, menu](const ScreenSnapshot& s) {
      return menu ? ShowsMenu(s, place_) : ShowsPage(s, article_, program_, place_);
    };
    Type(Key(move), shows, "the next screen");
  }

  void Type(const std::string& bytes, const std::function<bool(const ScreenSnapshot&)>& shows, const char* what) {
    session_->Type(bytes);
    if (shows) Await(shows, what);
    AwaitIdle(what);
  }

  void Await(const std::function<bool(const ScreenSnapshot&)>& shows, const char* what) {
    if (!session_->WaitUntil(shows, kTimeout)) Fail(what);
  }

  // Until no output comes and the program sleeps in its wait for input
  // (twice running, a little apart): it has taken the key in and answered.
  void AwaitIdle(const char* what) {
    const auto deadline = std::chrono::steady_clock::now() + kTimeout;
    int seen = 0;
    while (seen < 2) {
      if (std::chrono::steady_clock::now() > deadline) Fail(what);
      const std::size_t output = session_->OutputSize();
      if (!session_->WaitForQuiet(2ms, kTimeout)) Fail(what);
      seen = harness::ProcessAwaitsInput(session_->ChildPid()) && session_->OutputSize() == output ? seen + 1 : 0;
      std::this_thread::sleep_for(1ms);
    }
  }

  [[noreturn]] void Fail(const char* what) const {
    throw std::runtime_error(program_.name + ", " + key_.name + ": never showed " + what + ":\n" +
                             session_->Screen().Dump());
  }

  const Program& program_;
  const KeyCase& key_;
  const Article& article_;
  std::unique_ptr<PtySession> session_;
  Place place_;
};

struct RunResult {
  bench::CallgrindCounts counts;
  std::size_t bytes = 0;  // of the presses counted
};

RunResult RunOnce(const Program& program, const KeyCase& key, const Article& article, int presses,
                  const std::filesystem::path& folder, const std::string& valgrind, bool perFunction) {
  std::filesystem::create_directories(folder);
  RunResult result;
  {
    CountedRun run(program, key, article, folder, valgrind);
    run.Prepare();
    run.PressKey(kWarmPresses);
    if (presses > kWarmPresses) result.bytes = run.PressKey(presses - kWarmPresses);
    run.Leave();
  }
  result.counts = bench::ReadCallgrindFolder(folder, perFunction);
  return result;
}

struct Measurement {
  double instructionsPerKey = 0;
  double bytesPerKey = 0;
  std::map<std::string, std::int64_t> functionsBeyond;  // over all counted presses
};

struct Options {
  int repeat = 2;
  int jobs = 4;
  std::string functionsOf;  // a key's name: its functions are listed
  bool keep = false;
  std::vector<std::string> only;  // the keys to measure; empty: all
  std::string reader = KELVO002_PATH;  // another build's, to set beside this one
};

std::vector<std::string> Joined(const std::vector<std::string>& lines, int count) {
  std::vector<std::string> wide;
  for (std::size_t i = 0; i + static_cast<std::size_t>(count) <= lines.size(); i += static_cast<std::size_t>(count)) {
    std::string line;
    for (int j = 0; j < count; ++j) line += (j > 0 ? " " : "") + lines[i + static_cast<std::size_t>(j)];
    wide.push_back(line);
  }
  return wide;
}

void WriteFile(const std::filesystem::path& path, const std::vector<std::string>& lines, const char* lineEnd) {
  std::ofstream file(path, std::ios::binary);
  for (const std::string& line : lines) file << line << lineEnd;
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  for (std::size_t start = 0;;) {
    const std::size_t end = folders.find(':', start);
    const std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (end == std::string::npos) return {};
    start = end + 1;
  }
}

std::vector<KeyCase> KeyCases() {
  const std::vector<Move> none;
  const std::vector<Move> toEnd = {Move::End};
  const std::vector<Move> toColumn(kLeftStart - 1, Move::Right);
  //       name                move            wide   menu   setup     less
  return {{"Down",             Move::Down,     false, false, none,     true},
          {"Up",               Move::Up,       false, false, toEnd,    true},
          {"PgDn",             Move::PgDn,     false, false, none,     true},
          {"PgUp",             Move::PgUp,     false, false, toEnd,    true},
          {"Right",            Move::Right,    true,  false, none,     true},
          {"Left",             Move::Left,     true,  false, toColumn, true},
          {"Home, first page", Move::Home,     false, false, none,     true},
          {"menu Down",        Move::MenuDown, false, true,  none,     false},
          {"menu Up",          Move::MenuUp,   false, true,  none,     false}};
}

// "file:function [object]" as the function alone: callgrind_annotate lists
// a function once per source file its code came from (its own and the
// headers inlined into it), and names the object only now and then.
std::string FunctionName(const std::string& entry) {
  std::string name = entry;
  const std::size_t object = name.rfind(" [");
  if (object != std::string::npos) name = name.substr(0, object);
  const std::size_t colon = name.find(':');
  if (colon != std::string::npos && name.find('(') > colon && name.compare(0, 2, "0x") != 0) {
    name = name.substr(colon + 1);
  }
  return name;
}

void PrintFunctions(const std::string& programName, const std::string& keyName, const Measurement& m) {
  std::vector<std::pair<std::int64_t, std::string>> byCount;
  std::map<std::string, std::int64_t> merged;
  for (const auto& [function, count] : m.functionsBeyond) merged[FunctionName(function)] += count;
  for (const auto& [function, count] : merged) byCount.emplace_back(count, function);
  std::sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::printf("\n%s, %s: instructions per key by function (self), the top 25 of %zu\n", programName.c_str(),
              keyName.c_str(), byCount.size());
  std::int64_t shown = 0;
  for (std::size_t i = 0; i < byCount.size() && i < 25; ++i) {
    const double perKey = static_cast<double>(byCount[i].first) / kCountedPresses;
    shown += byCount[i].first;
    std::printf("  %9.0f %5.1f%%  %s\n", perKey, 100.0 * perKey / m.instructionsPerKey, byCount[i].second.c_str());
  }
  std::printf("  %9.0f         the rest\n",
              m.instructionsPerKey - static_cast<double>(shown) / kCountedPresses);
}

int Run(const Options& options) {
  const std::string less = FindOnPath("less");
  if (less.empty()) throw std::runtime_error("less is not on the PATH");
  const std::string valgrind = FindOnPath("valgrind");
  if (valgrind.empty()) throw std::runtime_error("valgrind is not on the PATH");
  if (access(options.reader.c_str(), X_OK) != 0) throw std::runtime_error(options.reader + " was not built");

  Article article{bench::ProseArticle(kArticleLines)};
  Article wide{Joined(article.lines, kWideJoin)};
  char folderTemplate[] = "/tmp/instructions_bench.XXXXXX";
  if (mkdtemp(folderTemplate) == nullptr) throw std::runtime_error("cannot make a scratch folder");
  const std::filesystem::path folder = folderTemplate;
  WriteFile(folder / "kelvo002.001", article.lines, "\r\n");
  WriteFile(folder / "kelvo002.002", wide.lines, "\r\n");
  for (const char* other : {"kelvo002.003", "kelvo002.004"}) WriteFile(folder / other, {"A short article."}, "\r\n");
  WriteFile(folder / "article.txt", article.lines, "\n");
  WriteFile(folder / "wide.txt", wide.lines, "\n");

  const std::vector<std::pair<std::string, std::string>> environment = bench::PeerEnvironment(folder);

  Program ours{"kelvo002", true, 21, {}, nullptr};
  ours.launch = [&](bool) {
    harness::LaunchOptions launch;
    launch.argv = {options.reader};
    launch.workingDirectory = folder.string();
    launch.environment = environment;
    launch.environment.emplace_back("KELVO_COLOURS", "ansi16");
    launch.reading = {console::ColourFormKind::Ansi16, false};
    return launch;
  };
  Program pager{"less", false, 24,
                {{Move::Down, "j"}, {Move::Up, "k"}, {Move::PgDn, "f"}, {Move::PgUp, "b"},
                 {Move::Home, "g"}, {Move::End, "G"}},
                nullptr};
  pager.launch = [&](bool isWide) {
    harness::LaunchOptions launch;
    launch.argv = {less, "-S", "-X", "--shift=1", "--rscroll=-", isWide ? "wide.txt" : "article.txt"};
    launch.workingDirectory = folder.string();
    launch.environment = environment;
    return launch;
  };

  struct Task {
    const Program* program;
    const KeyCase* key;
    int repetition;
    int presses;
  };
  std::vector<KeyCase> cases = KeyCases();
  if (!options.only.empty()) {
    std::erase_if(cases, [&](const KeyCase& key) {
      return key.move != Move::Down &&
             std::find(options.only.begin(), options.only.end(), key.name) == options.only.end();
    });
  }
  std::vector<Task> tasks;
  for (int repetition = 0; repetition < options.repeat; ++repetition) {
    for (const KeyCase& key : cases) {
      for (const Program* program : {&ours, &pager}) {
        if (!program->ours && !key.forLess) continue;
        for (const int presses : {kWarmPresses, kWarmPresses + kCountedPresses}) {
          tasks.push_back({program, &key, repetition, presses});
        }
      }
    }
  }
  std::map<std::tuple<std::string, std::string, int, int>, RunResult> results;
  std::mutex resultsLock;
  std::atomic<std::size_t> next{0};
  std::vector<std::string> failures;
  auto work = [&] {
    for (std::size_t i; (i = next++) < tasks.size();) {
      const Task& task = tasks[i];
      const bool perFunction = task.repetition == 0 && task.key->name == options.functionsOf;
      const std::filesystem::path runFolder =
          folder / "runs" /
          (task.program->name + "." + std::to_string(task.key - cases.data()) + "." +
           std::to_string(task.repetition) + "." + std::to_string(task.presses));
      try {
        RunResult result = RunOnce(*task.program, *task.key, task.key->wide ? wide : article, task.presses,
                                   runFolder, valgrind, perFunction);
        const std::lock_guard lock(resultsLock);
        results[{task.program->name, task.key->name, task.repetition, task.presses}] = std::move(result);
      } catch (const std::exception& error) {
        const std::lock_guard lock(resultsLock);
        failures.push_back(error.what());
      }
    }
  };
  std::vector<std::thread> workers;
  for (int j = 0; j < std::max(1, options.jobs); ++j) workers.emplace_back(work);
  for (std::thread& worker : workers) worker.join();
  if (!options.keep) std::filesystem::remove_all(folder);
  if (!failures.empty()) throw std::runtime_error(failures.front());

  auto measure = [&](const Program& program, const KeyCase& key, int repetition) {
    const RunResult& warm = results.at({program.name, key.name, repetition, kWarmPresses});
    const RunResult& counted = results.at({program.name, key.name, repetition, kWarmPresses + kCountedPresses});
    Measurement m;
    m.instructionsPerKey = static_cast<double>(counted.counts.total - warm.counts.total) / kCountedPresses;
    m.bytesPerKey = static_cast<double>(counted.bytes) / kCountedPresses;
    m.functionsBeyond = warm.counts.FunctionsBeyond(counted.counts);
    return m;
  };
  // How far the other repetitions lay from the first, at most, in per cent.
  auto spread = [&](const Program& program, const KeyCase& key) {
    const double first = measure(program, key, 0).instructionsPerKey;
    double most = 0;
    for (int r = 1; r < options.repeat; ++r) {
      most = std::max(most, std::abs(measure(program, key, r).instructionsPerKey - first) / first * 100);
    }
    return most;
  };

  std::printf("instructions_bench: user-space instructions per key (callgrind), %d-line article (lines of\n"
              "20-79 characters; the sideways keys on %zu lines of %d of them joined), 80 x 25 pty;\n"
              "%s -S -X --shift=1 --rscroll=-; each key the difference of %d and %d presses; %d measurements\n"
              "kelvo002: %s\n\n",
              kArticleLines, wide.lines.size(), kWideJoin, less.c_str(), kWarmPresses,
              kWarmPresses + kCountedPresses, options.repeat, options.reader.c_str());
  std::printf("%-17s %-7s | %12s %12s %6s | %9s %9s | %s\n", "key", "less", "instr/key", "instr/key", "ratio",
              "bytes/key", "bytes/key", "spread, %");
  std::printf("%-17s %-7s | %12s %12s %6s | %9s %9s | %s\n", "", "", "kelvo002", "less", "", "kelvo002", "less",
              "kelvo002, less");
  const std::map<Move, std::string> lessKeyNames = {{Move::Down, "j"},     {Move::Up, "k"},    {Move::PgDn, "f"},
                                                    {Move::PgUp, "b"},     {Move::Right, "right"}, {Move::Left, "left"},
                                                    {Move::Home, "g"}};
  bool met = true;
  std::vector<std::string> goals;
  const double viewerDown = measure(ours, cases.front(), 0).instructionsPerKey;
  for (const KeyCase& key : cases) {
    const Measurement m = measure(ours, key, 0);
    if (key.forLess) {
      const Measurement p = measure(pager, key, 0);
      const double ratio = m.instructionsPerKey / p.instructionsPerKey;
      std::printf("%-17s %-7s | %12.0f %12.0f %6.2f | %9.1f %9.1f | %.2f, %.2f\n", key.name.c_str(),
                  lessKeyNames.at(key.move).c_str(), m.instructionsPerKey, p.instructionsPerKey, ratio,
                  m.bytesPerKey, p.bytesPerKey, spread(ours, key), spread(pager, key));
      const bool keyMet = ratio <= 0.5;
      met = met && keyMet;
      goals.push_back(std::string(keyMet ? "met     " : "NOT MET ") + key.name + ": at most half of less's");
    } else {
      std::printf("%-17s %-7s | %12.0f %12s %6s | %9.1f %9s | %.2f\n", key.name.c_str(), "-", m.instructionsPerKey,
                  "-", "-", m.bytesPerKey, "-", spread(ours, key));
      const bool keyMet = m.instructionsPerKey <= viewerDown;
      met = met && keyMet;
      goals.push_back(std::string(keyMet ? "met     " : "NOT MET ") + key.name + ": at most the viewer's Down");
    }
  }
  std::printf("\ngoals:\n");
  for (const std::string& goal : goals) std::printf("  %s\n", goal.c_str());
  for (const KeyCase& key : cases) {
    if (key.name != options.functionsOf) continue;
    PrintFunctions(ours.name, key.name, measure(ours, key, 0));
    if (key.forLess) PrintFunctions(pager.name, key.name, measure(pager, key, 0));
  }
  if (options.keep) std::printf("\nthe runs' callgrind files are kept in %s/runs\n", folder.c_str());
  return met ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::invalid_argument(argument);
      return argv[++i];
    };
    try {
      if (argument == "--repeat") {
        options.repeat = std::stoi(value());
      } else if (argument == "--jobs") {
        options.jobs = std::stoi(value());
      } else if (argument == "--functions") {
        options.functionsOf = value();
      } else if (argument == "--key") {
        options.only.push_back(value());
      } else if (argument == "--reader") {
        options.reader = value();
      } else if (argument == "--keep") {
        options.keep = true;
      } else {
        throw std::invalid_argument(argument);
      }
    } catch (const std::exception&) {
      std::fprintf(stderr,
                   "usage: instructions_bench [--repeat N] [--jobs N] [--key KEY]... [--functions KEY] [--reader PATH] [--keep]\n"
                   "  --key KEY        measure only KEY (and the viewer's Down, which the menu's keys are held to)\n"
                   "  --functions KEY  also list where KEY's instructions go (\"Down\", \"menu Up\", ...)\n"
                   "  --reader PATH    the reader to count (another build's, say)\n"
                   "  --keep           keep the callgrind files, for callgrind_annotate\n");
      return 2;
    }
  }
  if (options.repeat < 1) options.repeat = 1;
  try {
    return Run(options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "instructions_bench: %s\n", error.what());
    return 2;
  }
}
