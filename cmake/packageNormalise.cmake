# Run by cpack after each package is made (CPACK_POST_BUILD_SCRIPTS). cpack
# dates every member SOURCE_DATE_EPOCH (cmake/packageEpoch.cmake), but its
# tar.gz and zip generators add members in the order the staging folder
# lists them and record the builder's owner ids, the zip's dates are in the
# builder's time zone, the .deb's folders and ar members take the builder's
# umask, and its Installed-Size counts what the file system gives folders.
# cmake/normalise_archive.py rewrites each package so that two builds of one
# commit give the same bytes.
if(NOT CPACK_GENERATOR MATCHES "^(TGZ|ZIP|DEB)$")
  message(FATAL_ERROR "packageNormalise: no rule for the ${CPACK_GENERATOR} generator")
endif()
find_program(DUVOX_PYTHON3 python3 REQUIRED)
execute_process(
  COMMAND "${DUVOX_PYTHON3}" "${CPACK_DUVOX_NORMALISE_ARCHIVE}"
          "$ENV{SOURCE_DATE_EPOCH}" ${CPACK_PACKAGE_FILES}
  COMMAND_ERROR_IS_FATAL ANY)
