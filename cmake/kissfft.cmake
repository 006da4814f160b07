# kissfft, the FFT of the alignment (wavalign/): Debian's source package
# (kissfft 131.1.0-4.1~deb12u1), fetched by cmake/debianSourceFetch.sh
# into DUVOX_KISSFFT_DIR and built here as a static library, duvox_kissfft,
# with one set of options for every target (Linux, both Windows builds,
# WebAssembly), as cmake/soxr.cmake builds libsoxr. Only
# wavalign/wavFft.cpp includes its headers.
#
# The options, so that every target transforms to the same bits:
#   - doubles (kiss_fft_scalar double), no SIMD (USE_SIMD unset), no
#     alloca;
#   - the twiddle factors from the elementary functions of
#     wavrate/wavRateMath.h in place of the C library's sin and cos;
#   - floating point as for the rest of duvox (CMakeLists.txt): no fused
#     multiply-add contraction, SSE2 rather than x87 on 32-bit x86;
#   - NDEBUG, so that the library writes nothing to standard error.

set(DUVOX_KISSFFT_DIR ${PROJECT_SOURCE_DIR}/build/kissfft CACHE PATH
    "Where cmake/debianSourceFetch.sh puts kissfft's source (kissfft-131.1.0/ inside)")
# The pin: Debian 12's kissfft (its stable update), so that every build, on
# any machine and on any later day, compiles the same source: the
# alignment's figures depend on the transforms' bits. The SHA-256 is of its
# .dsc, which lists the tarballs' own checksums, so another build of the
# same version stops the fetch too. A new version is a new pin, and a check
# that the alignments' figures are kept.
set(DUVOX_KISSFFT_VERSION 131.1.0-4.1~deb12u1)
set(DUVOX_KISSFFT_DSC_SHA256
    f1127030755a796521f8f0977f448a5c450d00e743cf316333c3bc860e137eb2)
set(DUVOX_KISSFFT_TREE_NAME kissfft-131.1.0)
set(DUVOX_KISSFFT_TREE ${DUVOX_KISSFFT_DIR}/${DUVOX_KISSFFT_TREE_NAME})

include(${CMAKE_CURRENT_LIST_DIR}/debianSource.cmake)
duvox_debian_source(kissfft ${DUVOX_KISSFFT_DIR} kissfft ${DUVOX_KISSFFT_VERSION}
                    ${DUVOX_KISSFFT_DSC_SHA256} ${DUVOX_KISSFFT_TREE_NAME})

add_library(duvox_kissfft STATIC
  ${DUVOX_KISSFFT_TREE}/kiss_fft.c ${DUVOX_KISSFFT_TREE}/kiss_fftr.c)
set_target_properties(duvox_kissfft PROPERTIES C_STANDARD 99 C_EXTENSIONS OFF)
# Its headers as system headers: their declarations are not ours to warn of.
target_include_directories(duvox_kissfft SYSTEM PUBLIC ${DUVOX_KISSFFT_TREE})
# The scalar type is part of its interface (kiss_fft_cpx).
target_compile_definitions(duvox_kissfft PUBLIC kiss_fft_scalar=double)
target_compile_definitions(duvox_kissfft PRIVATE NDEBUG DUVOX_KISSFFT_BUILD)
# Someone else's code: its warnings are not ours to fix.
target_compile_options(duvox_kissfft PRIVATE
  -w -include ${PROJECT_SOURCE_DIR}/wavrate/wavRateMath.h)
target_link_libraries(duvox_kissfft PRIVATE duvox_ratemath)
if(NOT WIN32 AND NOT EMSCRIPTEN)
  target_link_libraries(duvox_kissfft PRIVATE m)
endif()

# What the packages ship beside the program: the library's licence and
# copyright notices, from the source it was built from.
set(DUVOX_KISSFFT_LICENSE ${PROJECT_BINARY_DIR}/LICENSE-kissfft.txt)
file(READ ${DUVOX_KISSFFT_TREE}/COPYING kissfftCopying)
file(READ ${DUVOX_KISSFFT_TREE}/LICENSES/BSD-3-Clause kissfftBsd)
file(WRITE ${DUVOX_KISSFFT_LICENSE}.new
"duvox has kissfft 131.1.0 linked in: KISS FFT, built from Debian's source
package kissfft 131.1.0-4.1~deb12u1 (the .dsc's SHA-256 is
${DUVOX_KISSFFT_DSC_SHA256}).
Its files kiss_fft.c and kiss_fftr.c are used, unchanged. KISS FFT is under
the BSD 3-clause licence; its notice and that licence follow.

======== kissfft: COPYING ========

${kissfftCopying}
======== kissfft: LICENSES/BSD-3-Clause ========

${kissfftBsd}")
configure_file(${DUVOX_KISSFFT_LICENSE}.new ${DUVOX_KISSFFT_LICENSE} COPYONLY)
