// Writes the README's pictures of the reader's screens, drawn by the
// reader's own routines on an in-process console:
//   screen_pictures <output folder>
// To picture another screen, add a row to kPictures.
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "console/console.h"
#include "console/testing/scripted_terminal.h"
#include "reader/connect_screen.h"
#include "reader/issue_banner.h"
#include "screen_svg.h"

namespace {

using console::testing::ScriptedTerminal;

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
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  for (const Picture& picture : kPictures) {
    ScriptedTerminal terminal;
    console::Console console(terminal, console::ConsoleSettings::Reader());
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
