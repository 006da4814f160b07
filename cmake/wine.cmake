# duvox_find_wine(BITS [REQUIRED]): finds the Wine loader that runs BITS-bit
# (32 or 64) Windows programs, into the cache variable DUVOX_WINE.
#
# Debian keeps its loaders off the PATH, in /usr/lib/wine: "wine" (package
# wine32:i386) runs 32-bit programs, "wine64" (package wine64) 64-bit ones.
# They come first; the "wine" on the PATH is Debian's wrapper, which starts
# the 64-bit loader when the 32-bit one is missing. Elsewhere one "wine" may
# run both.
function(duvox_find_wine bits)
  if(bits STREQUAL "32")
    set(names wine)
  elseif(bits STREQUAL "64")
    set(names wine64 wine)
  else()
    message(FATAL_ERROR "duvox_find_wine: BITS is 32 or 64, not '${bits}'")
  endif()
  find_program(DUVOX_WINE NAMES ${names} HINTS /usr/lib/wine
               NO_CMAKE_FIND_ROOT_PATH ${ARGN}
               DOC "The Wine loader that runs ${bits}-bit Windows programs")
endfunction()
