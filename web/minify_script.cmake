# cmake -DTERSER=terser -DSCRIPT=program.js -DPAGE_SCRIPTS=a.js|b.js
#   [-DMODULE=program.wasm -DOUTPUT=site/program.js | -DLIBRARY=ON] -P minify_script.cmake:
# SCRIPT, the program's JavaScript as emscripten wrote it (the page's scripts
# and the runtime), compressed and its names shortened by terser into
# OUTPUT, with the program's WebAssembly module (MODULE) written into it.
# Names the page scripts declare at their top level (KelvoScreenCanvas,
# kelvoPage, ...) and `Module` keep theirs: the page, its tests and a
# visitor's console reach them by name. With LIBRARY=ON, SCRIPT is a script
# of the page's alone (the rest of the page's script, whose declarations the
# other script uses), minified in place: it keeps every top-level name, only
# names inside its functions are shortened, and nothing it declares is
# dropped as unused.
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
if(LIBRARY)
  set(toplevel)
  set(OUTPUT ${SCRIPT})
  set(input ${SCRIPT})
else()
  set(toplevel --toplevel)
  # The module, as hex digits in the script's first statement, which starts
  # compiling it (on another thread) before anything else of the script
  # runs: the page fetches no module of its own, and the compiling goes on
  # while the script sets the page up (page.js takes the compiled module).
  # An engine without Uint8Array.fromHex reads the digits with a loop.
  file(READ ${MODULE} module HEX)
  file(READ ${SCRIPT} text)
  set(bytes_of "(hex) => {
  if (typeof Uint8Array.fromHex === 'function') return Uint8Array.fromHex(hex);
  const bytes = new Uint8Array(hex.length / 2);
  for (let at = 0; at < bytes.length; ++at) bytes[at] = parseInt(hex.substr(at * 2, 2), 16);
  return bytes;
}")
  # Beside SCRIPT, so that a build broken off leaves nothing in the site.
  set(input ${SCRIPT}.whole)
  file(WRITE ${input} "const kelvoModule = WebAssembly.compile((${bytes_of})('${module}'));\n${text}")
endif()
execute_process(COMMAND ${TERSER} ${input} --compress --mangle reserved=[${kept},kelvoModule] ${toplevel} -o ${OUTPUT}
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
  file(REMOVE ${input})
  file(READ ${OUTPUT} text)
  file(WRITE ${OUTPUT} "//# allFunctionsCalledOnLoad\n${text}")
endif()
