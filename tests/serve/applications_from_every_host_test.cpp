// appform served by three hosts behind HAProxy (the shipped appform block
// and serve/haproxy.cfg, tests/harness/balanced_hosts.h), and the publisher
// gathering what landed in the three spools with serve/collect-applications
// over SSH, each host reached by an alias of an ssh configuration as a
// publisher's ~/.ssh/config has them; and one host's spool with another's
// web drop (the folder nginx writes the applications sent from the browser
// into) gathered into one table.
//
// Skipped, with the reason, only where OpenSSH, HAProxy or python3 is missing.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/harness/background_process.h"
#include "tests/harness/balanced_hosts.h"
#include "tests/harness/keys.h"
#include "tests/harness/process_table.h"
#include "tests/harness/pty_session.h"
#include "tests/harness/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using harness::PtySession;
using Clock = std::chrono::steady_clock;
using Row = std::vector<std::string>;

constexpr auto kWait = 20s;
constexpr const char* kPython = "/usr/bin/python3";
constexpr std::size_t kAnswers = 23;

template <typename Condition>
bool Eventually(Condition condition, std::chrono::milliseconds timeout) {
  for (const auto until = Clock::now() + timeout; Clock::now() < until; std::this_thread::sleep_for(10ms)) {
    if (condition()) return true;
  }
  return condition();
}

// The rows of a CSV text (RFC 4180: quoted fields, doubled quotes, CR LF),
// after a UTF-8 byte order mark.
std::vector<Row> ParseCsv(std::string text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  std::vector<Row> rows;
  Row row;
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.push_back(std::move(field));
      field.clear();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      row.push_back(std::move(field));
      field.clear();
      rows.push_back(std::move(row));
      row.clear();
      ++i;
    } else {
      field += c;
    }
  }
  return rows;
}

struct Applicant {
  std::vector<std::string> answers;  // as typed, in UTF-8
  std::size_t typed = kAnswers;      // answers finished before the hang-up
};

// Answer `order` (1-23) of someone called `alias`, unless `special` has one.
std::vector<std::string> AnswersOf(const std::string& alias, const std::map<std::size_t, std::string>& special = {}) {
  std::vector<std::string> answers;
  for (std::size_t order = 1; order <= kAnswers; ++order) {
    answers.push_back(order == 1 ? alias : alias + " answer " + std::to_string(order));
    if (const auto given = special.find(order); given != special.end()) answers.back() = given->second;
  }
  return answers;
}

// What appform stores for a typed answer: code page 437 ("é" is 130).
std::string Stored(const std::string& answer) {
  static const std::string kTyped = "é";
  std::string stored;
  for (std::size_t at = 0; at < answer.size(); ++at) {
    if (answer.compare(at, kTyped.size(), kTyped) == 0) {
      stored += '\x82';
      at += kTyped.size() - 1;
    } else {
      stored += answer[at];
    }
  }
  return stored;
}

// A cell of the table: the answer, with an apostrophe in front unless it
// begins with a letter or a digit (the answers here begin with ASCII).
std::string Cell(const std::string& answer) {
  return !answer.empty() && !std::isalnum(static_cast<unsigned char>(answer.front())) ? "'" + answer : answer;
}

// A host's or a spool's part of an inbox name: letters, digits and . _ @ -
// as they are, every other byte as %XX.
std::string NamePart(const std::string& text) {
  std::string part;
  for (const char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c)) || std::string("._@-").find(c) != std::string::npos) {
      part += c;
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      part += {'%', kHex[static_cast<unsigned char>(c) >> 4], kHex[static_cast<unsigned char>(c) & 15]};
    }
  }
  return part;
}

// The inbox's name for the application in `folder` of `host`'s `spool`.
std::string CopyName(const std::string& host, const fs::path& spool, const std::string& folder) {
  return NamePart(host) + "~" + NamePart(spool.string()) + "~" + folder + ".app";
}

class ApplicationsFromEveryHost : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string why = harness::BalancedHosts::Unavailable(); !why.empty()) {
      GTEST_SKIP() << "no hosts behind a balancer can run here: " << why;
    }
    if (access(kPython, X_OK) != 0) GTEST_SKIP() << kPython << " is missing: install python3";
    harness::BalancedHostsOptions options;
    // Block 1: the publisher's own logins, with no forced command.
    options.blocks = [](const harness::ServedInstallation& installed) {
      return std::vector<std::string>{installed.appformBlock, "    PermitTTY no\n"};
    };
    hosts_ = std::make_unique<harness::BalancedHosts>(
        root_.Path(), harness::InstallationSources{KELVO002_PATH, APPFORM_PATH, SERVE_DIR, {}}, options);
    std::ofstream config(root_.Path() / "ssh_config");
    for (std::size_t host = 0; host < hosts_->Count(); ++host) {
      config << "Host " << harness::BalancedHosts::ServerName(host) << "\n"
             << "  HostName 127.0.0.1\n  Port " << hosts_->Host(host).Port(1) << "\n"
             << "  User " << hosts_->Host(host).User() << "\n"
             << "  IdentityFile " << (hosts_->Keys() / "client_key").string() << "\n  IdentitiesOnly yes\n"
             << "  UserKnownHostsFile " << (hosts_->Keys() / "known_hosts").string() << "\n"
             << "  GlobalKnownHostsFile /dev/null\n  StrictHostKeyChecking yes\n  BatchMode yes\n  LogLevel ERROR\n";
    }
  }

  // Everyone logs in at once through the balancer, and then types.
  void Apply(const std::vector<Applicant>& applicants) {
    std::vector<std::unique_ptr<PtySession>> sessions;
    for (std::size_t i = 0; i < applicants.size(); ++i) {
      harness::LaunchOptions launch;
      launch.argv = hosts_->Client(harness::CallerAddress(i), {"-tt"});
      sessions.push_back(PtySession::Launch(launch));
    }
    for (auto& session : sessions) ASSERT_TRUE(session->WaitForRow(1, "Press Enter", kWait)) << session->RawOutput();
    for (std::size_t i = 0; i < applicants.size(); ++i) {
      sessions[i]->Type(harness::keys::Enter);
      for (std::size_t order = 0; order < applicants[i].typed; ++order) {
        sessions[i]->Type(applicants[i].answers[order] + "\r");
      }
    }
    for (std::size_t i = 0; i < applicants.size(); ++i) {
      PtySession& session = *sessions[i];
      if (applicants[i].typed == kAnswers) {
        ASSERT_TRUE(session.WaitForRow(1, "Rename ZENDRATH.APP to HANDLE.APP", kWait)) << session.Screen().Dump();
        const auto status = session.WaitForExit(kWait);
        ASSERT_TRUE(status && status->exited && status->code == 0);
        continue;
      }
      // Broken off in the middle of the next answer: the connection drops.
      const std::string part = "half an answ";
      session.Type(part);
      const auto& field = kLeftColumnRows[applicants[i].typed];
      ASSERT_TRUE(session.WaitForRow(field, part, kWait)) << session.Screen().Dump();
      session.SendSignal(SIGKILL);
    }
    ASSERT_TRUE(Eventually([&] { return AppformsRunning() == 0; }, kWait)) << "an appform is still running";
  }

  std::size_t AppformsRunning() const {
    const std::string program = fs::canonical(APPFORM_PATH).string();
    std::size_t running = 0;
    for (std::size_t host = 0; host < hosts_->Count(); ++host) {
      for (const pid_t pid : hosts_->Host(host).Sessions()) running += harness::ProcessExecutable(pid) == program;
    }
    return running;
  }

  // Each host's spool: folder name -> its Zendrath.app.
  std::vector<std::map<std::string, std::string>> Spools() const {
    std::vector<std::map<std::string, std::string>> spools(hosts_->Count());
    for (std::size_t host = 0; host < hosts_->Count(); ++host) {
      for (const auto& entry : fs::directory_iterator(hosts_->Installation(host).spool)) {
        spools[host][entry.path().filename().string()] = harness::ReadFile((entry.path() / "Zendrath.app").string());
      }
    }
    return spools;
  }

  // collect-applications on every host; its exit code, and its output in
  // `output`.
  int Collect(std::string* output, const std::vector<std::string>& more = {}) const {
    std::vector<std::string> targets;
    for (std::size_t host = 0; host < hosts_->Count(); ++host) targets.push_back(SpoolOf(host));
    return CollectFrom(targets, output, more);
  }

  // collect-applications on `targets` (HOST:SPOOL, or --web and HOST:FOLDER).
  int CollectFrom(const std::vector<std::string>& targets, std::string* output,
                  const std::vector<std::string>& more = {}) const {
    std::vector<std::string> argv = {kPython, (fs::path(SERVE_DIR) / "collect-applications").string(), "--ssh",
                                     "/usr/bin/ssh -F " + (root_.Path() / "ssh_config").string()};
    argv.insert(argv.end(), more.begin(), more.end());
    argv.push_back(Inbox().string());
    argv.insert(argv.end(), targets.begin(), targets.end());
    return harness::RunToEnd(argv, output);
  }

  std::string SpoolOf(std::size_t host) const {
    return harness::BalancedHosts::ServerName(host) + ":" + hosts_->Installation(host).spool.string();
  }

  fs::path Inbox() const { return root_.Path() / "inbox"; }

  // Inbox file name -> its bytes, the tables left out.
  std::map<std::string, std::string> InboxFiles() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(Inbox())) {
      const std::string name = entry.path().filename().string();
      if (!name.starts_with("applications.")) files[name] = harness::ReadFile(entry.path().string());
    }
    return files;
  }

  // The rows of answer places 1-14 (the left column) that a broken-off
  // answer is typed on.
  static constexpr int kLeftColumnRows[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 17, 18};

  harness::ScratchFolder root_{"kelvo-inbox"};
  std::unique_ptr<harness::BalancedHosts> hosts_;
};

TEST_F(ApplicationsFromEveryHost, AreGatheredOnceWithEveryAnswerExactAndABrokenOffOneListedAsIncomplete) {
  const std::vector<Applicant> applicants = {
      {AnswersOf("Zoé", {{2, "Zoé Tremblay"}, {7, "Montréal, QC"}})},
      {AnswersOf("Quill", {{2, "Sam \"Quill\" Roe"}, {11, "=HYPERLINK(\"http://x\")"}})},
      {AnswersOf("Minus", {{4, "-416-555-0199"}, {5, "+1 416"}, {13, "@home, \"ok\""}})},
      {AnswersOf("Broken"), 4},
  };
  Apply(applicants);

  const auto spools = Spools();
  std::map<std::string, std::pair<std::string, std::string>> expected;  // inbox name -> host, file
  for (std::size_t host = 0; host < spools.size(); ++host) {
    EXPECT_FALSE(spools[host].empty()) << "no application landed on host " << host + 1;
    for (const auto& [folder, file] : spools[host]) {
      const std::string host_name = harness::BalancedHosts::ServerName(host);
      expected[CopyName(host_name, hosts_->Installation(host).spool, folder)] = {host_name, file};
    }
  }
  ASSERT_EQ(expected.size(), applicants.size());

  std::string output;
  ASSERT_EQ(Collect(&output), 0) << output;
  const auto files = InboxFiles();
  ASSERT_EQ(files.size(), expected.size()) << output;
  for (const auto& [name, origin] : expected) EXPECT_EQ(files.at(name), origin.second) << name;

  const std::string table = harness::ReadFile((Inbox() / "applications.csv").string());
  const std::vector<Row> rows = ParseCsv(table);
  ASSERT_EQ(rows.size(), 1 + applicants.size()) << table;
  const Row& header = rows.front();
  ASSERT_EQ(header.size(), 3 + kAnswers + 1) << table;
  EXPECT_EQ((Row{header[0], header[1], header[2], header[3], header[4], header[17], header[25], header[26]}),
            (Row{"Host", "Time (UTC)", "State", "Alias(s)", "Full Name", "Programming", "Writer", "File"}));
  std::set<std::string> aliases;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const Row& row = rows[r];
    ASSERT_EQ(row.size(), header.size()) << table;
    SCOPED_TRACE(row[3]);
    const std::string& name = row.back();
    ASSERT_TRUE(expected.contains(name)) << name;
    EXPECT_EQ(row[0], expected[name].first);
    // The folder's name is the login's start: 20240102-030405-...
    const std::string folder = name.substr(name.rfind('~') + 1, 15);
    EXPECT_EQ(row[1], folder.substr(0, 4) + "-" + folder.substr(4, 2) + "-" + folder.substr(6, 2) + " " +
                          folder.substr(9, 2) + ":" + folder.substr(11, 2) + ":" + folder.substr(13, 2));
    const auto applicant = std::find_if(applicants.begin(), applicants.end(),
                                        [&](const Applicant& a) { return a.answers.front() == row[3]; });
    ASSERT_NE(applicant, applicants.end());
    aliases.insert(row[3]);
    // A hang-up keeps the finished answers, or none when it ends appform
    // before its buffer is written (it holds less than 128 bytes here).
    const std::string& file = expected[name].second;
    const auto kept = static_cast<std::size_t>(std::count(file.begin(), file.end(), '\n'));
    if (applicant->typed == kAnswers) {
      EXPECT_EQ(row[2], "complete");
    } else {
      EXPECT_TRUE(kept == 0 || kept == applicant->typed) << kept;
      EXPECT_EQ(row[2], "incomplete: " + std::to_string(kept) + " of 23 answers");
    }
    std::string stored;
    for (std::size_t order = 0; order < kAnswers; ++order) {
      const std::string answer = order < std::min(kept, applicant->typed) ? applicant->answers[order] : "";
      EXPECT_EQ(row[3 + order], Cell(answer)) << "answer " << order + 1;
      if (order < kept) stored += Stored(answer) + "\r\n";
    }
    EXPECT_EQ(file, stored);
  }
  EXPECT_EQ(aliases.size(), applicants.size());

  // A second run finds nothing new and writes the same table.
  ASSERT_EQ(Collect(&output), 0) << output;
  for (std::size_t host = 0; host < hosts_->Count(); ++host) {
    const std::string target =
        harness::BalancedHosts::ServerName(host) + ":" + hosts_->Installation(host).spool.string();
    EXPECT_NE(output.find(target + ": 0 new, " + std::to_string(spools[host].size()) + " already in the inbox"),
              std::string::npos)
        << output;
  }
  EXPECT_EQ(InboxFiles(), files);
  EXPECT_EQ(harness::ReadFile((Inbox() / "applications.csv").string()), table);
  EXPECT_EQ(Spools(), spools) << "something was removed on a host";
}

TEST_F(ApplicationsFromEveryHost, RemoveTakesOnlyCompleteApplicationsOffTheHostsAndTheInboxKeepsThemAll) {
  Apply({{AnswersOf("One")}, {AnswersOf("Two")}, {AnswersOf("Three")}, {AnswersOf("Cut"), 2}});
  std::string output;
  ASSERT_EQ(Collect(&output), 0) << output;
  const auto files = InboxFiles();
  const std::string table = harness::ReadFile((Inbox() / "applications.csv").string());

  ASSERT_EQ(Collect(&output, {"--remove"}), 0) << output;
  std::size_t left = 0;
  for (const auto& spool : Spools()) {
    for (const auto& [folder, file] : spool) {
      ++left;
      EXPECT_TRUE(file.starts_with("Cut\r\n")) << folder << " was left on its host";
    }
  }
  EXPECT_EQ(left, 1u) << output;
  EXPECT_EQ(InboxFiles(), files);
  EXPECT_EQ(harness::ReadFile((Inbox() / "applications.csv").string()), table);
}

// One host's spool (an application typed over SSH) and another host's web
// drop (the folder nginx writes each sent application into, as it writes
// them: ID.app, readable by its owner only) gathered into one table.
TEST_F(ApplicationsFromEveryHost, ASpoolAndAWebDropAreGatheredIntoOneTableWithEveryAnswerExact) {
  const Applicant typed{AnswersOf("Zoé", {{2, "Zoé \"Z\" Tremblay"}, {7, "Montréal, QC"}, {11, "=SUM(1,2)"}})};
  Apply({typed});
  const auto spools = Spools();
  const auto spool_host = static_cast<std::size_t>(
      std::find_if(spools.begin(), spools.end(), [](const auto& spool) { return !spool.empty(); }) - spools.begin());
  ASSERT_LT(spool_host, spools.size()) << "the application landed on no host";
  const std::size_t web_host = (spool_host + 1) % hosts_->Count();

  const fs::path drop = root_.Path() / "drop";
  fs::create_directory(drop);
  const std::vector<std::string> sent = AnswersOf("Web", {{2, "Chloé \"Web\" Roe"}, {6, "1, rue de l'été"},
                                                          {13, "=HYPERLINK(\"http://x\")"}});
  const std::string id = "0123456789abcdef0123456789abcdef", malformed_id = "fedcba9876543210fedcba9876543210";
  std::string file;
  for (const auto& answer : sent) file += Stored(answer) + "\r\n";
  for (const auto& [name, bytes] : {std::pair{id, file}, std::pair{malformed_id, file + "a 24th line\r\n"}}) {
    const fs::path path = drop / (name + ".app");
    std::ofstream(path, std::ios::binary) << bytes;
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    const timespec times[2] = {{1700000100, 0}, {1700000100, 0}};  // 2023-11-14 22:15:00 UTC
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }

  const std::string spool_name = harness::BalancedHosts::ServerName(spool_host);
  const std::string web_name = harness::BalancedHosts::ServerName(web_host);
  std::string output;
  ASSERT_EQ(CollectFrom({SpoolOf(spool_host), "--web", web_name + ":" + drop.string()}, &output), 0) << output;
  EXPECT_NE(output.find(web_name + ":" + drop.string() + " (web drop): 2 new, 0 already in the inbox"),
            std::string::npos)
      << output;

  const auto& [folder, typed_file] = *spools[spool_host].begin();
  const std::map<std::string, std::string> expected_files = {
      {CopyName(spool_name, hosts_->Installation(spool_host).spool, folder), typed_file},
      {CopyName(web_name, drop, id), file},
      {CopyName(web_name, drop, malformed_id), file + "a 24th line\r\n"}};
  EXPECT_EQ(InboxFiles(), expected_files);

  const std::string table = harness::ReadFile((Inbox() / "applications.csv").string());
  const std::vector<Row> rows = ParseCsv(table);
  ASSERT_EQ(rows.size(), 4u) << table;
  // By time: the drop's (2023) before the login's (now).
  std::vector<Row> expected(3);
  expected[0] = {web_name, "2023-11-14 22:15:00", "complete"};
  for (const auto& answer : sent) expected[0].push_back(Cell(answer));
  expected[0].push_back(CopyName(web_name, drop, id));
  expected[1] = {web_name, "2023-11-14 22:15:00", "malformed: more than 23 lines"};
  expected[1].resize(3 + kAnswers);
  expected[1].push_back(CopyName(web_name, drop, malformed_id));
  for (std::size_t r = 0; r < 2; ++r) EXPECT_EQ(rows[1 + r], expected[r]) << table;
  const Row& ssh_row = rows[3];
  ASSERT_EQ(ssh_row.size(), 3 + kAnswers + 1) << table;
  EXPECT_EQ((Row{ssh_row[0], ssh_row[2], ssh_row.back()}),
            (Row{spool_name, "complete", CopyName(spool_name, hosts_->Installation(spool_host).spool, folder)}));
  for (std::size_t order = 0; order < kAnswers; ++order) {
    EXPECT_EQ(ssh_row[3 + order], Cell(typed.answers[order])) << "answer " << order + 1;
  }
}

}  // namespace
