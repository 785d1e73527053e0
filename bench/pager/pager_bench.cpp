// The reader's article viewer against `less -S` on the same article, in the
// same 80 x 25 pseudo-terminal (read back through the terminal emulator),
// with the same keys: open, 20 x Down, 5 x PgDn, 5 x Up, PgUp, Home, and one
// more Home on the first page (a redraw of an unchanged page).
//
// Five sessions take the keys in every round, each started afresh: the
// reader in sixteen colours (KELVO_COLOURS=ansi16), less on the terminal's
// keys, less on its own letter keys (j f k b g, which it takes without
// echoing the key in its prompt line), and the reader in the VGA colours in
// 256 (what xterm-256color gets) and in 24 bits (COLORTERM=truecolor).
// Within a round each session takes the whole sequence of keys, as a reader
// would, one session after the other; the order rotates by one place from
// round to round, so that each session in turn goes first.
//
// For every key the bench notes the bytes the program wrote and its
// latency: from writing the key into the pty to the arrival of the last
// byte of the response. The response is over once the screen shows what the
// key should bring (every text row checked against the article) and then no
// byte arrives for a quiet window; the window itself is not counted, the
// time of the last byte is. For Down and Up it also notes the bytes beyond
// the text of the line the key brought in, the part a pager spends on
// moving and prompting; for the reader's three sessions, every SGR sequence
// of the whole run (connect screen, menu, article), counted and measured.
//
// Keys go in as a terminal would send them: cursor keys in their SS3 form
// (ESC O A) once the program has switched the terminal to application
// cursor keys (ESC [ ? 1 h), as less does; in the CSI form otherwise.
// less runs with -S (long lines cut, as the viewer does) and -X (no
// alternate screen, as the reader uses none) on a LF copy of the article
// (the reader reads the CR LF original), in a clean environment: no LESS*
// variables or lesskey files, HOME in the bench's scratch folder,
// LESSHISTFILE=-, LINES and COLUMNS unset, TERM=xterm-256color for all.
//
// It prints the tables and its goals (the reader's bytes per Down, Up,
// PgDn and PgUp at most less's, a Down after the first at most its line's
// text and 4 bytes, an unchanged page under 20 bytes, the median latency at
// most less's), and exits with 1 when a goal is not met, 2 when the bench
// cannot run.
//   pager_bench [rounds]     (12 by default; `make bench-pager` runs 8)
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/pager/application_cursor_keys.h"
#include "bench/pager/peer_environment.h"
#include "bench/pager/prose_article.h"
#include "tests/harness/pty_session.h"

namespace {

using namespace std::chrono_literals;
using harness::PtySession;
using harness::ScreenSnapshot;
using Clock = std::chrono::steady_clock;

constexpr int kArticleLines = 4000;
constexpr int kDefaultRounds = 12;
constexpr auto kQuiet = 30ms;
constexpr auto kTimeout = 10s;

enum class Action { Open, Down, PgDn, Up, PgUp, Home, HomeUnchanged };

const char* ActionName(Action action) {
  switch (action) {
    case Action::Open: return "open";
    case Action::Down: return "Down";
    case Action::PgDn: return "PgDn";
    case Action::Up: return "Up";
    case Action::PgUp: return "PgUp";
    case Action::Home: return "Home";
    case Action::HomeUnchanged: return "Home, first page";
  }
  return "?";
}

std::vector<Action> KeySequence() {
  std::vector<Action> keys{Action::Open};
  keys.insert(keys.end(), 20, Action::Down);
  keys.insert(keys.end(), 5, Action::PgDn);
  keys.insert(keys.end(), 5, Action::Up);
  keys.push_back(Action::PgUp);
  keys.push_back(Action::Home);
  keys.push_back(Action::HomeUnchanged);
  return keys;
}

// The bytes an xterm sends for a key; `application`: cursor keys in SS3 form.
std::string TerminalKey(Action action, bool application) {
  const std::string cursorPrefix = application ? "\x1bO" : "\x1b[";
  switch (action) {
    case Action::Down: return cursorPrefix + "B";
    case Action::Up: return cursorPrefix + "A";
    case Action::Home:
    case Action::HomeUnchanged: return cursorPrefix + "H";
    case Action::PgDn: return "\x1b[6~";
    case Action::PgUp: return "\x1b[5~";
    case Action::Open: return "\r";
  }
  return {};
}

struct Pager {
  std::string name;
  harness::LaunchOptions launch;
  // From the start to the point where the open key is due; empty when the
  // start itself opens the article.
  std::function<bool(PtySession&)> reachOpen;
  int textRows;  // rows of article text on the screen
  int page;      // lines PgDn and PgUp move
  // Keys the program is driven with instead of the terminal's, if any.
  std::map<Action, std::string> ownKeys;
};

struct Measurement {
  std::size_t bytes = 0;
  std::optional<double> latencyMicroseconds;  // none when nothing came back
  std::size_t newLine = 0;  // Down and Up: bytes of the article line the key brought in
};

using Results = std::map<Action, std::vector<Measurement>>;

// The SGR sequences of whole runs: how many, how many bytes.
struct ColourChanges {
  std::size_t runs = 0;
  std::size_t count = 0;
  std::size_t bytes = 0;
};

void CountColourChanges(const std::string& output, ColourChanges& changes) {
  ++changes.runs;
  for (std::size_t at = output.find("\x1b["); at != std::string::npos; at = output.find("\x1b[", at + 2)) {
    std::size_t end = at + 2;
    while (end < output.size() && ((output[end] >= '0' && output[end] <= '9') || output[end] == ';')) ++end;
    if (end < output.size() && output[end] == 'm') {
      ++changes.count;
      changes.bytes += end + 1 - at;
    }
  }
}

int NextTop(Action action, int top, const Pager& pager) {
  switch (action) {
    case Action::Open: return 1;
    case Action::Down: return top + 1;
    case Action::Up: return std::max(1, top - 1);
    case Action::PgDn: return top + pager.page;
    case Action::PgUp: return std::max(1, top - pager.page);
    case Action::Home:
    case Action::HomeUnchanged: return 1;
  }
  return top;
}

bool ShowsPage(const ScreenSnapshot& screen, const std::vector<std::string>& article, int top, int rows) {
  for (int row = 1; row <= rows; ++row) {
    std::string expected = article[static_cast<std::size_t>(top + row - 2)];
    expected.resize(static_cast<std::size_t>(screen.Columns()), ' ');
    if (screen.RowText(row) != expected) return false;
  }
  return true;
}

// Waits for the page, then for silence; the response's size and the time of
// its last byte.
Measurement AwaitResponse(PtySession& session, const std::vector<std::string>& article, int top, int rows,
                          std::size_t outputBefore, Clock::time_point sent, const std::string& what) {
  auto shows = [&](const ScreenSnapshot& screen) { return ShowsPage(screen, article, top, rows); };
  if (!session.WaitUntil(shows, kTimeout) || !session.WaitForQuiet(kQuiet, kTimeout) || !shows(session.Screen())) {
    throw std::runtime_error(what + ": the screen never showed line " + std::to_string(top) + " on top:\n" +
                             session.Screen().Dump());
  }
  Measurement measurement;
  measurement.bytes = session.OutputSize() - outputBefore;
  if (measurement.bytes > 0) {
    measurement.latencyMicroseconds =
        std::chrono::duration<double, std::micro>(session.LastOutputTime() - sent).count();
  }
  return measurement;
}

// One program's run through the keys, one key at a time.
class KeyRun {
 public:
  KeyRun(const Pager& pager, const std::vector<std::string>& article, Results& results)
      : pager_(pager), article_(article), results_(results) {
    // A program that opens the article on a key is started and brought to
    // that point beforehand; one that opens it on its start, at the open.
    if (pager_.reachOpen) Start();
  }

  ~KeyRun() {
    if (session_ && colourChanges_ != nullptr) CountColourChanges(session_->RawOutput(), *colourChanges_);
  }
  KeyRun(const KeyRun&) = delete;
  KeyRun& operator=(const KeyRun&) = delete;

  void CountColoursInto(ColourChanges* changes) { colourChanges_ = changes; }

  void Take(Action action) {
    const std::string what = pager_.name + ", " + ActionName(action);
    top_ = NextTop(action, top_, pager_);
    std::size_t before = 0;
    Clock::time_point sent;
    if (action == Action::Open && !pager_.reachOpen) {
      sent = Clock::now();  // all the start's output is the response
      Start();
    } else {
      before = session_->OutputSize();
      const auto own = pager_.ownKeys.find(action);
      const std::string bytes = own != pager_.ownKeys.end()
                                    ? own->second
                                    : TerminalKey(action, bench::ApplicationCursorKeys(session_->RawOutput()));
      sent = Clock::now();
      session_->Type(bytes);
    }
    Measurement measurement = AwaitResponse(*session_, article_, top_, pager_.textRows, before, sent, what);
    if (action == Action::Down) measurement.newLine = article_[static_cast<std::size_t>(top_ + pager_.textRows - 2)].size();
    if (action == Action::Up) measurement.newLine = article_[static_cast<std::size_t>(top_ - 1)].size();
    results_[action].push_back(measurement);
  }

 private:
  void Start() {
    session_ = PtySession::Launch(pager_.launch);
    if (pager_.reachOpen && (!pager_.reachOpen(*session_) || !session_->WaitForQuiet(kQuiet * 3, kTimeout))) {
      throw std::runtime_error(pager_.name + " never got ready to open the article:\n" + session_->Screen().Dump());
    }
  }

  const Pager& pager_;
  const std::vector<std::string>& article_;
  Results& results_;
  std::unique_ptr<PtySession> session_;
  int top_ = 1;
  ColourChanges* colourChanges_ = nullptr;
};

struct Entrant {
  const Pager* pager;
  Results* results;
  ColourChanges* colourChanges = nullptr;
};

// The programs one after the other, each through all the keys; round
// `round` starts with the program at that place in the list (counting
// round), so that over the rounds each goes first in turn.
void RunRound(std::vector<Entrant> programs, const std::vector<std::string>& article, int round) {
  const auto first = static_cast<std::ptrdiff_t>(static_cast<std::size_t>(round) % programs.size());
  std::rotate(programs.begin(), programs.begin() + first, programs.end());
  for (const Entrant& entrant : programs) {
    KeyRun run(*entrant.pager, article, *entrant.results);
    run.CountColoursInto(entrant.colourChanges);
    for (Action action : KeySequence()) run.Take(action);
  }
}

double Mean(const std::vector<double>& values) {
  double sum = 0;
  for (double value : values) sum += value;
  return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

std::optional<double> Median(std::vector<double> values) {
  if (values.empty()) return std::nullopt;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double MeanBytes(const Results& results, Action action) {
  std::vector<double> bytes;
  for (const Measurement& m : results.at(action)) bytes.push_back(static_cast<double>(m.bytes));
  return Mean(bytes);
}

std::optional<double> MedianLatency(const Results& results, const std::vector<Action>& actions) {
  std::vector<double> latencies;
  for (Action action : actions) {
    for (const Measurement& m : results.at(action)) {
      if (m.latencyMicroseconds) latencies.push_back(*m.latencyMicroseconds);
    }
  }
  return Median(latencies);
}

std::string Figure(std::optional<double> value, const char* format) {
  if (!value) return "-";
  char text[32];
  std::snprintf(text, sizeof text, format, *value);
  return text;
}

std::optional<double> Ratio(std::optional<double> ours, std::optional<double> theirs) {
  if (!ours || !theirs || *theirs == 0) return std::nullopt;
  return *ours / *theirs;
}

const std::vector<Action> kMovingKeys = {Action::Down, Action::PgDn, Action::Up, Action::PgUp, Action::Home};

void PrintTable(const char* title, const std::string& oursName, const Results& ours, const std::string& theirsName,
                const Results& theirs) {
  std::printf("%s\n", title);
  std::printf("%-17s %4s | %9s %9s %6s | %12s %12s %6s\n", "key", "keys", "bytes", "bytes", "ratio", "latency us",
              "latency us", "ratio");
  std::printf("%-17s %4s | %9s %9s %6s | %12s %12s %6s\n", "", "", oursName.c_str(), theirsName.c_str(), "",
              oursName.c_str(), theirsName.c_str(), "");
  std::vector<Action> order = {Action::Open};
  order.insert(order.end(), kMovingKeys.begin(), kMovingKeys.end());
  order.push_back(Action::HomeUnchanged);
  const std::vector<Action> sequence = KeySequence();
  for (Action action : order) {
    const auto count = std::count(sequence.begin(), sequence.end(), action);
    const double ourBytes = MeanBytes(ours, action);
    const double theirBytes = MeanBytes(theirs, action);
    const std::optional<double> ourLatency = MedianLatency(ours, {action});
    const std::optional<double> theirLatency = MedianLatency(theirs, {action});
    const bool comparable = action != Action::Open;
    std::printf("%-17s %4ld | %9.1f %9.1f %6s | %12s %12s %6s\n", ActionName(action), static_cast<long>(count),
                ourBytes, theirBytes, Figure(Ratio(ourBytes, theirBytes), "%.2f").c_str(),
                Figure(ourLatency, "%.0f").c_str(), Figure(theirLatency, "%.0f").c_str(),
                comparable ? Figure(Ratio(ourLatency, theirLatency), "%.2f").c_str() : "n/a");
  }
  const std::optional<double> ourMedian = MedianLatency(ours, kMovingKeys);
  const std::optional<double> theirMedian = MedianLatency(theirs, kMovingKeys);
  std::printf("%-17s %4s | %9s %9s %6s | %12s %12s %6s\n", "median, all keys", "32", "", "", "",
              Figure(ourMedian, "%.0f").c_str(), Figure(theirMedian, "%.0f").c_str(),
              Figure(Ratio(ourMedian, theirMedian), "%.2f").c_str());
}

// Bytes beyond the text of the line a key brought in: the mean over all its
// presses, over all but the first of each run (which for a Down also sets
// up the scroll region), and the most of those.
struct LineOverhead {
  double newLine = 0;
  double mean = 0;
  double meanAfterFirst = 0;
  double mostAfterFirst = 0;
};

LineOverhead OverheadOf(const Results& results, Action action) {
  const std::vector<Measurement>& all = results.at(action);
  const std::vector<Action> sequence = KeySequence();
  const auto perRun = static_cast<std::size_t>(std::count(sequence.begin(), sequence.end(), action));
  std::vector<double> lines;
  std::vector<double> beyond;
  std::vector<double> beyondAfterFirst;
  LineOverhead overhead;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const double extra = static_cast<double>(all[i].bytes) - static_cast<double>(all[i].newLine);
    lines.push_back(static_cast<double>(all[i].newLine));
    beyond.push_back(extra);
    if (i % perRun != 0) {
      beyondAfterFirst.push_back(extra);
      overhead.mostAfterFirst = beyondAfterFirst.size() == 1 ? extra : std::max(overhead.mostAfterFirst, extra);
    }
  }
  overhead.newLine = Mean(lines);
  overhead.mean = Mean(beyond);
  overhead.meanAfterFirst = Mean(beyondAfterFirst);
  return overhead;
}

void PrintLineOverheads(const std::vector<std::pair<std::string, const Results*>>& programs) {
  std::printf("line keys: bytes beyond the text of the line the key brought in\n");
  std::printf("%-5s %4s | %8s |", "key", "keys", "new line");
  for (const auto& program : programs) std::printf(" %-33s |", program.first.c_str());
  std::printf("\n%-5s %4s | %8s |", "", "", programs.front().first.c_str());
  for (std::size_t i = 0; i < programs.size(); ++i) std::printf(" %-33s |", "mean; after the first: mean, most");
  std::printf("\n");
  const std::vector<Action> sequence = KeySequence();
  for (Action action : {Action::Down, Action::Up}) {
    const auto count = std::count(sequence.begin(), sequence.end(), action);
    std::printf("%-5s %4ld | %8.1f |", ActionName(action), static_cast<long>(count),
                OverheadOf(*programs.front().second, action).newLine);
    for (const auto& program : programs) {
      const LineOverhead o = OverheadOf(*program.second, action);
      char text[48];
      std::snprintf(text, sizeof text, "%+.1f; %+.1f, %+.0f", o.mean, o.meanAfterFirst, o.mostAfterFirst);
      std::printf(" %-33s |", text);
    }
    std::printf("\n");
  }
}

// The reader's bytes per key in each colour form, against the sixteen
// colours; and its colour changes in each.
void PrintColourForms(const std::vector<std::pair<std::string, const Results*>>& forms,
                      const std::vector<const ColourChanges*>& changes) {
  std::printf("kelvo002 in each colour form: bytes per key, mean (ratio to %s)\n", forms.front().first.c_str());
  std::printf("%-17s %4s |", "key", "keys");
  for (const auto& form : forms) std::printf(" %15s |", form.first.c_str());
  std::printf("\n");
  std::vector<Action> order = {Action::Open};
  order.insert(order.end(), kMovingKeys.begin(), kMovingKeys.end());
  const std::vector<Action> sequence = KeySequence();
  for (Action action : order) {
    std::printf("%-17s %4ld |", ActionName(action), static_cast<long>(std::count(sequence.begin(), sequence.end(), action)));
    const double base = MeanBytes(*forms.front().second, action);
    for (const auto& form : forms) {
      const double bytes = MeanBytes(*form.second, action);
      char text[32];
      std::snprintf(text, sizeof text, "%.1f (%s)", bytes, Figure(Ratio(bytes, base), "%.3f").c_str());
      std::printf(" %15s |", text);
    }
    std::printf("\n");
  }
  std::printf("%-22s |", "SGR sequences, a run");
  for (const ColourChanges* change : changes) {
    std::printf(" %15.1f |", change->runs == 0 ? 0.0 : static_cast<double>(change->count) / static_cast<double>(change->runs));
  }
  std::printf("\n%-22s |", "bytes of each, mean");
  for (const ColourChanges* change : changes) {
    std::printf(" %15.1f |", change->count == 0 ? 0.0 : static_cast<double>(change->bytes) / static_cast<double>(change->count));
  }
  std::printf("\n");
}

// The goals: bytes per Down, Up, PgDn and PgUp at most less's, every Down
// after the first at most the new line's text and 4 bytes, a redraw of an
// unchanged page under 20 bytes, the median latency at most less's.
bool PrintChecks(const Results& ours, const Results& theirs) {
  bool allMet = true;
  auto check = [&allMet](bool met, const std::string& text) {
    std::printf("  %s  %s\n", met ? "met   " : "NOT MET", text.c_str());
    allMet = allMet && met;
  };
  std::printf("goals:\n");
  for (Action action : {Action::Down, Action::Up, Action::PgDn, Action::PgUp}) {
    check(MeanBytes(ours, action) <= MeanBytes(theirs, action),
          std::string("bytes per ") + ActionName(action) + " at most less's");
  }
  const LineOverhead down = OverheadOf(ours, Action::Down);
  check(down.mostAfterFirst <= 4, "bytes per Down after the first at most the new line's + 4 (most: " +
                                      Figure(down.mostAfterFirst, "%+.0f") + ")");
  const double unchanged = MeanBytes(ours, Action::HomeUnchanged);
  check(unchanged < 20, "Home on the first page under 20 bytes (" + Figure(unchanged, "%.0f") + ")");
  const std::optional<double> ourMedian = MedianLatency(ours, kMovingKeys);
  const std::optional<double> theirMedian = MedianLatency(theirs, kMovingKeys);
  check(ourMedian && theirMedian && *ourMedian <= *theirMedian, "median latency at most less's");
  return allMet;
}

std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = folders.find(':', start);
    const std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (end == std::string::npos) return {};
    start = end + 1;
  }
}

void WriteFile(const std::filesystem::path& path, const std::string& contents) {
  std::ofstream file(path, std::ios::binary);
  file << contents;
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

std::string Joined(const std::vector<std::string>& lines, const char* lineEnd) {
  std::string text;
  for (const std::string& line : lines) text += line + lineEnd;
  return text;
}

bool AnyRowContains(const ScreenSnapshot& screen, std::string_view text) {
  for (int row = 1; row <= screen.Rows(); ++row) {
    if (screen.RowContains(row, text)) return true;
  }
  return false;
}

int Run(int rounds) {
  const std::vector<std::string> article = bench::ProseArticle(kArticleLines);
  for (const std::string& line : article) {
    if (line.size() < 20 || line.size() > 79) throw std::runtime_error("article line of " + std::to_string(line.size()));
  }
  const std::string less = FindOnPath("less");
  if (less.empty()) throw std::runtime_error("less is not on the PATH");
  if (access(KELVO002_PATH, X_OK) != 0) throw std::runtime_error(std::string(KELVO002_PATH) + " was not built");

  char folderTemplate[] = "/tmp/pager_bench.XXXXXX";
  if (mkdtemp(folderTemplate) == nullptr) throw std::runtime_error("cannot make a scratch folder");
  const std::filesystem::path folder = folderTemplate;
  WriteFile(folder / "kelvo002.001", Joined(article, "\r\n"));
  for (const char* other : {"kelvo002.002", "kelvo002.003", "kelvo002.004"}) {
    WriteFile(folder / other, "A short article.\r\n");
  }
  WriteFile(folder / "article.txt", Joined(article, "\n"));

  const std::vector<std::pair<std::string, std::string>> environment = bench::PeerEnvironment(folder);

  Pager ours{"kelvo002", {}, nullptr, 21, 21, {}};
  ours.launch.argv = {KELVO002_PATH};
  ours.launch.workingDirectory = folder.string();
  ours.launch.environment = environment;
  ours.launch.environment.emplace_back("KELVO_COLOURS", "ansi16");
  ours.reachOpen = [](PtySession& session) {
    if (!session.WaitUntil([](const ScreenSnapshot& s) { return AnyRowContains(s, "Get Connected To Kelvo"); },
                           kTimeout)) {
      return false;
    }
    session.Type(" ");
    return session.WaitForRow(19, "Exit To DOS", kTimeout);
  };
  Pager pager{"less", {}, nullptr, 24, 24, {}};
  pager.launch.argv = {less, "-S", "-X", "article.txt"};
  pager.launch.workingDirectory = folder.string();
  pager.launch.environment = environment;
  Pager pagerOwnKeys = pager;
  pagerOwnKeys.name = "less j/k";
  pagerOwnKeys.ownKeys = {{Action::Down, "j"}, {Action::Up, "k"},   {Action::PgDn, "f"},
                          {Action::PgUp, "b"}, {Action::Home, "g"}, {Action::HomeUnchanged, "g"}};

  // The reader in the VGA colours: in 256 as for xterm-256color, in 24 bits as for COLORTERM=truecolor.
  Pager ours256 = ours;
  ours256.name = "kelvo002 vga256";
  ours256.launch.environment = environment;
  Pager ours24 = ours;
  ours24.name = "kelvo002 vga24";
  ours24.launch.environment = environment;
  ours24.launch.environment.emplace_back("COLORTERM", "truecolor");

  Results ourResults;
  Results pagerResults;
  Results ownKeyResults;
  Results results256;
  Results results24;
  ColourChanges changes16;
  ColourChanges changes256;
  ColourChanges changes24;
  for (int round = 0; round < rounds; ++round) {
    RunRound({{&ours, &ourResults, &changes16},
              {&pager, &pagerResults},
              {&pagerOwnKeys, &ownKeyResults},
              {&ours256, &results256, &changes256},
              {&ours24, &results24, &changes24}},
             article, round);
  }
  std::filesystem::remove_all(folder);

  std::printf("pager_bench: %d-line article (lines of 20-79 characters; CR LF for kelvo002, LF for less),\n"
              "80 x 25 pty, %d rounds; %s -S -X\n",
              kArticleLines, rounds, less.c_str());
  std::printf("bytes: mean per key; latency: median, key written to last byte of the response\n\n");
  PrintTable("same keys (the terminal's Down, PgDn, Up, PgUp, Home):", "kelvo002", ourResults, "less",
             pagerResults);
  std::printf("\n");
  const bool met = PrintChecks(ourResults, pagerResults);
  std::printf("\n");
  PrintTable("reference: less driven by its letter keys j f k b g (no echo of an escape sequence):", "kelvo002",
             ourResults, "less j/k", ownKeyResults);
  std::printf("(less pages by 24 lines, the viewer by 21; open for less is its start, not a key)\n\n");
  PrintLineOverheads({{"kelvo002", &ourResults}, {"less", &pagerResults}, {"less j/k", &ownKeyResults}});
  std::printf("\n");
  PrintColourForms({{"ansi16", &ourResults}, {"vga256", &results256}, {"vga24", &results24}},
                   {&changes16, &changes256, &changes24});
  return met ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : kDefaultRounds;
  if (rounds < 1) {
    std::fprintf(stderr, "usage: pager_bench [rounds]\n");
    return 2;
  }
  try {
    return Run(rounds);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "pager_bench: %s\n", error.what());
    return 2;
  }
}
