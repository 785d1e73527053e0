// Differential test of the terminal backend: a seeded random run of console
// operations goes to two consoles at once, one on the real backend attached
// to a pty (its bytes read back through the terminal emulator), one on a
// scripted terminal. It runs once for every form of output: each colour
// form in UTF-8 and in code page 437 (whose bytes are decoded before the
// emulator sees them; mono is held to its reverse video and bold instead of
// colours). After every flush the emulator must show the real
// console's model cell for cell (glyph, colours, blink), the cursor shown or
// hidden as the model says and, while shown, in place (column 80 while the
// model is at 81); the two models must agree, and so must the lines the two
// entries read.
//
// Each flush is followed by a marker the emulator ignores (an OSC title)
// written to the same pty, so the comparison waits for exactly that flush.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "console/console.h"
#include "console/cp437.h"
#include "console/key_codes.h"
#include "console/output/ascii_stand_ins.h"
#include "console/testing/screen_dump.h"
#include "console/testing/scripted_terminal.h"
#include "console/tty/tty_terminal.h"
#include "tests/harness/pty_session.h"
#include "tests/harness/screen_comparison.h"

namespace {

using namespace std::chrono_literals;
using console::Console;
using console::ConsoleSettings;
using console::ScreenCell;
using console::ScreenModel;
using console::CharacterSetKind;
using console::ColourFormKind;
using harness::PtySession;
using harness::ScreenSnapshot;

constexpr int kOperations = 10'000;

// One typed key: the bytes the terminal sends, and the key string the
// console should see (empty: a key the decoder must not turn into anything
// the entry reacts to differently, checked through the twin).
struct TypedKey {
  std::string bytes;
  std::string keyString;
};

// One form of output: how colours and characters go out.
struct EncoderFormCase {
  ColourFormKind colours;
  CharacterSetKind characters;
};

std::string NameOf(const EncoderFormCase& form) {
  return std::string(console::ColourFormName(form.colours)) +
         (form.characters == CharacterSetKind::Cp437 ? "_cp437" : "_utf8");
}

void PrintTo(const EncoderFormCase& form, std::ostream* out) { *out << NameOf(form); }

class RandomOperations {
 public:
  RandomOperations(unsigned seed, CharacterSetKind characters) : random_(seed), cp437_(characters == CharacterSetKind::Cp437) {}

  int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool Chance(int percent) { return Uniform(1, 100) <= percent; }

  // Texts mostly of printable characters, with every control code the
  // console acts on, the other low codes (glyphs) and the upper half.
  std::string Text() {
    const int roll = Uniform(1, 100);
    const int length = roll <= 5 ? 0 : roll <= 55 ? Uniform(1, 10) : roll <= 95 ? Uniform(11, 100) : Uniform(101, 250);
    static constexpr std::array<char, 10> kActions = {7, 9, 10, 13, 11, 12, 28, 29, 30, 31};
    std::string text;
    for (int i = 0; i < length; ++i) {
      const int kind = Uniform(1, 100);
      if (kind <= 70) text.push_back(static_cast<char>(Uniform(32, 126)));
      else if (kind <= 82) text.push_back(static_cast<char>(Uniform(128, 255)));
      else if (kind <= 92) text.push_back(kActions[static_cast<std::size_t>(Uniform(0, 9))]);
      else text.push_back(static_cast<char>(PickLowGlyph()));
    }
    return text;
  }

  std::string PlainText() {
    std::string text;
    for (int i = Uniform(0, 60); i > 0; --i) {
      const int kind = Uniform(1, 100);
      text.push_back(kind <= 8 ? '\n' : kind <= 12 ? '\r' : static_cast<char>(Uniform(32, 126)));
    }
    return text;
  }

  std::array<ScreenCell, console::kCellCount> Image() {
    std::array<ScreenCell, console::kCellCount> cells{};
    const bool busy = Chance(50);  // every cell different, or a form-like picture
    const auto background = static_cast<std::uint8_t>(Uniform(0, 255));
    for (ScreenCell& cell : cells) {
      if (busy || Chance(10)) {
        cell = {static_cast<std::uint8_t>(Uniform(0, 255)), static_cast<std::uint8_t>(Uniform(0, 255))};
      } else {
        cell = {32, background};
      }
    }
    return cells;
  }

  std::vector<TypedKey> Keys() {
    std::vector<TypedKey> keys;
    for (int i = Uniform(0, 16); i > 0; --i) {
      const int kind = Uniform(1, 100);
      if (kind <= 60) {
        const char c = static_cast<char>(Uniform(32, 126));
        keys.push_back({std::string(1, c), std::string(1, c)});
      } else if (kind <= 65) {
        keys.push_back({cp437_ ? "\x82" : "\xc3\xa9", "\x82"});  // é, code 130
      } else if (kind <= 68) {
        keys.push_back({cp437_ ? "\xb0" : "\xe2\x96\x91", "\xb0"});  // ░, code 176
      } else if (kind <= 76) {
        keys.push_back({"\x7f", "\x08"});  // Backspace
      } else {
        static const std::array<TypedKey, 9> kOthers = {{
            {"\x13", "\x13"},                      // Ctrl+S
            {"\x01", "\x01"},                      // Ctrl+A
            {"\x04", "\x04"},                      // Ctrl+D
            {"\x06", "\x06"},                      // Ctrl+F
            {"\x1a", "\x1a"},                      // Ctrl+Z
            {"\x03", "\x03"},                      // Ctrl+C
            {"\t", "\t"},                          // Tab
            {"\x1b[A", std::string(console::key::kUp)},
            {"\x1b[6~", std::string(console::key::kPageDown)},
        }};
        keys.push_back(kOthers[static_cast<std::size_t>(Uniform(0, 8))]);
      }
    }
    return keys;
  }

 private:
  int PickLowGlyph() {
    const int code = Uniform(0, 20);  // 0-6, 8, 14-27 and 127
    if (code <= 6) return code;
    if (code == 7) return 8;
    if (code <= 19) return code + 6;
    return 127;
  }

  std::mt19937 random_;
  bool cp437_;
};

// Types the keys of one entry and reads it on the real console. Should the
// backend lose the Enter, a watchdog types more so the run ends in a failure
// instead of hanging.
std::string ReadEntry(PtySession& pty, Console& console, const std::vector<TypedKey>& keys, bool& timedOut) {
  std::string typed;
  for (const TypedKey& key : keys) typed += key.bytes;
  pty.Type(typed + "\r");
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  timedOut = false;
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    if (!done.wait_for(lock, 5s, [&] { return finished; })) {
      timedOut = true;
      pty.Type("\r\r\r");
    }
  });
  std::string line = console.ReadLineEcho();
  {
    std::lock_guard lock(mutex);
    finished = true;
  }
  done.notify_all();
  watchdog.join();
  return line;
}

bool SameScreen(const ScreenModel& a, const ScreenModel& b) {
  return std::equal(a.Cells().begin(), a.Cells().end(), b.Cells().begin()) && a.CursorRow() == b.CursorRow() &&
         a.CursorColumn() == b.CursorColumn() && a.CursorVisible() == b.CursorVisible();
}

class DifferentialRun {
 public:
  DifferentialRun(unsigned seed, EncoderFormCase form)
      : seed_(seed), form_(form), random_(seed, form.characters) {}

  void Run() {
    const bool cp437 = form_.characters == CharacterSetKind::Cp437;
    auto pty = PtySession::OpenDetached(console::kRows, console::kColumns, {form_.colours, cp437});
    // The shell left the cursor somewhere in the middle.
    pty->FeedEmulator("\x1b[" + std::to_string(random_.Uniform(1, 25)) + ";" + std::to_string(random_.Uniform(1, 80)) + "H");
    const int slave = ::open(pty->SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave, 0);
    std::string error;
    console::TerminalProfile profile;
    profile.colours = form_.colours;
    if (cp437) profile.characters = {CharacterSetKind::Cp437, "IBM437"};
    auto opened = console::AttachTerminal(slave, error, profile);
    ASSERT_TRUE(opened.has_value()) << error;

    const ConsoleSettings readerLike{.windowTop = 1, .windowBottom = 24, .cursorVisible = false};
    const ConsoleSettings settings = random_.Chance(50) ? readerLike : ConsoleSettings{};
    Console real(*opened->terminal, settings, opened->start);
    harness::ComparisonOptions comparison;
    if (cp437) {
      // Control codes cannot go out as bytes: they show their stand-ins.
      comparison.glyphOf = [](std::uint8_t code) {
        return code < 32 || code == 127 ? static_cast<char32_t>(console::AsciiStandIn(code)) : console::Cp437ToUnicode(code);
      };
    }
    console::testing::ScriptedTerminal scripted;
    Console twin(scripted, settings, opened->start);
    int faults = 0;
    real.SetFailureHook([&](console::Fault, console::SourceLocation) { ++faults; });

    int flushes = 0;
    for (int index = 0; index < kOperations; ++index) {
      const std::string what = Step(*pty, real, twin, scripted);
      if (::testing::Test::HasFatalFailure()) return;
      ASSERT_EQ(faults, 0) << Where(index, what) << ": the generator made an out-of-range call";
      ASSERT_TRUE(SameScreen(twin.Model(), real.Model()))
          << Where(index, what) << ": the two consoles disagree\n"
          << console::testing::FirstDifference(console::testing::DumpScreen(twin.Model()),
                                               console::testing::DumpScreen(real.Model()));
      if (!random_.Chance(65) && what != "ReadLineEcho") continue;  // let some operations pile up

      PresentReal(real);
      twin.Present();
      ++flushes;
      const std::string marker = "\x1b]2;flush " + std::to_string(flushes) + "\x07";
      const std::size_t from = pty->OutputSize();
      ASSERT_EQ(::write(slave, marker.data(), marker.size()), static_cast<ssize_t>(marker.size()));
      ASSERT_TRUE(pty->WaitForOutput(marker, from, 5s)) << Where(index, what) << ": flush never arrived";
      const std::string difference = harness::ScreenDifference(pty->Screen(), real.Model(), comparison);
      ASSERT_TRUE(difference.empty()) << Where(index, what) << ": " << difference;
      ASSERT_EQ(pty->BellCount(), expectedBells_) << Where(index, what);
    }
    real.Close();
    ::close(slave);
    EXPECT_GT(flushes, kOperations / 2);  // the comparisons really ran
    ::testing::Test::RecordProperty("flushes_seed_" + std::to_string(seed_), flushes);
    ::testing::Test::RecordProperty("bytes_seed_" + std::to_string(seed_), static_cast<int>(pty->OutputSize()));
  }

 private:
  // The backend rings the bell once per flush that has beeps pending.
  void PresentReal(Console& real) {
    if (real.Model().PendingBeeps() > 0) ++expectedBells_;
    real.Present();
  }

  std::string Where(int index, const std::string& what) const {
    std::ostringstream out;
    out << "seed " << seed_ << ", operation " << index << " (" << what << ")";
    return out.str();
  }

  // One random operation on both consoles; returns its name.
  std::string Step(PtySession& pty, Console& real, Console& twin, console::testing::ScriptedTerminal& scripted) {
    const ScreenModel& model = real.Model();
    const int roll = random_.Uniform(1, 100);
    auto both = [&](auto&& operation) {
      operation(real);
      operation(twin);
    };
    if (roll <= 34) {
      const std::string text = random_.Text();
      both([&](Console& c) { c.WriteText(text); });
      return "WriteText";
    }
    if (roll <= 50) {
      const std::string text = random_.Text();
      both([&](Console& c) { c.WriteTextLine(text); });
      return "WriteTextLine";
    }
    if (roll <= 63) {
      const bool outside = model.WindowBottom() < console::kRows && random_.Chance(15);
      std::optional<int> row = outside ? console::kRows : random_.Uniform(model.WindowTop(), model.WindowBottom());
      std::optional<int> column = random_.Uniform(1, console::kColumns);
      if (random_.Chance(15)) row.reset();
      else if (random_.Chance(15)) column.reset();
      both([&](Console& c) { c.MoveCursor(row, column); });
      return "MoveCursor";
    }
    if (roll <= 76) {
      std::optional<int> foreground = random_.Uniform(0, 31);
      std::optional<int> background = random_.Uniform(0, 15);
      if (random_.Chance(15)) foreground.reset();
      else if (random_.Chance(15)) background.reset();
      both([&](Console& c) { c.SetColours(foreground, background); });
      return "SetColours";
    }
    if (roll <= 81) {
      int top = random_.Uniform(1, console::kRows);
      int bottom = random_.Uniform(top, console::kRows);
      if (random_.Chance(50)) std::tie(top, bottom) = random_.Chance(50) ? std::pair{1, 24} : std::pair{1, 25};
      both([&](Console& c) { c.SetScrollWindow(top, bottom); });
      return "SetScrollWindow";
    }
    if (roll <= 84) {
      both([&](Console& c) { c.ClearWindow(); });
      return "ClearWindow";
    }
    if (roll <= 88) {
      const bool visible = random_.Chance(50);
      both([&](Console& c) { c.ShowCursor(visible); });
      return "ShowCursor";
    }
    if (roll <= 90) {
      const auto image = random_.Image();
      both([&](Console& c) { c.LoadScreenImage(image); });
      return "LoadScreenImage";
    }
    if (roll <= 94) {
      const std::string text = random_.PlainText();
      both([&](Console& c) { c.WritePlain(text); });
      return "WritePlain";
    }
    const auto keys = random_.Keys();
    for (const auto& key : keys) scripted.Type(key.keyString);
    scripted.Type("\r");
    PresentReal(real);  // what the entry starts from is on view before typing
    bool timedOut = false;
    const std::string line = ReadEntry(pty, real, keys, timedOut);
    EXPECT_FALSE(timedOut) << "seed " << seed_ << ": the entry never saw its Enter";
    EXPECT_EQ(line, twin.ReadLineEcho()) << "seed " << seed_ << ": the entries read different lines";
    return "ReadLineEcho";
  }

  unsigned seed_;
  EncoderFormCase form_;
  RandomOperations random_;
  int expectedBells_ = 0;
};

// Every form once; the sixteen colours in UTF-8, the form most terminals
// get, with a second seed outside the sanitizers (where every flush costs
// many times more).
class Differential : public ::testing::TestWithParam<EncoderFormCase> {};

TEST_P(Differential, EmulatorShowsTheModelAfterEveryFlush) {
  std::vector<unsigned> seeds = {20240611u};
#if !defined(__SANITIZE_ADDRESS__)
  if (GetParam().colours == ColourFormKind::Ansi16 && GetParam().characters == CharacterSetKind::Utf8) seeds.push_back(7u);
#endif
  for (const unsigned seed : seeds) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    DifferentialRun(seed, GetParam()).Run();
    if (HasFailure()) return;
  }
}

std::vector<EncoderFormCase> EveryEncoderForm() {
  std::vector<EncoderFormCase> forms;
  for (const ColourFormKind colours : console::kColourForms) {
    for (const CharacterSetKind characters : {CharacterSetKind::Utf8, CharacterSetKind::Cp437}) {
      forms.push_back({colours, characters});
    }
  }
  return forms;
}

INSTANTIATE_TEST_SUITE_P(EveryEncoderForm, Differential, ::testing::ValuesIn(EveryEncoderForm()),
                         [](const ::testing::TestParamInfo<EncoderFormCase>& form) { return NameOf(form.param); });

}  // namespace
