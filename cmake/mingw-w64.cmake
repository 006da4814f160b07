# Shared part of the Windows cross toolchains; included by
# mingw-w64-i686.cmake and mingw-w64-x86_64.cmake, which set
# DUVOX_MINGW_TRIPLET, DUVOX_MINGW_PROCESSOR and DUVOX_MINGW_BITS first.
#
# Debian's mingw-w64 compilers come in two flavours; the "-posix" ones have
# the std::mutex and std::thread that GoogleTest needs. Everything is linked
# statically (libgcc, libstdc++, winpthread), so the .exe needs nothing but
# the DLLs every Windows has (KERNEL32, msvcrt).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${DUVOX_MINGW_PROCESSOR})

set(CMAKE_C_COMPILER ${DUVOX_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DUVOX_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${DUVOX_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${DUVOX_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs run through the Wine of the same width where one is
# installed (CTest and gtest_discover_tests both go through this emulator):
# the 32-bit loader for the 32-bit build, wine64 for the 64-bit one, by way
# of wineStart.sh, which starts a program again that Wine failed to start.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR AND DUVOX_MINGW_BITS)
  include(${CMAKE_CURRENT_LIST_DIR}/wine.cmake)
  duvox_find_wine(${DUVOX_MINGW_BITS})
  if(DUVOX_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR /bin/sh ${CMAKE_CURRENT_LIST_DIR}/wineStart.sh ${DUVOX_WINE})
  endif()
endif()
