// The files a page fetches for its program (the reader's articles) come
// after the first screen, so the program may open one still on its way: the
// open then waits for it, as on a slow disk, and opens what arrived; one the
// host did not have is missing then, as before. The program is linked with
// --wrap=open, so each of its opens comes here first; the wait is a sleep on
// the page's promise (Asyncify), like the wait for input.
#include <emscripten.h>
#include <fcntl.h>
#include <sys/types.h>

#include <cstdarg>

EM_JS(int, kelvo_page_file_arriving, (const char* name), { return Module.kelvoPage.fileArriving(UTF8ToString(name)) ? 1 : 0; });
EM_ASYNC_JS(void, kelvo_page_wait_file, (const char* name), { await Module.kelvoPage.fileArrival(UTF8ToString(name)); });

extern "C" int __real_open(const char* path, int flags, ...);

extern "C" int __wrap_open(const char* path, int flags, ...) {
  if (kelvo_page_file_arriving(path) != 0) kelvo_page_wait_file(path);
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0) {
    va_list arguments;
    va_start(arguments, flags);
    mode = va_arg(arguments, mode_t);
    va_end(arguments);
  }
  return __real_open(path, flags, mode);
}
