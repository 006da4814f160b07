# Writes the page's service worker, SITE/sw.js, from web/sw.js.in: the
# site's version and every file it keeps with that file's SHA-256.
#
#   cmake -DSITE=<site folder> -DTEMPLATE=<web/sw.js.in>
#         -DFILES=<name|name|...> -P cmake/siteWorker.cmake
#
# FILES names the files in SITE, separated by "|". The version is the first
# 16 hex digits of the SHA-256 of a listing of the template's SHA-256 and
# each file's name and SHA-256, the names in byte order: no time, folder or
# order of the build in it, so the same sources give the same sw.js
# anywhere, and a change to any file (or to the template) gives it other
# bytes, which is what makes a browser install the new version.
foreach(var SITE TEMPLATE FILES)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "siteWorker.cmake: ${var} is not set")
  endif()
endforeach()
string(REPLACE "|" ";" files "${FILES}")
list(SORT files COMPARE STRING CASE SENSITIVE)
list(REMOVE_DUPLICATES files)

file(SHA256 "${TEMPLATE}" hash)
set(listing "sw.js.in ${hash}\n")
set(DUVOX_SITE_FILES "")
foreach(name IN LISTS files)
  if(name MATCHES "['\\\\\n]" OR name STREQUAL "sw.js")
    message(FATAL_ERROR "siteWorker.cmake: cannot list \"${name}\"")
  endif()
  if(NOT EXISTS "${SITE}/${name}" OR IS_DIRECTORY "${SITE}/${name}")
    message(FATAL_ERROR "siteWorker.cmake: ${SITE}/${name} is not a file")
  endif()
  file(SHA256 "${SITE}/${name}" hash)
  string(APPEND listing "${name} ${hash}\n")
  string(APPEND DUVOX_SITE_FILES "  '${name}': '${hash}',\n")
endforeach()
string(SHA256 version "${listing}")
string(SUBSTRING "${version}" 0 16 DUVOX_SITE_VERSION)

# Written only when it changes (configure_file), so a build that changed
# nothing leaves the file, and its time, as it was.
configure_file("${TEMPLATE}" "${SITE}/sw.js" @ONLY NEWLINE_STYLE UNIX)
