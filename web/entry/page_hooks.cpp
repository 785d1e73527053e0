/*
 * Passes calls from the C++ entries to functions the page supplies on Module.kelvoPage, which must
 * exist before the first call. Strings cross as UTF-8 pointers.
 */
#include "web/entry/page_hooks.h"

#include <emscripten.h>

#include <cstdlib>

// Returns a malloc'd copy that the caller must free, or null when the parameter is absent; an
// empty value still gets its one terminating byte.
EM_JS(char*, kelvo_page_query_parameter, (const char* name), {
  const value = Module.kelvoPage.queryParameter(UTF8ToString(name));
  if (value === null) return 0;
  const size = lengthBytesUTF8(value) + 1;
  const text = _malloc(size);
  stringToUTF8(value, text, size);
  return text;
});
EM_JS(void, kelvo_page_show_start_message, (const char* message),
      { Module.kelvoPage.showStartMessage(UTF8ToString(message)); });
EM_JS(void, kelvo_page_program_ended, (int exitCode, const char* writtenFile),
      { Module.kelvoPage.programEnded(exitCode, UTF8ToString(writtenFile)); });

namespace web {

std::optional<std::string> QueryParameter(const std::string& name) {
  char* value = kelvo_page_query_parameter(name.c_str());
  if (value == nullptr) return std::nullopt;
  // Copied first, so the page's buffer can be freed before returning.
  std::string copy(value);
  std::free(value);
  return copy;
}

void ShowStartMessage(const std::string& message) { kelvo_page_show_start_message(message.c_str()); }

void ProgramEnded(int exitCode, const std::string& writtenFile) {
  kelvo_page_program_ended(exitCode, writtenFile.c_str());
}

}  // namespace web
