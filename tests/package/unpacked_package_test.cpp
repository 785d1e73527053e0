// The programs of the Debian package as installed, from the root it was
// unpacked into (KELVO_PACKAGE_ROOT), started in a pseudo-terminal away from
// the source tree: the reader on the packaged sample issue, and both
// programs' versions against the package's (KELVO_PACKAGE_VERSION).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "tests/harness/keys.h"
#include "tests/harness/pty_session.h"
#include "tests/harness/scratch_folder.h"

namespace {

using namespace std::chrono_literals;
using harness::PtySession;

constexpr auto kWait = 10s;

// An unset and an empty variable count alike. ADD_FAILURE records the failure without leaving the
// test, so callers get an empty string and have to stop on it themselves.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') {
    ADD_FAILURE() << name << " is not set: run this through tests/package/package_test.sh";
    return {};
  }
  return value;
}

std::string Root() { return Environment("KELVO_PACKAGE_ROOT"); }

// The first line of a file, blanks at both ends taken off.
std::string FirstLine(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text(std::istreambuf_iterator<char>(in), {});
  // Without a CR, find gives npos and the whole text is kept. A file that did not open gives an
  // empty text, which comes back as an empty line.
  text = text.substr(0, text.find('\r'));
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

TEST(UnpackedPackage, TheReaderShowsThePackagedSampleIssue) {
  const std::string root = Root();
  ASSERT_FALSE(root.empty());
  const std::string sample = root + "/usr/share/kelvo002/sample-issue";
  const std::string firstLine = FirstLine(sample + "/kelvo002.001");
  ASSERT_FALSE(firstLine.empty());
  for (const char c : firstLine) ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "shown as typed only if ASCII";

  harness::ScratchFolder elsewhere("unpacked");
  harness::LaunchOptions options;
  options.argv = {root + "/usr/bin/kelvo002", sample};
  // The program starts in a scratch folder, so a file looked up relative to the working directory
  // would not be found in the source tree.
  options.workingDirectory = elsewhere.Path().string();
  auto session = PtySession::Launch(options);
  // Each screen is awaited before its keys are typed, so the script keeps step with the program
  // however slowly it starts.
  ASSERT_TRUE(session->WaitForRow(13, "Get Connected To Kelvo Magazine!", kWait)) << session->Screen().Dump();
  session->Type(" ");
  ASSERT_TRUE(session->WaitForRow(19, "Exit To DOS", kWait)) << session->Screen().Dump();
  session->Type(harness::keys::Enter);
  ASSERT_TRUE(session->WaitForRow(1, firstLine, kWait)) << session->Screen().Dump();
  session->Type(harness::keys::Esc);
  ASSERT_TRUE(session->WaitForRow(19, "Exit To DOS", kWait)) << session->Screen().Dump();
  session->Type(harness::keys::End);
  session->Type(harness::keys::Enter);
  // The status is empty when the wait runs out, hence the assertion before it is read. The last
  // screen can still be read after the exit, for the farewell.
  const auto status = session->WaitForExit(kWait);
  ASSERT_TRUE(status) << session->Screen().Dump();
  EXPECT_TRUE(status->exited && status->code == 0);
  EXPECT_TRUE(session->Screen().RowContains(1, "Thank You For Supporting ZENDRATH!"));
}

TEST(UnpackedPackage, BothProgramsTellThePackagesVersion) {
  const std::string root = Root();
  std::string version = Environment("KELVO_PACKAGE_VERSION");
  ASSERT_FALSE(root.empty() || version.empty());
  // 1.4.0-2 becomes 1.4.0; without a hyphen find gives npos and the version stays whole.
  version = version.substr(0, version.find('-'));  // the upstream part, without a Debian revision
  for (const std::string program : {"kelvo002", "appform"}) {
    SCOPED_TRACE(program);
    harness::ScratchFolder folder("unpacked");
    harness::LaunchOptions options;
    options.argv = {root + "/usr/bin/" + program, "--version"};
    // Standard output goes to a file rather than to the pseudo-terminal, which would turn the line
    // end into CR LF and spoil the exact comparison below.
    options.standardOutputFile = folder.File("stdout");
    auto session = PtySession::Launch(options);
    const auto status = session->WaitForExit(kWait);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited && status->code == 0);
    EXPECT_EQ(folder.Read("stdout"), program + " " + version + "\n");
  }
}

}  // namespace
