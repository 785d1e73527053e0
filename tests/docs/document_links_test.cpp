// The front page and the pages under docs/ link to one another, to their
// pictures and to files of the tree: every such link must name a file that
// exists, so a page moved or renamed cannot leave a dead link behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/docs/markdown_links.h"

namespace {

namespace fs = std::filesystem;
using docs::IsRelative;
using docs::LinkedPath;
using docs::LinksIn;

// Drops the line numbers, so the table below can compare plain lists of targets in the order
// LinksIn gives them.
std::vector<std::string> Targets(std::string_view page) {
  std::vector<std::string> targets;
  for (const docs::MarkdownLink& link : LinksIn(page)) targets.push_back(link.target);
  return targets;
}

TEST(MarkdownLinks, AreFoundWhereGitHubWouldRenderThem) {
  struct Case {
    const char* what;
    const char* page;
    std::vector<std::string> targets;
  };
  // The expected lists are ordered as well: an image inside a link yields the image's target
  // first, since it closes first. Cases with an empty list check that nothing is reported.
  const Case cases[] = {
      {"a link", "see [the guide](docs/guide.md) first", {"docs/guide.md"}},
      {"an image", "![menu](menu.svg)", {"menu.svg"}},
      {"an image inside a link", "[![shot](a.png)](b.md)", {"a.png", "b.md"}},
      {"a title after the target", "[a](b.md \"the title\")", {"b.md"}},
      {"a target in angle brackets", "[a](<my file.md>)", {"my file.md"}},
      {"parentheses in the target", "[a](x_(1).md)", {"x_(1).md"}},
      {"code in the link text", "[`LICENSE`](LICENSE)", {"LICENSE"}},
      {"a reference definition", "text [a][r]\n\n[r]: ref.md \"title\"", {"ref.md"}},
      {"HTML attributes", "<img src=\"pic.png\"> <a href='page.md'>x</a>", {"pic.png", "page.md"}},
      {"two on one line", "[a](one.md) and [b](two.md)", {"one.md", "two.md"}},
      {"nothing in a code span", "type `[a](b.md)` to link", {}},
      {"nothing in a longer code span", "``a ` [a](b.md)`` and [c](d.md)", {"d.md"}},
      {"nothing in a fenced block", "```md\n[a](b.md)\n```\n[c](d.md)", {"d.md"}},
      {"a tilde fence, closed only by its own kind", "~~~\n```\n[a](b.md)\n~~~\n[c](d.md)", {"d.md"}},
      {"brackets that are no link", "[not a link] and (not either)", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Targets(c.page), c.targets) << c.what;
}

TEST(MarkdownLinks, NumberTheLineWhereTheTargetIs) {
  const std::vector<docs::MarkdownLink> links = LinksIn("# Title\r\n\r\n```\n[a](b)\n```\n[c](d.md)\n");
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].line, 6);
}

TEST(MarkdownLinks, OnlyThoseWithoutSchemeOrLoneAnchorAreRelative) {
  struct Case {
    const char* target;
    bool relative;
    const char* path;
  };
  const Case cases[] = {
      {"docs/web.md", true, "docs/web.md"},
      {"web.md#font", true, "web.md"},
      {"page.md?plain=1#top", true, "page.md"},
      {"my%20file.md", true, "my file.md"},
      {"../LICENSE", true, "../LICENSE"},
      {"/docs/web.md", true, "/docs/web.md"},
      {"c++.md", true, "c++.md"},
      {"#section", false, ""},
      {"https://int10h.org/oldschool-pc-fonts/", false, ""},
      {"mailto:someone@example.org", false, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsRelative(c.target), c.relative) << c.target;
    // LinkedPath is only asked about relative targets; the empty path in the other rows is a
    // filler that is not compared.
    if (c.relative) {
      EXPECT_EQ(LinkedPath(c.target), c.path) << c.target;
    }
  }
}

// A file that cannot be opened gives an empty string, which the caller reports as missing or
// empty.
std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Looks at docs/ itself and not at directories below it. README.md is listed without checking that
// it exists.
std::vector<fs::path> Pages(const fs::path& tree) {
  std::vector<fs::path> pages = {tree / "README.md"};
  for (const fs::directory_entry& entry : fs::directory_iterator(tree / "docs")) {
    if (entry.is_regular_file() && entry.path().extension() == ".md") pages.push_back(entry.path());
  }
  // Directory iteration has no fixed order, so the pages are sorted for repeatable reports; the
  // first entry is left out to keep README.md in front.
  std::sort(pages.begin() + 1, pages.end());
  return pages;
}

TEST(DocumentLinks, EveryRelativeLinkNamesAFileThatExists) {
  const fs::path tree = SOURCE_DIR;
  const std::vector<fs::path> pages = Pages(tree);
  // README.md is always in the list, so more than one entry means that docs/ gave at least one
  // page.
  ASSERT_GT(pages.size(), 1u) << "no pages under " << (tree / "docs");
  for (const fs::path& page : pages) {
    const std::string text = ReadWhole(page);
    ASSERT_FALSE(text.empty()) << page << " is missing or empty";
    int relative = 0;
    for (const docs::MarkdownLink& link : LinksIn(text)) {
      if (!IsRelative(link.target)) continue;
      ++relative;
      const std::string path = LinkedPath(link.target);
      if (path.empty()) continue;  // "?query" alone: the page itself
      // A leading slash means the root of the tree: "/docs/web.md" becomes docs/web.md under it.
      // The slash must go, because joining a path with an absolute one would discard the left
      // side. Other targets start from the directory of the page that holds the link.
      const fs::path named = path[0] == '/' ? tree / path.substr(1) : page.parent_path() / path;
      // A directory counts as existing too, so links to folders pass. EXPECT lets the loop go on
      // and report every dead link in one run.
      EXPECT_TRUE(fs::exists(named)) << fs::relative(page, tree).string() << ":" << link.line << ": "
                                     << link.target << " names no file";
    }
    // The front page is a page of pointers: finding none means the links
    // went unread, not that there are none.
    if (page.filename() == "README.md") {
      EXPECT_GT(relative, 0) << "no relative links found in README.md";
    }
  }
}

}  // namespace
