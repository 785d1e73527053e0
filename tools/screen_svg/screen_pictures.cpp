// Writes the pictures of the two programs' screens that README.md and docs/
// show, drawn by the programs' own routines on an in-process console:
//   screen_pictures <output folder>
// To picture another screen, add a row to kPictures.
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include <filesystem>

#include "appform/form_screen_image.h"
#include "console/console.h"
#include "console/testing/scripted_terminal.h"
#include "reader/connect_screen.h"
#include "reader/issue_banner.h"
#include "reader/reader_main_loop.h"
#include "screen_svg.h"

namespace {

using console::testing::ScriptedTerminal;

// Runs the whole reader in the sample issue's folder until the keys run out,
// and returns what was on view while it waited for the next one.
console::ScreenModel ReaderAfter(ScriptedTerminal& terminal, console::Console& console) {
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(SAMPLE_ISSUE_DIR);
  try {
    reader::RunReader(console);
  } catch (const console::testing::ScriptExhausted&) {
  }
  std::filesystem::current_path(previous);
  return terminal.Shown();
}

struct Picture {
  const char* fileName;
  // Draws on a fresh reader console; returns what the terminal shows.
  std::function<console::ScreenModel(ScriptedTerminal&, console::Console&)> draw;
};

const Picture kPictures[] = {
    {"connect-screen.svg",
     [](ScriptedTerminal& terminal, console::Console& console) {
       terminal.Type(" ");
       reader::ShowConnectScreen(console);
       return terminal.Shown();
     }},
    {"issue-banner.svg",
     [](ScriptedTerminal& terminal, console::Console& console) {
       reader::DrawIssueBanner(console, "002");
       console.Present();
       return terminal.Shown();
     }},
    {"menu.svg",
     [](ScriptedTerminal& terminal, console::Console& console) {
       terminal.Type(" ");
       terminal.TypeExtended(80);  // Down: the second article highlighted
       return ReaderAfter(terminal, console);
     }},
    {"viewer.svg",
     [](ScriptedTerminal& terminal, console::Console& console) {
       terminal.Type(" ");
       terminal.TypeExtended(80);
       terminal.Type("\r");
       return ReaderAfter(terminal, console);
     }},
    {"application-form.svg",
     [](ScriptedTerminal& terminal, console::Console& console) {
       console.LoadScreenImage(appform::FormScreenCells());
       console.Present();
       return terminal.Shown();
     }},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  for (const Picture& picture : kPictures) {
    ScriptedTerminal terminal;
    console::Console console(terminal, reader::kConsoleSettings);
    const std::string svg = screen_svg::RenderScreenSvg(picture.draw(terminal, console));
    const std::string path = std::string(argv[1]) + "/" + picture.fileName;
    std::ofstream out(path, std::ios::binary);
    out << svg;
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("wrote %s\n", path.c_str());
  }
  return 0;
}
