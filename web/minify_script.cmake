# cmake -DTERSER=terser -DSCRIPT=program.js -DPAGE_SCRIPTS=a.js|b.js -P minify_script.cmake:
# SCRIPT, the program's JavaScript as emscripten wrote it (the page's scripts
# and the runtime), compressed and its names shortened in place by terser.
# Names the page scripts declare at their top level (KelvoScreenCanvas,
# kelvoPage, ...) and `Module` keep theirs: the page, its tests and a
# visitor's console reach them by name.
string(REPLACE "|" ";" PAGE_SCRIPTS "${PAGE_SCRIPTS}")
set(kept Module)
foreach(script ${PAGE_SCRIPTS})
  file(READ ${script} text)
  string(REGEX MATCHALL "(^|\n)(const|let|var|function|class) [A-Za-z_$][A-Za-z0-9_$]*" declarations "${text}")
  foreach(declaration ${declarations})
    string(REGEX REPLACE ".* " "" name "${declaration}")
    list(APPEND kept ${name})
  endforeach()
endforeach()
list(JOIN kept "," kept)
# A script of the page's alone (LIBRARY=ON: the rest of the page's script,
# whose declarations the other script uses) keeps every top-level name: only
# names inside its functions are shortened, and nothing it declares is
# dropped as unused.
if(LIBRARY)
  set(toplevel)
else()
  set(toplevel --toplevel)
endif()
execute_process(COMMAND ${TERSER} ${SCRIPT} --compress --mangle reserved=[${kept}] ${toplevel} -o ${SCRIPT}
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "terser could not minify ${SCRIPT}")
endif()
# A program's script runs whole before its first screen: Chromium, told so
# by this first line, compiles every function of it on the thread that
# reads the script in, rather than each on the page's one thread when it is
# first called. (The rest of the page's script comes later and is left to
# compile as it is used.)
if(NOT LIBRARY)
  file(READ ${SCRIPT} text)
  file(WRITE ${SCRIPT} "//# allFunctionsCalledOnLoad\n${text}")
endif()
