# cmake -DSITE=dir [-DFILES=a|b|c] -DTEMPLATE=service-worker.js.in
#   -DOUTPUT=file -P service_worker.cmake: the service worker for the site's
# files, with each one's SHA-256, its cache named after a digest of their
# contents and of the worker's own text. Without FILES: every file in SITE but the worker and
# the compressed copies (NAME.gz, which the host sends in NAME's place), so
# that a publisher who changes files in a built site can make its worker
# again (`make web-worker`).
if(DEFINED FILES)
  string(REPLACE "|" ";" FILES "${FILES}")
else()
  file(GLOB FILES RELATIVE ${SITE} ${SITE}/*)
  get_filename_component(worker ${OUTPUT} NAME)
  list(REMOVE_ITEM FILES ${worker})
  list(FILTER FILES EXCLUDE REGEX "\\.gz$")
  list(SORT FILES)
endif()
file(READ ${TEMPLATE} worker)
# The outbox of applications, the same file the pages hold.
get_filename_component(page_folder ${TEMPLATE} DIRECTORY)
file(READ ${page_folder}/application_outbox.js KELVO_APPLICATION_OUTBOX)
set(digests "${worker}${KELVO_APPLICATION_OUTBOX}")
set(names "")
set(digest_table "")
# The files only one page uses: appform's page and program, and the reader's
# page, program and articles.
set(reader_page "")
set(appform_page "")
foreach(name ${FILES})
  file(SHA256 ${SITE}/${name} digest)
  string(APPEND digests "${name} ${digest}\n")
  if(names)
    string(APPEND names ", ")
    string(APPEND digest_table ", ")
  endif()
  string(APPEND names "'${name}'")
  string(APPEND digest_table "'${name}': '${digest}'")
  if(name MATCHES "^appform\\.")
    list(APPEND appform_page "'${name}'")
  elseif(name STREQUAL "index.html" OR name MATCHES "^kelvo002\\.")
    list(APPEND reader_page "'${name}'")
  endif()
endforeach()
string(REPLACE ";" ", " reader_page "${reader_page}")
string(REPLACE ";" ", " appform_page "${appform_page}")
set(KELVO_PAGE_FILES "'index.html': [${reader_page}], 'appform.html': [${appform_page}]")
string(SHA256 build "${digests}")
string(SUBSTRING ${build} 0 16 build)
set(KELVO_CACHE_NAME "kelvo-${build}")
set(KELVO_SITE_FILES "${names}")
set(KELVO_SITE_DIGESTS "${digest_table}")
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
# With -DTERSER=terser, minified in place: every visit fetches the worker,
# and its comments are half its bytes. Its top-level names stay, and its
# strings keep single quotes (the tests read kCacheName and kFiles back).
if(TERSER)
  execute_process(COMMAND ${TERSER} ${OUTPUT} --compress --mangle --format quote_style=1 -o ${OUTPUT}
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "terser could not minify ${OUTPUT}")
  endif()
endif()
