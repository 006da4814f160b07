# Run by cpack after each package is made (CPACK_POST_BUILD_SCRIPTS). The
# tar.gz and zip generators add members in the order the staging folder
# lists them, record the builder's owner ids, and write the zip's dates in
# the builder's time zone; cmake/normalise_archive.py rewrites those packages
# so that two builds of one commit give the same bytes. The .deb needs no
# help: cpack sorts its members, makes them root's and dates them
# SOURCE_DATE_EPOCH (cmake/packageEpoch.cmake).
if(NOT CPACK_GENERATOR MATCHES "^(TGZ|ZIP)$")
  return()
endif()
find_program(DUVOX_PYTHON3 python3 REQUIRED)
execute_process(
  COMMAND "${DUVOX_PYTHON3}" "${CPACK_DUVOX_NORMALISE_ARCHIVE}"
          "$ENV{SOURCE_DATE_EPOCH}" ${CPACK_PACKAGE_FILES}
  COMMAND_ERROR_IS_FATAL ANY)
