# Run by cpack on the staged tree of each package, before it is packed
# (CPACK_PRE_BUILD_SCRIPTS). For the Debian package only, it lays the tree
# out as Debian wants it:
#   - manual pages gzipped (gzip -9n: no name, no time stamp),
#   - /usr/share/doc/duvox/copyright, machine-readable, in place of LICENSE,
#   - /usr/share/doc/duvox/changelog.gz, whose first entry must name the
#     version being packaged.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${root}/share/doc/${CPACK_PACKAGE_NAME}")
if(NOT EXISTS "${doc}/LICENSE")
  message(FATAL_ERROR "debianStage: no ${doc}/LICENSE in the staged tree")
endif()

find_program(GZIP gzip REQUIRED)
file(GLOB_RECURSE pages "${root}/share/man/*.[1-9]")
if(NOT pages)
  message(FATAL_ERROR "debianStage: no manual page under ${root}/share/man")
endif()
foreach(page ${pages})
  execute_process(COMMAND ${GZIP} -9nf "${page}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# copyright: the licence text, each line indented, empty lines as " .".
file(STRINGS "${CPACK_RESOURCE_FILE_LICENSE}" lines)
list(FIND lines "" blank)
if(blank LESS 0)
  message(FATAL_ERROR "debianStage: unexpected layout of the LICENSE file")
endif()
set(notice "")
set(body "")
set(inBody FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^Copyright \\(c\\) (.*)$")
    set(notice "${CMAKE_MATCH_1}")
    set(inBody TRUE)
    continue()
  endif()
  if(NOT inBody)
    continue()
  endif()
  if(line STREQUAL "")
    string(APPEND body " .\n")
  else()
    string(APPEND body " ${line}\n")
  endif()
endforeach()
if(notice STREQUAL "")
  message(FATAL_ERROR "debianStage: no copyright line in the LICENSE file")
endif()
string(REGEX REPLACE "^ \\.\n" "" body "${body}")
file(WRITE "${doc}/copyright"
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${CPACK_PACKAGE_NAME}
Upstream-Contact: ${CPACK_PACKAGE_CONTACT}

Files: *
Copyright: ${notice}
License: Expat

License: Expat
${body}")
file(REMOVE "${doc}/LICENSE")

# changelog.gz
file(STRINGS "${CPACK_DUVOX_DEBIAN_DIR}/changelog" first LIMIT_COUNT 1)
if(NOT first MATCHES "^${CPACK_PACKAGE_NAME} \\(${CPACK_PACKAGE_VERSION}\\) ")
  message(FATAL_ERROR "debianStage: cmake/debian/changelog does not start "
          "with version ${CPACK_PACKAGE_VERSION}: ${first}")
endif()
file(COPY_FILE "${CPACK_DUVOX_DEBIAN_DIR}/changelog" "${doc}/changelog")
execute_process(COMMAND ${GZIP} -9nf "${doc}/changelog" COMMAND_ERROR_IS_FATAL ANY)
