/*
 * Finds link targets in Markdown text line by line, using simple pattern searches and no full
 * parser. LinksIn splits the page, leaves out fenced blocks, blanks code spans and then tries a
 * reference definition before inline links and HTML attributes. The only state carried from one
 * line to the next is the open fence and the line number. Callers sort out the targets with
 * IsRelative and turn the relative ones into file paths with LinkedPath.
 */
#include "tests/docs/markdown_links.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <utility>

namespace docs {
namespace {

// True for a line that opens or closes a fenced block. `fence` is the state between calls: empty
// outside a block, the opening run inside one. It views the page's own text, which must outlive
// it. A line inside a block gives false, so the caller has to look at `fence` as well.
bool IsFence(std::string_view line, std::string_view& fence) {
  std::size_t indent = 0;
  while (indent < line.size() && indent < 3 && line[indent] == ' ') ++indent;
  // At most three spaces are removed; with a fourth the line starts with a space and is no fence.
  line.remove_prefix(indent);
  if (line.empty() || (line[0] != '`' && line[0] != '~')) return false;
  std::size_t run = 0;
  while (run < line.size() && line[run] == line[0]) ++run;
  if (run < 3) return false;
  if (fence.empty()) {
    fence = line.substr(0, run);
    return true;
  }
  // A fence closes on a run of the same character at least as long, and
  // nothing after it.
  if (line[0] != fence[0] || run < fence.size()) return false;
  for (char c : line.substr(run)) {
    if (c != ' ' && c != '\t') return false;
  }
  fence = {};
  return true;
}

// The line with the contents of its code spans blanked out, so that their
// brackets and parentheses are no links; lengths and positions stay.
std::string WithoutCodeSpans(std::string_view line) {
  std::string out(line);
  std::size_t at = 0;
  while ((at = out.find('`', at)) != std::string::npos) {
    std::size_t run = 0;
    while (at + run < out.size() && out[at + run] == '`') ++run;
    std::size_t close = at + run;
    for (;;) {
      close = out.find('`', close);
      if (close == std::string::npos) break;
      // Only a run of exactly the same length closes a span, so in "``a ` b``" the single backtick
      // is passed over and the last two close it.
      std::size_t closeRun = 0;
      while (close + closeRun < out.size() && out[close + closeRun] == '`') ++closeRun;
      if (closeRun == run) break;
      close += closeRun;
    }
    if (close == std::string::npos) {
      at += run;  // no closing run: the backticks are literal
      continue;
    }
    for (std::size_t i = at + run; i < close; ++i) out[i] = ' ';
    at = close + run;
  }
  return out;
}

// The destination that starts at `at` (just after "(" or "]:"), or nothing.
std::string DestinationAt(const std::string& line, std::size_t at) {
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  if (at >= line.size()) return {};
  if (line[at] == '<') {
    const std::size_t close = line.find('>', at + 1);
    return close == std::string::npos ? std::string() : line.substr(at + 1, close - at - 1);
  }
  int depth = 0;
  std::size_t end = at;
  for (; end < line.size(); ++end) {
    const char c = line[end];
    if (c == ' ' || c == '\t') break;
    if (c == '(') ++depth;
    // A closing parenthesis ends the target only when none is open within it. In "x_(1).md)" the
    // first one brings the depth from 1 back to 0, and the second ends the target at "x_(1).md".
    if (c == ')' && depth-- == 0) break;
  }
  return line.substr(at, end - at);
}

void AddInlineLinks(const std::string& line, int number, std::vector<MarkdownLink>& links) {
  // Looks for the place where text and target meet, not for the opening bracket, so both "](" in
  // "[![shot](a.png)](b.md)" are found.
  for (std::size_t at = line.find("]("); at != std::string::npos; at = line.find("](", at + 2)) {
    std::string target = DestinationAt(line, at + 2);
    if (!target.empty()) links.push_back({number, std::move(target)});
  }
}

bool AddReferenceDefinition(const std::string& line, int number, std::vector<MarkdownLink>& links) {
  std::size_t at = 0;
  while (at < line.size() && at < 3 && line[at] == ' ') ++at;
  if (at >= line.size() || line[at] != '[') return false;
  const std::size_t close = line.find("]:", at + 1);
  // The first "]" must be the one before the colon, so a line such as "[a] [b]: c" is not taken
  // for a definition.
  if (close == std::string::npos || line.find(']', at + 1) != close) return false;
  std::string target = DestinationAt(line, close + 2);
  if (target.empty()) return false;
  links.push_back({number, std::move(target)});
  return true;
}

void AddHtmlAttributes(const std::string& line, int number, std::vector<MarkdownLink>& links) {
  std::vector<std::pair<std::size_t, std::string>> found;  // in the order they stand
  for (std::string_view name : {"href=", "src="}) {
    for (std::size_t at = line.find(name); at != std::string::npos; at = line.find(name, at + 1)) {
      const std::size_t open = at + name.size();
      // A letter or digit right before the name means that it is the tail of a longer word.
      if (at > 0 && std::isalnum(static_cast<unsigned char>(line[at - 1]))) continue;
      if (open >= line.size() || (line[open] != '"' && line[open] != '\'')) continue;
      const std::size_t close = line.find(line[open], open + 1);
      if (close == std::string::npos) continue;
      found.emplace_back(at, line.substr(open + 1, close - open - 1));
    }
  }
  // The search runs once for each name, so href targets come before src ones whatever their place.
  // Sorting by position restores the order in the line.
  std::sort(found.begin(), found.end());
  for (auto& [at, target] : found) links.push_back({number, std::move(target)});
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::vector<MarkdownLink> LinksIn(std::string_view page) {
  std::vector<MarkdownLink> links;
  std::string_view fence;
  int number = 0;
  while (!page.empty()) {
    const std::size_t end = page.find('\n');
    std::string_view line = page.substr(0, end);
    page.remove_prefix(end == std::string_view::npos ? page.size() : end + 1);
    // Counted before lines are skipped, so the numbers match the file even after fenced blocks.
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // IsFence has to run first, as it updates `fence`. Its result also skips the closing line,
    // where `fence` is already empty again.
    if (IsFence(line, fence) || !fence.empty()) continue;
    const std::string text = WithoutCodeSpans(line);
    if (AddReferenceDefinition(text, number, links)) continue;
    AddInlineLinks(text, number, links);
    AddHtmlAttributes(text, number, links);
  }
  return links;
}

bool IsRelative(std::string_view target) {
  if (target.empty() || target[0] == '#') return false;
  // A scheme: a letter, then letters, digits, + - . up to a colon.
  if (std::isalpha(static_cast<unsigned char>(target[0]))) {
    for (char c : target.substr(1)) {
      if (c == ':') return false;
      // A character that no scheme may hold ends the search, so a colon after a slash does no
      // harm. "c++.md" has only permitted characters but no colon, and stays relative.
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') break;
    }
  }
  return true;
}

std::string LinkedPath(std::string_view target) {
  // Cut before decoding, so an encoded "%23" remains part of the file name and does not start an
  // anchor.
  target = target.substr(0, target.find_first_of("#?"));
  std::string path;
  for (std::size_t i = 0; i < target.size(); ++i) {
    // Both hex digits must be there, otherwise the percent sign is kept as it stands. "%20" gives
    // 2 * 16 + 0 = 32, a space.
    if (target[i] == '%' && i + 2 < target.size() && HexDigit(target[i + 1]) >= 0 && HexDigit(target[i + 2]) >= 0) {
      path.push_back(static_cast<char>(HexDigit(target[i + 1]) * 16 + HexDigit(target[i + 2])));
      i += 2;
    } else {
      path.push_back(target[i]);
    }
  }
  return path;
}

}  // namespace docs
