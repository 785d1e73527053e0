// console_demo: the console on the real terminal, for end-to-end tests and
// for trying a terminal out by hand.
//
//   console_demo [--reader | --appform]
//   console_demo --colour-forms
//
// --appform (the default): window rows 1-25, cursor shown, break check on.
// --reader: window rows 1-24, cursor hidden, break check off.
// --colour-forms: writes the sixteen colours in every colour form, two lines
// a form, one form below the other, and ends (the terminal's modes are not
// touched).
// The colour form and the character set are chosen as the programs choose
// them (KELVO_COLOURS, KELVO_CHARSET, TERM, COLORTERM, the locale).
//
// At start it paints a test pattern with one LoadScreenImage: a title on
// row 1, the sixteen foreground colours on row 2 (" f00" to " f15"), the
// eight backgrounds on row 3 (" b0" to " b7", white text), a blinking "blink"
// on row 4 (yellow on red), and all 256 code-page-437 glyphs on rows 5-8
// (64 a row, codes 0-63, 64-127, ...) in colour 7 on 0, and the colour form
// in use on row 10 ("colours: vga256"). Then it waits for keys; each key's
// bytes are shown in hex on row 20 ("key: 00 48"), and
//   q  ends with exit code 0;
//   f  switches to the next colour form (vga24, vga256, ansi16, ansi8, mono,
//      then vga24 again) and paints the whole screen in it;
//   r  reads a line with echo on row 22 after "line: " and shows it on row 23
//      as "got: [text]";
//   b  beeps;
//   s  writes "scrolled" as a line on the window's bottom row (the window
//      scrolls up one row);
//   c  clears the window.
// A break (Ctrl+\ or SIGINT) during the line entry with the break check on
// ends it with ^C and exit code 255. No terminal, one smaller than 80 x 25
// or one that cannot place the cursor: one line on standard error and exit
// code 1; a display setting it does not know: exit code 2.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>

#include "console/console.h"
#include "console/output/terminal_encoder.h"
#include "console/program_end.h"
#include "console/tty/tty_terminal.h"

namespace {

using console::ScreenCell;

void Put(std::array<ScreenCell, console::kCellCount>& image, int row, int column, std::string_view text,
         std::uint8_t attribute) {
  for (char c : text) {
    if (column > console::kColumns) return;
    image[static_cast<std::size_t>(console::CellIndex(row, column++))] = {static_cast<std::uint8_t>(c), attribute};
  }
}

std::array<ScreenCell, console::kCellCount> TestPattern() {
  std::array<ScreenCell, console::kCellCount> image{};
  image.fill(ScreenCell{32, 7});
  Put(image, 1, 1, "Console demo: keys in hex on row 20; r read a line, b beep, s scroll, c clear, q quit",
      console::AttributeFor(15, 1));
  for (int foreground = 0; foreground < 16; ++foreground) {
    char label[8];
    std::snprintf(label, sizeof label, " f%02d", foreground);
    Put(image, 2, 1 + foreground * 4, label, console::AttributeFor(foreground, 0));
  }
  for (int background = 0; background < 8; ++background) {
    char label[8];
    std::snprintf(label, sizeof label, " b%d ", background);
    Put(image, 3, 1 + background * 4, label, console::AttributeFor(15, background));
  }
  Put(image, 4, 1, "blink", console::AttributeFor(16 + 14, 4));
  for (int code = 0; code < 256; ++code) {
    image[static_cast<std::size_t>(console::CellIndex(5 + code / 64, 1 + code % 64))] = {
        static_cast<std::uint8_t>(code), 7};
  }
  return image;
}

std::string Hex(std::string_view key) {
  std::string text = "key:";
  for (char c : key) {
    char byte[4];
    std::snprintf(byte, sizeof byte, " %02x", static_cast<unsigned char>(c));
    text += byte;
  }
  return text;
}

void ShowColourForm(console::Console& screen, console::ColourFormKind form) {
  screen.SetColours(7, 0);
  screen.MoveCursor(10, 1);
  screen.WriteText("colours: " + std::string(console::ColourFormName(form)) + "        ");
}

int Run(console::Console& screen, console::TtyTerminal& terminal, console::ColourFormKind form) {
  screen.LoadScreenImage(TestPattern());
  ShowColourForm(screen, form);
  screen.MoveCursor(20, 1);
  for (;;) {
    const std::string key = screen.WaitKeyString();
    screen.SetColours(7, 0);
    screen.MoveCursor(20, 1);
    screen.WriteText(std::string(console::kColumns, ' '));
    screen.MoveCursor(20, 1);
    screen.WriteText(Hex(key));
    if (key == "q") return 0;
    if (key == "f") {
      const auto next = (static_cast<std::size_t>(form) + 1) % std::size(console::kColourForms);
      form = console::kColourForms[next];
      terminal.ChangeColourForm(form);
      ShowColourForm(screen, form);
      screen.MoveCursor(20, 1);
    }
    if (key == "b") screen.WriteText("\a");
    if (key == "c") screen.ClearWindow();
    if (key == "s") {
      screen.MoveCursor(screen.Model().WindowBottom(), 1);
      screen.WriteTextLine("scrolled");
    }
    if (key == "r") {
      screen.MoveCursor(22, 1);
      screen.WriteText("line: ");
      const std::string line = screen.ReadLineEcho();
      screen.MoveCursor(23, 1);
      screen.WriteText("got: [" + line + "]");
    }
  }
}

// Two lines a form: " f00" to " f15" on black, then " b0" to " b7" in white.
std::string ColourFormChart() {
  std::string bytes;
  console::ByteSink out(bytes);
  for (const console::ColourFormKind kind : console::kColourForms) {
    console::TerminalEncoder encoder({&console::GlyphTable::Utf8(), &console::ColourForm::Of(kind)});
    auto put = [&](std::string_view text, std::uint8_t attribute) {
      for (const char c : text) encoder.PutCell({static_cast<std::uint8_t>(c), attribute}, out);
    };
    char name[16];
    std::snprintf(name, sizeof name, "%-8s", std::string(console::ColourFormName(kind)).c_str());
    put(name, 7);
    for (int foreground = 0; foreground < 16; ++foreground) {
      char label[8];
      std::snprintf(label, sizeof label, " f%02d", foreground);
      put(label, console::AttributeFor(foreground, 0));
    }
    encoder.SetAttribute(7, out);
    out.Put('\n');
    put("        ", 7);
    for (int background = 0; background < 8; ++background) {
      char label[8];
      std::snprintf(label, sizeof label, " b%d ", background);
      put(label, console::AttributeFor(15, background));
    }
    encoder.SetAttribute(7, out);
    out.Put('\n');
  }
  out.Put("\x1b[0m");
  return bytes;
}

}  // namespace

// The settings of the two programs: the reader's window leaves row 25 out,
// hides the cursor and ignores the break key; the form's is the whole screen.
constexpr console::ConsoleSettings kReaderSettings{
    .windowTop = 1, .windowBottom = 24, .cursorVisible = false, .breakCheck = false};
constexpr console::ConsoleSettings kFormSettings{
    .windowTop = 1, .windowBottom = 25, .cursorVisible = true, .breakCheck = true};

int main(int argc, char** argv) {
  console::ConsoleSettings settings = kFormSettings;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--reader") == 0) {
      settings = kReaderSettings;
    } else if (std::strcmp(argv[i], "--appform") == 0) {
      settings = kFormSettings;
    } else if (std::strcmp(argv[i], "--colour-forms") == 0 && argc == 2) {
      const std::string chart = ColourFormChart();
      return std::fwrite(chart.data(), 1, chart.size(), stdout) == chart.size() && std::fflush(stdout) == 0 ? 0 : 1;
    } else {
      std::fprintf(stderr, "usage: console_demo [--reader | --appform]\n       console_demo --colour-forms\n");
      return 2;
    }
  }
  const auto lookup = [](const char* name) { return std::getenv(name); };
  const auto display = console::ReadDisplaySettings(lookup);
  if (const auto* message = std::get_if<std::string>(&display)) {
    std::fprintf(stderr, "console_demo: %s\n", message->c_str());
    return 2;
  }
  std::string error;
  std::optional<console::OpenedTerminal> opened =
      console::OpenControllingTerminal(std::get<console::DisplaySettings>(display), error);
  if (!opened) {
    std::fprintf(stderr, "console_demo: %s\n", error.c_str());
    return 1;
  }
  try {
    console::Console screen(*opened->terminal, settings, opened->start);
    return Run(screen, *opened->terminal, opened->terminal->ColourFormInUse());
  } catch (const console::ProgramEnd& end) {
    return end.exitCode;
  }
}
