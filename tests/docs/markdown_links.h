#pragma once
// The links a Markdown page makes, as GitHub would render them: inline links
// and images `[text](target "title")`, reference definitions `[label]: target`
// and the href and src attributes of inline HTML. Nothing in a code span or a
// fenced code block is a link. Indented code blocks are not recognised: a page
// that shows link syntax as code puts it in a fence.
//
// What is relative: neither a URL with a scheme (https:, mailto:) nor a bare
// anchor (#section). A relative target names a file beside the page (or, with
// a leading slash, at the top of the repository) once its #fragment and
// ?query are cut off and its %-escapes decoded.
#include <string>
#include <string_view>
#include <vector>

namespace docs {

struct MarkdownLink {
  int line;            // 1-based line of the page where the target starts
  std::string target;  // as written, without the <> that may enclose it
};

std::vector<MarkdownLink> LinksIn(std::string_view page);

bool IsRelative(std::string_view target);

// The path a relative target names: fragment and query cut off, %-escapes
// decoded.
std::string LinkedPath(std::string_view target);

}  // namespace docs
