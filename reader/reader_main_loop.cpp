#include "reader_main_loop.h"

#include <array>
#include <string>
#include <vector>

#include "connect_screen.h"
#include "issue_banner.h"
#include "run_menu.h"
#include "view_article.h"

namespace reader {
namespace {

constexpr std::string_view kIssueText = "002";

// Slot 0 is the (empty) title; the blanks line up the authors' names.
const std::array<std::string_view, 6> kMenuTexts = {
    "",
    "A Note From The Editor          - Tavrick",
    "Defeating CallBack Verification - Dr. Pexal [QENT]",
    "The Art Of Hacking              - Lumox [KYR]",
    "Disk Bombs                      - Lumox [KYR]",
    "Exit To DOS",
};

struct Article {
  float choice;
  const char* fileName;
};
constexpr std::array<Article, 4> kArticles = {{
    {1, "kelvo002.001"},
    {2, "kelvo002.002"},
    {3, "kelvo002.003"},
    {4, "kelvo002.004"},
}};
constexpr float kExitChoice = 5;

}  // namespace

void RunReader(console::Console& console) {
  ShowConnectScreen(console);

  // Carried across passes and never reset: the menu reopens on the last choice.
  float menuChoice = 1;
  std::vector<std::string> menuItems;

  for (;;) {
    DrawIssueBanner(console, kIssueText);
    console.ShowCursor(false);
    // Refilled on every pass: the menu widens its items in place.
    menuItems.assign(kMenuTexts.begin(), kMenuTexts.end());
    float menuRow = 15;
    float menuColumn = 25;
    float menuForeground = 7;
    float menuBackground = 0;
    console.SetColours(0, 3);
    RunMenu(console, menuItems, menuRow, menuColumn, menuForeground, menuBackground, menuChoice);

    // Exact equality: a choice that is none of these starts the next pass.
    if (menuChoice == kExitChoice) break;
    for (const Article& article : kArticles) {
      if (menuChoice == article.choice) {
        ViewArticle(console, article.fileName, menuItems[static_cast<std::size_t>(article.choice)]);
        break;
      }
    }
  }

  console.ClearWindow();
  console.WriteTextLine("Thank You For Supporting ZENDRATH!");
}

}  // namespace reader
