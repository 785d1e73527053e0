# cmake -DSITE=dir [-DFILES=a|b|c] -DTEMPLATE=service-worker.js.in
#   -DOUTPUT=file -P service_worker.cmake: the service worker for the site's
# files, its cache named after a digest of their contents and of the
# worker's own text. Without FILES: every file in SITE but the worker, so
# that a publisher who changes files in a built site can make its worker
# again (`make web-worker`).
if(DEFINED FILES)
  string(REPLACE "|" ";" FILES "${FILES}")
else()
  file(GLOB FILES RELATIVE ${SITE} ${SITE}/*)
  get_filename_component(worker ${OUTPUT} NAME)
  list(REMOVE_ITEM FILES ${worker})
  list(SORT FILES)
endif()
file(READ ${TEMPLATE} worker)
set(digests "${worker}")
set(names "")
foreach(name ${FILES})
  file(SHA256 ${SITE}/${name} digest)
  string(APPEND digests "${name} ${digest}\n")
  if(names)
    string(APPEND names ", ")
  endif()
  string(APPEND names "'${name}'")
endforeach()
string(SHA256 build "${digests}")
string(SUBSTRING ${build} 0 16 build)
set(KELVO_CACHE_NAME "kelvo-${build}")
set(KELVO_SITE_FILES "${names}")
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
