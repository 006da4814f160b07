# 32-bit Windows console program, the tool's home target, cross-built with
# Debian's mingw-w64:
#   cmake --preset win32     (or -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake)
# Its tests run under the 32-bit Wine ("wine" from Debian's wine32:i386, not
# the 64-bit-only "wine64"), on a kernel that runs 32-bit programs.
set(DUVOX_MINGW_TRIPLET i686-w64-mingw32)
set(DUVOX_MINGW_PROCESSOR x86)
set(DUVOX_MINGW_BITS 32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
