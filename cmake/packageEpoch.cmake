# Included by cpack before each of its generators runs
# (CPACK_PROJECT_CONFIG_FILE). Every time stamp in a package is
# SOURCE_DATE_EPOCH: cpack itself writes it into the .deb (its members, its
# ar headers, its gzip headers) and into the tar.gz and zip members, and
# cmake/packageNormalise.cmake uses it when it rewrites the tar.gz and the
# zips. Where the environment does not set it, it is the time of the last
# commit of the source tree, so that two builds of one commit agree.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  find_program(DUVOX_GIT git)
  if(DUVOX_GIT)
    execute_process(
      COMMAND "${DUVOX_GIT}" -C "${CPACK_DUVOX_SOURCE_DIR}" log -1 --format=%ct
      OUTPUT_VARIABLE epoch
      OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE failed
      ERROR_QUIET)
  endif()
  if(NOT DUVOX_GIT OR failed OR NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "The packages take their time stamps from "
            "SOURCE_DATE_EPOCH or else from the last commit of "
            "${CPACK_DUVOX_SOURCE_DIR}, which git cannot tell here: set "
            "SOURCE_DATE_EPOCH (seconds since 1970) and run cpack again.")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endif()
if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is \"$ENV{SOURCE_DATE_EPOCH}\", "
          "not a number of seconds since 1970")
endif()
