# cmake -DSITE=dir -P compress_site.cmake: NAME.gz beside each file of the
# site that gzip makes smaller, for a host that sends it as it is (nginx's
# gzip_static) instead of compressing per request. Every one is written
# afresh, so none is older than its file; one whose file is gone, or which
# is no smaller, is removed.
file(GLOB names RELATIVE ${SITE} ${SITE}/*)
foreach(name ${names})
  set(file ${SITE}/${name})
  if(name MATCHES "\\.gz$")
    string(REGEX REPLACE "\\.gz$" "" original "${file}")
    if(NOT EXISTS ${original})
      file(REMOVE ${file})
    endif()
  elseif(NOT IS_DIRECTORY ${file})
    file(ARCHIVE_CREATE OUTPUT ${file}.gz.part PATHS ${file} FORMAT raw COMPRESSION GZip COMPRESSION_LEVEL 9)
    file(SIZE ${file} size)
    file(SIZE ${file}.gz.part compressed)
    if(compressed LESS size)
      file(RENAME ${file}.gz.part ${file}.gz)
    else()
      file(REMOVE ${file}.gz.part ${file}.gz)
    endif()
  endif()
endforeach()
