# Writes the site as it is served: every file of STAGE named after its
# content, index.html naming them, and the service worker, sw.js, from
# web/sw/sw.js.in with the site's version and every file it keeps.
#
#   cmake -DSTAGE=<files as written> -DSITE=<site folder>
#         -DTEMPLATE=<web/sw/sw.js.in> -DFILES=<name|name|...> -P cmake/siteWrite.cmake
#
# FILES names the files in STAGE, separated by "|". Each but index.html is
# written to SITE as NAME.HASH.EXT, HASH the first 16 hex digits of the
# SHA-256 of the bytes written; a text file (.js, .css, .html,
# .webmanifest) that names another file of the site in quotes ('page.js'
# or "page.js", or as a module specifier from the sources' folders,
# '../shared/messages.js', which becomes './messages.HASH.js') names it by
# its new name, so it is written after the files it names, and a file's
# name changes with any file it leads to: a page
# can only ever load the Worker, the WebAssembly and the scripts of its own
# build, whatever a cache holds. index.html keeps its name: it is the one
# entry to the site; it names its scripts and style with their SHA-256
# (integrity), and its module's imports by an import map that gives each
# its SHA-256. sw.js (the template, rewritten the same way) keeps
# its name too, as a service worker must, and lists every file with its
# SHA-256. It loads nothing: each line "//@inline NAME" of the template is
# replaced by the text of NAME, a script of STAGE ("export " dropped where
# a line begins with it; a script that imports cannot be put there).
#
# The version is the first 16 hex digits of the SHA-256 of a listing of
# the SHA-256 of the template with the scripts it takes in and each
# file's name and SHA-256, the names in
# byte order: no time, folder or order of the build in it, so the same
# sources give the same site anywhere. SITE ends up holding these files
# and nothing else.
cmake_policy(VERSION 3.20)
foreach(var STAGE SITE TEMPLATE FILES)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "siteWrite.cmake: ${var} is not set")
  endif()
endforeach()
string(REPLACE "|" ";" files "${FILES}")
list(SORT files COMPARE STRING CASE SENSITIVE)
list(REMOVE_DUPLICATES files)
foreach(name IN LISTS files)
  if(NOT name MATCHES "^[A-Za-z0-9_-]+(\\.[A-Za-z0-9_-]+)*\\.[A-Za-z0-9]+$" OR name STREQUAL "sw.js")
    message(FATAL_ERROR "siteWrite.cmake: cannot name \"${name}\"")
  endif()
  if(NOT EXISTS "${STAGE}/${name}" OR IS_DIRECTORY "${STAGE}/${name}")
    message(FATAL_ERROR "siteWrite.cmake: ${STAGE}/${name} is not a file")
  endif()
endforeach()
if(NOT "index.html" IN_LIST files)
  message(FATAL_ERROR "siteWrite.cmake: no index.html")
endif()

# The text of `name` (in STAGE) with the names already given replaced, into
# `out`; `pending` gets the names of the site's files it names that have
# no new name yet. A script names another either plainly ('worker.js', a
# Worker's or a file's address beside it) or as a module specifier, as the
# sources lie in their folders ('./read.js', '../shared/messages.js'); on
# the site, which is one folder, a specifier becomes './NEW'.
function(site_text name out pending)
  file(READ "${STAGE}/${name}" text)
  set(waiting)
  foreach(other IN LISTS files)
    if(other STREQUAL name)
      continue()
    endif()
    string(REPLACE "." "\\." pattern "${other}")
    set(specifier "(['\"])\\.\\.?/([A-Za-z0-9_-]+/)*${pattern}(['\"])")
    set(plain "(['\"])${pattern}(['\"])")
    if(text MATCHES "${specifier}" OR text MATCHES "${plain}")
      if(DEFINED "named_${other}")
        string(REGEX REPLACE "${specifier}" "\\1./${named_${other}}\\3" text "${text}")
        string(REGEX REPLACE "${plain}" "\\1${named_${other}}\\2" text "${text}")
      else()
        list(APPEND waiting "${other}")
      endif()
    endif()
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
  set(${pending} "${waiting}" PARENT_SCOPE)
endfunction()

# The scripts of the site that the script `name` (in STAGE) imports, as
# module specifiers name them, into `out`.
function(site_imports name out)
  file(READ "${STAGE}/${name}" text)
  set(found)
  foreach(other IN LISTS files)
    string(REPLACE "." "\\." pattern "${other}")
    if(NOT other STREQUAL name AND
       text MATCHES "(from|import)[ \t\n]*\\(?[ \t\n]*(['\"])\\.\\.?/([A-Za-z0-9_-]+/)*${pattern}(['\"])")
      list(APPEND found "${other}")
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

set(named_index.html index.html)  # the entry keeps its name
set(kept)                       # the names as written
set(listing)                    # "name sha256" lines, for the version
set(left ${files})
list(REMOVE_ITEM left index.html)
file(MAKE_DIRECTORY "${SITE}")
set(scratch "${SITE}/.siteWrite.tmp")
# Files that name no file still unnamed go first, round after round; a
# round that names nothing has found files naming each other.
while(left)
  set(done)
  foreach(name IN LISTS left)
    if(name MATCHES "\\.(js|css|html|webmanifest)$")
      site_text("${name}" text pending)
      if(pending)
        continue()
      endif()
      file(WRITE "${scratch}" "${text}")
    else()
      configure_file("${STAGE}/${name}" "${scratch}" COPYONLY)
    endif()
    file(SHA256 "${scratch}" hash)
    string(SUBSTRING "${hash}" 0 16 short)
    string(REGEX REPLACE "^(.*)(\\.[^.]*)$" "\\1.${short}\\2" new "${name}")
    file(RENAME "${scratch}" "${SITE}/${new}")
    set("named_${name}" "${new}")
    list(APPEND kept "${new}")
    list(APPEND done "${name}")
    string(APPEND listing "${new} ${hash}\n")
  endforeach()
  if(NOT done)
    message(FATAL_ERROR "siteWrite.cmake: these files name each other: ${left}")
  endif()
  list(REMOVE_ITEM left ${done})
endwhile()

# The SHA-256 `hex` (64 hex digits) as base64, into `out`.
function(site_base64 hex out)
  set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  string(LENGTH "${hex}" length)
  set(result "")
  set(at 0)
  while(at LESS length)
    string(SUBSTRING "${hex}" ${at} 6 group)  # three bytes, or what is left
    string(LENGTH "${group}" digits)
    math(EXPR chars "${digits} / 2 + 1")      # 3 bytes: 4 characters, 2: 3, 1: 2
    string(APPEND group "000000")
    string(SUBSTRING "${group}" 0 6 group)
    math(EXPR value "0x${group}")
    foreach(shift 18 12 6 0)
      if(chars GREATER 0)
        math(EXPR index "(${value} >> ${shift}) & 63")
        string(SUBSTRING "${alphabet}" ${index} 1 char)
        string(APPEND result "${char}")
        math(EXPR chars "${chars} - 1")
      else()
        string(APPEND result "=")
      endif()
    endforeach()
    math(EXPR at "${at} + 6")
  endwhile()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# index.html names its scripts and style with their SHA-256 too
# (integrity="sha256-..."), so that the browser runs none whose bytes are
# not the build's, on the first visit as on any other.
site_text(index.html text pending)
# "<!--@importmap NAME-->": an import map that gives every module the
# module NAME imports, and those they import, its SHA-256 ("integrity"), so
# that the browser runs none whose bytes are not the build's (a module's
# imports have no integrity attribute of their own). The page's policy
# lets that one inline script run by its SHA-256.
string(REGEX MATCHALL "<!--@importmap [^>]*-->" markers "${text}")
list(LENGTH markers count)
if(count GREATER 1)
  message(FATAL_ERROR "siteWrite.cmake: index.html has more than one import map")
endif()
foreach(marker IN LISTS markers)
  string(REGEX REPLACE "^<!--@importmap (.*)-->$" "\\1" entry "${marker}")
  if(NOT entry IN_LIST files)
    message(FATAL_ERROR "siteWrite.cmake: index.html maps the imports of \"${entry}\", no file of the site")
  endif()
  set(seen)
  set(todo "${entry}")
  while(todo)
    list(POP_FRONT todo next)
    site_imports("${next}" imported)
    foreach(module IN LISTS imported)
      if(NOT module IN_LIST seen AND NOT module STREQUAL entry)
        list(APPEND seen "${module}")
        list(APPEND todo "${module}")
      endif()
    endforeach()
  endwhile()
  list(SORT seen COMPARE STRING CASE SENSITIVE)
  set(map "")
  foreach(module IN LISTS seen)
    file(SHA256 "${SITE}/${named_${module}}" hash)
    site_base64("${hash}" base64)
    if(NOT map STREQUAL "")
      string(APPEND map ",\n")
    endif()
    string(APPEND map "  \"./${named_${module}}\": \"sha256-${base64}\"")
  endforeach()
  set(map "{\"integrity\": {\n${map}\n}}")
  string(SHA256 hash "${map}")
  site_base64("${hash}" base64)
  string(FIND "${text}" "script-src 'self';" at)
  if(at LESS 0)
    message(FATAL_ERROR "siteWrite.cmake: index.html's policy has no \"script-src 'self';\" to let its import map run")
  endif()
  string(REPLACE "script-src 'self';" "script-src 'self' 'sha256-${base64}';" text "${text}")
  string(REPLACE "${marker}" "<script type=\"importmap\">${map}</script>" text "${text}")
endforeach()
foreach(name IN LISTS files)
  if(name MATCHES "\\.(js|css)$" AND DEFINED "named_${name}")
    set(new "${named_${name}}")
    foreach(attribute src href)
      string(FIND "${text}" "${attribute}=\"${new}\"" at)
      if(at GREATER_EQUAL 0)
        file(SHA256 "${SITE}/${new}" hash)
        site_base64("${hash}" base64)
        string(REPLACE "${attribute}=\"${new}\""
               "${attribute}=\"${new}\" integrity=\"sha256-${base64}\"" text "${text}")
      endif()
    endforeach()
  endif()
endforeach()
file(WRITE "${SITE}/index.html" "${text}")
file(SHA256 "${SITE}/index.html" hash)
string(APPEND listing "index.html ${hash}\n")
list(APPEND kept index.html)

# The service worker's list, in byte order of the names.
list(SORT kept COMPARE STRING CASE SENSITIVE)
set(DUVOX_SITE_FILES "")
foreach(name IN LISTS kept)
  file(SHA256 "${SITE}/${name}" hash)
  string(APPEND DUVOX_SITE_FILES "  '${name}': '${hash}',\n")
endforeach()
string(REPLACE "\n" ";" lines "${listing}")
list(SORT lines COMPARE STRING CASE SENSITIVE)
list(REMOVE_ITEM lines "")
list(JOIN lines "\n" listing)
# `text` with each line "//@inline NAME" replaced by the script NAME of
# STAGE, into `out`.
function(site_inline text out)
  string(REGEX MATCHALL "\n//@inline [^\n]*" lines "${text}")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^\n//@inline " "" name "${line}")
    if(NOT name IN_LIST files OR NOT name MATCHES "\\.js$")
      message(FATAL_ERROR "siteWrite.cmake: sw.js.in takes in \"${name}\", no script of the site")
    endif()
    file(READ "${STAGE}/${name}" script)
    if(script MATCHES "(^|\n)[ \t]*import[ \t{*]" OR script MATCHES "importScripts[ \t]*\\(")
      message(FATAL_ERROR "siteWrite.cmake: ${name} loads scripts of its own: sw.js cannot take it in")
    endif()
    string(REGEX REPLACE "(^|\n)export " "\\1" script "${script}")
    string(REPLACE "${line}\n"
           "\n// ---- ${name}, as the build put it here\n${script}// ---- the end of ${name}\n"
           text "${text}")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

file(READ "${TEMPLATE}" template)
site_inline("${template}" whole)
string(SHA256 hash "${whole}")
string(SHA256 version "sw.js.in ${hash}\n${listing}\n")
string(SUBSTRING "${version}" 0 16 DUVOX_SITE_VERSION)
# (The template's own fields filled in before the scripts go in: their
# text is never read for fields.)
string(CONFIGURE "${template}" template @ONLY)
site_inline("${template}" template)
file(WRITE "${scratch}" "${template}")
# The service worker names the files it loads itself as the rest do.
set(STAGE "${SITE}")
get_filename_component(scratch_name "${scratch}" NAME)
site_text("${scratch_name}" text pending)
if(pending)
  message(FATAL_ERROR "siteWrite.cmake: sw.js names ${pending}")
endif()
file(WRITE "${SITE}/sw.js" "${text}")
file(REMOVE "${scratch}")

# Nothing else stays: the files of an earlier build go.
file(GLOB present RELATIVE "${SITE}" "${SITE}/*")
foreach(name IN LISTS present)
  if(NOT name STREQUAL "sw.js" AND NOT name IN_LIST kept)
    file(REMOVE_RECURSE "${SITE}/${name}")
  endif()
endforeach()
