// Prints how many bytes the screen writer sends to the terminal for typical
// changes of the screen: a full repaint from a terminal whose contents are
// unknown, a one-cell change, a one-row change, what the article viewer does
// on its keys (one line down or up, a page, a redraw of an unchanged page),
// and a line of text scrolled in at the window's bottom. Every case but the
// full repaints starts from a terminal that already shows the screen before.
#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "console/model/screen_model.h"
#include "console/output/screen_writer.h"

namespace {

using console::ScreenModel;
using console::ScreenWriter;

// Lines of prose-like text, 20-79 characters, the same on every run.
std::vector<std::string> Article(int lines) {
  static const char* const kWords[] = {"the",   "magazine", "reader", "of",   "modem", "scene",  "and",
                                       "a",     "board",    "upload", "late", "night", "screen", "text",
                                       "issue", "group",    "calls",  "fast", "line",  "keys"};
  std::vector<std::string> text;
  unsigned seed = 12345;
  for (int i = 0; i < lines; ++i) {
    seed = seed * 1103515245u + 12345u;
    const std::size_t length = 20 + (seed >> 16) % 60;
    std::string line;
    while (line.size() < length) {
      seed = seed * 1103515245u + 12345u;
      if (!line.empty()) line += ' ';
      line += kWords[(seed >> 16) % 20];
    }
    line.resize(length);
    text.push_back(line);
  }
  return text;
}

// The viewer's page: rows 1-21 of text from `first`, a status row below.
void DrawPage(ScreenModel& model, const std::vector<std::string>& article, int first) {
  model.SetColours(7, 0);
  for (int row = 1; row <= 21; ++row) {
    model.MoveCursor(row, 1);
    std::string line = article[static_cast<std::size_t>(first + row - 1)];
    line.resize(80, ' ');
    model.WriteText(line.substr(0, 79));
  }
  model.SetColours(15, 1);
  model.MoveCursor(23, 1);
  char status[80];
  std::snprintf(status, sizeof status, " Line %5d  Esc: menu ", first + 1);
  model.WriteText(status);
}

std::size_t Flush(ScreenWriter& writer, ScreenModel& model) {
  const std::size_t bytes = writer.Render(model).size();
  model.ClearPendingEffects();
  return bytes;
}

struct Case {
  const char* name;
  std::function<void(ScreenModel&)> before;  // what the terminal already shows
  std::function<void(ScreenModel&)> change;
};

}  // namespace

int main() {
  const std::vector<std::string> article = Article(200);
  auto colourful = [](ScreenModel& model) {
    for (int row = 1; row <= 24; ++row) {
      model.SetColours(1 + row % 15, row % 8 == 1 % 8 ? 0 : row % 8);
      model.MoveCursor(row, 1);
      model.WriteText(std::string(80, static_cast<char>('A' + row)));
    }
  };
  const std::vector<Case> cases = {
      {"full repaint (24 rows of colour, from an unknown terminal)", nullptr, colourful},
      {"full repaint (viewer page, from an unknown terminal)", nullptr,
       [&](ScreenModel& m) { DrawPage(m, article, 0); }},
      {"one-cell change", [&](ScreenModel& m) { DrawPage(m, article, 0); },
       [](ScreenModel& m) { m.MoveCursor(10, 40); m.WriteText("#"); }},
      {"one-row change", [&](ScreenModel& m) { DrawPage(m, article, 0); },
       [](ScreenModel& m) { m.MoveCursor(12, 1); m.WriteText(std::string(80, 'x')); }},
      {"viewer: unchanged page redrawn", [&](ScreenModel& m) { DrawPage(m, article, 0); },
       [&](ScreenModel& m) { DrawPage(m, article, 0); }},
      {"viewer: one line down", [&](ScreenModel& m) { DrawPage(m, article, 10); },
       [&](ScreenModel& m) { DrawPage(m, article, 11); }},
      {"viewer: one line up", [&](ScreenModel& m) { DrawPage(m, article, 10); },
       [&](ScreenModel& m) { DrawPage(m, article, 9); }},
      {"viewer: page down", [&](ScreenModel& m) { DrawPage(m, article, 10); },
       [&](ScreenModel& m) { DrawPage(m, article, 31); }},
      {"text scrolling: one line written at the window's bottom",
       [&](ScreenModel& m) { m.SetScrollWindow(1, 24); for (int i = 0; i < 30; ++i) m.WriteTextLine(article[static_cast<std::size_t>(i)]); },
       [&](ScreenModel& m) { m.WriteTextLine(article[40]); }},
  };

  std::printf("%-62s %8s\n", "case", "bytes");
  for (const Case& c : cases) {
    ScreenModel model;
    model.ShowCursor(false);
    ScreenWriter writer(ScreenWriter::Start::Unknown, 0, 0);
    if (c.before) {
      c.before(model);
      Flush(writer, model);
    }
    c.change(model);
    std::printf("%-62s %8zu\n", c.name, Flush(writer, model));
  }
  return 0;
}
