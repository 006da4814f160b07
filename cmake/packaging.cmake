# Install rules and packages, included at the end of CMakeLists.txt.
#
#   cmake --install <build> --prefix <dir>
#     bin/duvox (duvox.exe on Windows), share/man/man1/duvox.1,
#     share/man/ja/man1/duvox.1, share/doc/duvox/README.md, LICENSE,
#     LICENSE-libsoxr (the linked-in converter's notices and licence,
#     cmake/soxr.cmake) and LICENSE-kissfft (the linked-in FFT's,
#     cmake/kissfft.cmake), share/doc/duvox/docs/ (every file of docs/)
#   cpack --config <build>/CPackConfig.cmake
#     Linux:   duvox-<version>-linux-<cpu>.tar.gz (the installed tree) and
#              duvox_<version>_<arch>.deb
#     Windows: duvox-<version>-win32.zip or -win64.zip (duvox.exe,
#              README.txt, LICENSE.txt, LICENSE-libsoxr.txt,
#              LICENSE-kissfft.txt, docs/: text with CR LF line ends)
#     the page (emscripten): duvox-<version>-web.zip (the site and both
#              three licences)
include(GNUInstallDirs)

# Reproducible packages: the same commit gives the same bytes, wherever and
# whenever it is built (with the package presets, which keep build paths and
# link times out of the binaries). Time stamps come from SOURCE_DATE_EPOCH or
# the last commit; member order, owners and modes are fixed after packing.
set(CPACK_DUVOX_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_DUVOX_NORMALISE_ARCHIVE ${CMAKE_CURRENT_LIST_DIR}/normalise_archive.py)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/packageEpoch.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/packageNormalise.cmake)

# The page (presets web, package-web): the site as one zip, duvox-<version>-web.zip, to
# put on any static web server. Nothing else of the tool is installed there.
if(EMSCRIPTEN)
  install(DIRECTORY ${DUVOX_SITE_DIR}/ DESTINATION . COMPONENT web)
  install(FILES LICENSE DESTINATION . RENAME LICENSE.txt COMPONENT web)
  install(FILES ${DUVOX_SOXR_LICENSE} ${DUVOX_KISSFFT_LICENSE}
          DESTINATION . COMPONENT web)
  set(CPACK_PACKAGE_NAME duvox)
  set(CPACK_PACKAGE_VENDOR "The duvox authors")
  set(CPACK_GENERATOR ZIP)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENTS_ALL web)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_PACKAGE_FILE_NAME duvox-${PROJECT_VERSION}-web)
  set(CPACK_SOURCE_GENERATOR "")
  include(CPack)
  return()
endif()

# The manual pages carry the version in their header.
configure_file(man/duvox.1.in man/duvox.1 @ONLY)
configure_file(man/ja/duvox.1.in man/ja/duvox.1 @ONLY)

install(TARGETS duvox RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_BINARY_DIR}/man/duvox.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/man/ja/duvox.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/ja/man1)
install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${DUVOX_SOXR_LICENSE} DESTINATION ${CMAKE_INSTALL_DOCDIR}
        RENAME LICENSE-libsoxr)
install(FILES ${DUVOX_KISSFFT_LICENSE} DESTINATION ${CMAKE_INSTALL_DOCDIR}
        RENAME LICENSE-kissfft)
# The documentation beside the README, as in the source tree, so that the
# README's links (docs/using.md, docs/merge.svg, ...) and the pages' links
# back to it (../README.md) lead somewhere once installed. The .deb keeps
# them uncompressed too: Debian's "compress plain text unless it is small"
# is a should, lintian does not ask for it, and README.md.gz would break
# every link.
file(GLOB DUVOX_DOC_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*)
install(FILES ${DUVOX_DOC_FILES} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

set(DUVOX_PACKAGE_CONTACT "The duvox authors <duvox@example.org>" CACHE STRING
    "Maintainer of the Debian package: a name and an address")

set(CPACK_PACKAGE_NAME duvox)
set(CPACK_PACKAGE_VENDOR "The duvox authors")
set(CPACK_PACKAGE_CONTACT "${DUVOX_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_SOURCE_GENERATOR "")

if(WIN32)
  # What a Windows user unpacks: the program beside its README, licence and
  # docs/, as text files with CR LF line ends (and a UTF-8 byte order mark
  # on the README and the pages, so that any Notepad reads their Japanese
  # as UTF-8). The pages keep their names, so the README's links lead to
  # them; their links back to the README name README.txt, as it is called
  # here. The pictures are copied as they are. This is an install component
  # of its own that a plain `cmake --install` leaves out.
  string(ASCII 239 187 191 utf8Bom)
  set(zipTexts README.md:README.txt LICENSE:LICENSE.txt
      ${DUVOX_SOXR_LICENSE}:LICENSE-libsoxr.txt
      ${DUVOX_KISSFFT_LICENSE}:LICENSE-kissfft.txt)
  set(zipPictures "")
  foreach(file ${DUVOX_DOC_FILES})
    get_filename_component(name ${file} NAME)
    if(name MATCHES "\\.md$")
      list(APPEND zipTexts docs/${name}:docs/${name})
    else()
      list(APPEND zipPictures ${file})
    endif()
  endforeach()
  set(zipDocs "")
  foreach(doc ${zipTexts})
    string(REPLACE ":" ";" doc ${doc})
    list(GET doc 0 source)
    list(GET doc 1 target)
    if(NOT IS_ABSOLUTE ${source})
      set(source ${PROJECT_SOURCE_DIR}/${source})
    endif()
    file(READ ${source} text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    if(source MATCHES "\\.md$")
      string(REPLACE "](../README.md" "](../README.txt" text "${text}")
      set(text "${utf8Bom}${text}")
    endif()
    file(WRITE ${PROJECT_BINARY_DIR}/zip/${target} "${text}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    if(target MATCHES "^docs/")
      list(APPEND zipDocs ${PROJECT_BINARY_DIR}/zip/${target})
    endif()
  endforeach()
  install(TARGETS duvox RUNTIME DESTINATION . COMPONENT zip EXCLUDE_FROM_ALL)
  install(FILES ${PROJECT_BINARY_DIR}/zip/README.txt
                ${PROJECT_BINARY_DIR}/zip/LICENSE.txt
                ${PROJECT_BINARY_DIR}/zip/LICENSE-libsoxr.txt
                ${PROJECT_BINARY_DIR}/zip/LICENSE-kissfft.txt
          DESTINATION . COMPONENT zip EXCLUDE_FROM_ALL)
  install(FILES ${zipDocs} ${zipPictures}
          DESTINATION docs COMPONENT zip EXCLUDE_FROM_ALL)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENTS_ALL zip)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_PACKAGE_FILE_NAME duvox-${PROJECT_VERSION}-win64)
  else()
    set(CPACK_PACKAGE_FILE_NAME duvox-${PROJECT_VERSION}-win32)
  endif()
else()
  set(CPACK_GENERATOR TGZ DEB)
  string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" system)
  set(CPACK_PACKAGE_FILE_NAME duvox-${PROJECT_VERSION}-${system})

  # The Debian package: duvox_<version>_<arch>.deb. Its Depends line comes
  # from dpkg-shlibdeps (the C library only: the C++ runtime is linked in).
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SECTION sound)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The synopsis is CPACK_PACKAGE_DESCRIPTION_SUMMARY; this is the rest.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"duvox reads two stereo PCM WAV files (8 or 16 bits per sample, the same
sample rate), reports every chunk and the format of each, and writes a
stereo WAV file as long as the longer input. Its left channel is the longer
input's left channel; its right channel is the shorter input's left
channel, then the longer input's own right channel. Samples are copied as
they are, without mixing or gain. With the option --any-pcm it also
merges 24- and 32-bit integer and 32- and 64-bit float samples, mono inputs,
the extensible format and RF64 files, converting without loss where the
two formats differ, and converts the shorter input to the longer's sample
rate where the rates differ (libsoxr, linked in). With --align it finds
where two recorders' files of one conversation meet, and how far their
clocks run apart, from the sound they share (kissfft, linked in), and
merges them in line; --offset and --drift place the shorter by hand.
Messages are in Japanese.")
  # Debian's layout inside the staged tree: gzipped manual pages, a
  # machine-readable copyright file in place of LICENSE, and a changelog.
  set(CPACK_DUVOX_DEBIAN_DIR ${CMAKE_CURRENT_LIST_DIR}/debian)
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debianStage.cmake)
endif()

include(CPack)
