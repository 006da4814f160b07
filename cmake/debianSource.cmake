# duvox_debian_source(LABEL DIR PACKAGE VERSION DSC_SHA256 TREE_NAME): makes
# sure DIR/TREE_NAME holds Debian's source package PACKAGE at VERSION, the
# one whose .dsc has the SHA-256 DSC_SHA256. cmake/debianSourceFetch.sh
# writes that SHA-256 into DIR/TREE_NAME/.dsc-sha256 once the tree is
# unpacked; while it holds the pinned one, nothing is fetched, otherwise
# the script fetches and unpacks the package, and the configuration stops
# where it fails. LABEL names the library in the messages. The pins are in
# the files that build each library (cmake/soxr.cmake: libsoxr;
# cmake/kissfft.cmake: kissfft).
include_guard(GLOBAL)

function(duvox_debian_source label dir package version dscSha256 treeName)
  set(stamp "")
  if(EXISTS "${dir}/${treeName}/.dsc-sha256")
    file(STRINGS "${dir}/${treeName}/.dsc-sha256" stamp LIMIT_COUNT 1)
  endif()
  if(NOT stamp STREQUAL dscSha256)
    message(STATUS "Fetching ${label}'s Debian source package into ${dir}")
    execute_process(
      COMMAND bash "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/debianSourceFetch.sh"
              "${dir}" ${package} ${version} ${dscSha256} ${treeName}
      RESULT_VARIABLE fetched)
    if(NOT fetched EQUAL 0)
      message(FATAL_ERROR "${label}'s source could not be fetched (cmake/debianSourceFetch.sh)")
    endif()
  endif()
  # A changed script configures again (this file, being included, does
  # already).
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/debianSourceFetch.sh)
endfunction()
