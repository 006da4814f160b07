# libsoxr, the rate converter: Debian's source package (libsoxr 0.1.3-4),
# fetched by cmake/debianSourceFetch.sh into DUVOX_SOXR_DIR and built here
# as a static library, duvox_soxr, with one set of options for every target
# (Linux, both Windows builds, WebAssembly). Only wavrate/wavRate.cpp
# includes its header.
#
# The options, so that every target converts to the same bits:
#   - the double-precision constant-rate engine only (cr64: what the
#     very-high-quality recipe uses), without its SIMD twin and the CPU test
#     that picks between them at run time, without the single-precision and
#     variable-rate engines, OpenMP or the libsamplerate interface;
#   - its FFT the library's own portable one (fft4g), no PFFFT or libavcodec;
#   - the elementary functions of wavrate/wavRateMath.h in place of the C
#     library's, and no run-time tuning by environment variables;
#   - floating point as for the rest of duvox (CMakeLists.txt): no fused
#     multiply-add contraction, SSE2 rather than x87 on 32-bit x86.
# WebAssembly checks each indirect call's signature, and libsoxr calls some
# of its tables' functions through pointers of another type (a function of
# no arguments called with one, say): the programs that link it are built
# with emscripten's emulation of such calls.

set(DUVOX_SOXR_DIR ${PROJECT_SOURCE_DIR}/build/soxr CACHE PATH
    "Where cmake/debianSourceFetch.sh puts libsoxr's source (libsoxr-0.1.3/ inside)")
# The pin: Debian 12's libsoxr, so that every build, on any machine and on
# any later day, compiles the same source: the converted samples' bits
# depend on it. The SHA-256 is of its .dsc, which lists the tarballs' own
# checksums, so another build of the same version stops the fetch too. A
# new version is a new pin, and a check that the outputs' bytes are kept.
set(DUVOX_SOXR_VERSION 0.1.3-4)
set(DUVOX_SOXR_DSC_SHA256
    ce1af0b2dda238ffb7ad2ccea606d132d4153a2bf1b63994fcebc7e0a8db8970)
set(DUVOX_SOXR_TREE_NAME libsoxr-0.1.3)
set(DUVOX_SOXR_TREE ${DUVOX_SOXR_DIR}/${DUVOX_SOXR_TREE_NAME})

include(${CMAKE_CURRENT_LIST_DIR}/debianSource.cmake)
duvox_debian_source(libsoxr ${DUVOX_SOXR_DIR} libsoxr ${DUVOX_SOXR_VERSION}
                    ${DUVOX_SOXR_DSC_SHA256} ${DUVOX_SOXR_TREE_NAME})

# The library's build-time configuration, as its own CMake would write it
# for these options.
set(DUVOX_SOXR_CONFIG_DIR ${PROJECT_BINARY_DIR}/soxr)
file(WRITE ${DUVOX_SOXR_CONFIG_DIR}/soxr-config.h.new
"/* libsoxr's configuration for duvox (cmake/soxr.cmake). */
#if !defined soxr_config_included
#define soxr_config_included
#define AVCODEC_FOUND 0
#define AVUTIL_FOUND 0
#define WITH_PFFFT 0
#define HAVE_FENV_H 1
#define HAVE_STDBOOL_H 1
#define HAVE_STDINT_H 1
#define HAVE_LRINT 1
#define HAVE_BIGENDIAN 0
#define WITH_CR32 0
#define WITH_CR32S 0
#define WITH_CR64 1
#define WITH_CR64S 0
#define WITH_VR32 0
#define WITH_HI_PREC_CLOCK 1
#define WITH_FLOAT_STD_PREC_CLOCK 0
#define WITH_DEV_TRACE 0
#endif
")
configure_file(${DUVOX_SOXR_CONFIG_DIR}/soxr-config.h.new
               ${DUVOX_SOXR_CONFIG_DIR}/soxr-config.h COPYONLY)

# The elementary functions, compiled as duvox's own code.
add_library(duvox_ratemath STATIC wavrate/wavRateMath.cpp)
target_include_directories(duvox_ratemath PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(duvox_ratemath PRIVATE duvox_warnings)

set(src ${DUVOX_SOXR_TREE}/src)
add_library(duvox_soxr STATIC
  ${src}/soxr.c ${src}/data-io.c ${src}/dbesi0.c ${src}/filter.c
  ${src}/fft4g64.c ${src}/cr.c ${src}/cr64.c)
set_target_properties(duvox_soxr PROPERTIES C_STANDARD 99 C_EXTENSIONS OFF)
# Its header as a system header: its declarations are not ours to warn of.
target_include_directories(duvox_soxr SYSTEM PUBLIC ${src})
target_include_directories(duvox_soxr PRIVATE ${DUVOX_SOXR_CONFIG_DIR})
target_compile_definitions(duvox_soxr PRIVATE SOXR_LIB DUVOX_SOXR_BUILD)
# Someone else's code: its warnings are not ours to fix.
target_compile_options(duvox_soxr PRIVATE
  -w -include ${PROJECT_SOURCE_DIR}/wavrate/wavRateMath.h)
target_link_libraries(duvox_soxr PRIVATE duvox_ratemath)
if(NOT WIN32 AND NOT EMSCRIPTEN)
  target_link_libraries(duvox_soxr PRIVATE m)
endif()
if(EMSCRIPTEN)
  target_link_options(duvox_soxr INTERFACE -sEMULATE_FUNCTION_POINTER_CASTS=1)
endif()

# What the packages ship beside the program: the library's licence and
# copyright notices, from the source it was built from.
set(DUVOX_SOXR_LICENSE ${PROJECT_BINARY_DIR}/LICENSE-libsoxr.txt)
file(READ ${DUVOX_SOXR_TREE}/LICENCE soxrLicence)
file(READ ${DUVOX_SOXR_TREE}/debian/copyright soxrCopyright)
file(READ ${DUVOX_SOXR_TREE}/COPYING.LGPL soxrLgpl)
file(WRITE ${DUVOX_SOXR_LICENSE}.new
"duvox has libsoxr 0.1.3 linked in: the SoX Resampler Library, built from
Debian's source package libsoxr 0.1.3-4 (the .dsc's SHA-256 is
${DUVOX_SOXR_DSC_SHA256}).
Its files soxr.c, data-io.c, dbesi0.c, filter.c, fft4g64.c (with fft4g.c),
cr.c and cr64.c are used, unchanged. libsoxr is free software under the GNU
Lesser General Public License, version 2.1 or later; its notices and that
licence follow. You may relink duvox with a changed libsoxr: the source of
duvox is public, and docs/building.md, \"libsoxr\", says how to build it with
another copy of the library's source.

======== libsoxr: LICENCE ========

${soxrLicence}
======== libsoxr: debian/copyright ========

${soxrCopyright}
======== GNU Lesser General Public License, version 2.1 ========

${soxrLgpl}")
configure_file(${DUVOX_SOXR_LICENSE}.new ${DUVOX_SOXR_LICENSE} COPYONLY)
