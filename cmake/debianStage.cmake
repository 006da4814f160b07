# Run by cpack on the staged tree of each package, before it is packed
# (CPACK_PRE_BUILD_SCRIPTS). For the Debian package only, it lays the tree
# out as Debian wants it:
#   - manual pages gzipped (gzip -9n: no name, no time stamp),
#   - /usr/share/doc/duvox/copyright, machine-readable, in place of
#     LICENSE, LICENSE-libsoxr and LICENSE-kissfft: duvox's licence and the
#     linked-in libsoxr's and kissfft's,
#   - /usr/share/doc/duvox/changelog.gz, whose first entry must name the
#     version being packaged.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${root}/share/doc/${CPACK_PACKAGE_NAME}")
if(NOT EXISTS "${doc}/LICENSE")
  message(FATAL_ERROR "debianStage: no ${doc}/LICENSE in the staged tree")
endif()

find_program(GZIP gzip REQUIRED)
file(GLOB_RECURSE pages "${root}/share/man/*.[1-9]")
if(NOT pages)
  message(FATAL_ERROR "debianStage: no manual page under ${root}/share/man")
endif()
foreach(page ${pages})
  execute_process(COMMAND ${GZIP} -9nf "${page}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# copyright: the licence text, each line indented, empty lines as " .".
file(STRINGS "${CPACK_RESOURCE_FILE_LICENSE}" lines)
list(FIND lines "" blank)
if(blank LESS 0)
  message(FATAL_ERROR "debianStage: unexpected layout of the LICENSE file")
endif()
set(notice "")
set(body "")
set(inBody FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^Copyright \\(c\\) (.*)$")
    set(notice "${CMAKE_MATCH_1}")
    set(inBody TRUE)
    continue()
  endif()
  if(NOT inBody)
    continue()
  endif()
  if(line STREQUAL "")
    string(APPEND body " .\n")
  else()
    string(APPEND body " ${line}\n")
  endif()
endforeach()
if(notice STREQUAL "")
  message(FATAL_ERROR "debianStage: no copyright line in the LICENSE file")
endif()
string(REGEX REPLACE "^ \\.\n" "" body "${body}")
# libsoxr's notices, as its Debian source package gives them for the files
# duvox is built with (cmake/soxr.cmake); its full licence text is Debian's
# own copy of the LGPL.
file(WRITE "${doc}/copyright"
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${CPACK_PACKAGE_NAME}
Upstream-Contact: ${CPACK_PACKAGE_CONTACT}

Files: *
Copyright: ${notice}
License: Expat

Files: libsoxr/*
Copyright: 2007-2018, Rob Sykes <robs@users.sourceforge.net>
License: LGPL-2.1+
Comment: /usr/bin/duvox has libsoxr 0.1.3, the SoX Resampler Library,
 linked in: its files soxr.c, data-io.c, dbesi0.c, filter.c, fft4g64.c (with
 fft4g.c), cr.c and cr64.c, unchanged, from Debian's source package libsoxr
 0.1.3-4. You may relink duvox with a changed libsoxr: duvox's source is
 public, and its docs/building.md (section \"libsoxr\") says how to build it
 with another copy of the library's source.

Files: libsoxr/src/fft4g.c
Copyright: 1996-2001, Takuya OOURA
License: permissive1
 You may use, copy, modify and distribute this code for any
 purpose (include commercial use) and without fee.  Please
 refer to this package when you modify this code.
 http://www.kurims.kyoto-u.ac.jp/~ooura/fft.html

Files: libsoxr/src/dbesi0.c
Copyright: 1996, Takuya OOURA
License: permissive2
 You may use, copy, modify this code for any purpose and
 without fee.

Files: kissfft/*
Copyright: 2003-2022, Mark Borgerding
License: BSD-3-clause
Comment: /usr/bin/duvox has KISS FFT 131.1.0 linked in: its files
 kiss_fft.c and kiss_fftr.c, unchanged, from Debian's source package
 kissfft 131.1.0-4.1~deb12u1.

License: Expat
${body}
License: LGPL-2.1+
 This library is free software; you can redistribute it and/or modify it
 under the terms of the GNU Lesser General Public License as published by
 the Free Software Foundation; either version 2.1 of the License, or (at
 your option) any later version.
 .
 This library is distributed in the hope that it will be useful, but
 WITHOUT ANY WARRANTY; without even the implied warranty of
 MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.  See the GNU Lesser
 General Public License for more details.
 .
 On Debian systems, the full text of the GNU Lesser General Public
 License version 2.1 can be found in the file
 `/usr/share/common-licenses/LGPL-2.1'.

License: BSD-3-clause
 Redistribution and use in source and binary forms, with or without
 modification, are permitted provided that the following conditions are
 met:
 .
 1. Redistributions of source code must retain the above copyright notice,
 this list of conditions and the following disclaimer.
 .
 2. Redistributions in binary form must reproduce the above copyright
 notice, this list of conditions and the following disclaimer in the
 documentation and/or other materials provided with the distribution.
 .
 3. Neither the name of the copyright holder nor the names of its
 contributors may be used to endorse or promote products derived from this
 software without specific prior written permission.
 .
 THIS SOFTWARE IS PROVIDED BY THE COPYRIGHT HOLDERS AND CONTRIBUTORS \"AS
 IS\" AND ANY EXPRESS OR IMPLIED WARRANTIES, INCLUDING, BUT NOT LIMITED TO,
 THE IMPLIED WARRANTIES OF MERCHANTABILITY AND FITNESS FOR A PARTICULAR
 PURPOSE ARE DISCLAIMED. IN NO EVENT SHALL THE COPYRIGHT HOLDER OR
 CONTRIBUTORS BE LIABLE FOR ANY DIRECT, INDIRECT, INCIDENTAL, SPECIAL,
 EXEMPLARY, OR CONSEQUENTIAL DAMAGES (INCLUDING, BUT NOT LIMITED TO,
 PROCUREMENT OF SUBSTITUTE GOODS OR SERVICES; LOSS OF USE, DATA, OR
 PROFITS; OR BUSINESS INTERRUPTION) HOWEVER CAUSED AND ON ANY THEORY OF
 LIABILITY, WHETHER IN CONTRACT, STRICT LIABILITY, OR TORT (INCLUDING
 NEGLIGENCE OR OTHERWISE) ARISING IN ANY WAY OUT OF THE USE OF THIS
 SOFTWARE, EVEN IF ADVISED OF THE POSSIBILITY OF SUCH DAMAGE.
")
file(REMOVE "${doc}/LICENSE" "${doc}/LICENSE-libsoxr" "${doc}/LICENSE-kissfft")

# changelog.gz
file(STRINGS "${CPACK_DUVOX_DEBIAN_DIR}/changelog" first LIMIT_COUNT 1)
if(NOT first MATCHES "^${CPACK_PACKAGE_NAME} \\(${CPACK_PACKAGE_VERSION}\\) ")
  message(FATAL_ERROR "debianStage: cmake/debian/changelog does not start "
          "with version ${CPACK_PACKAGE_VERSION}: ${first}")
endif()
file(COPY_FILE "${CPACK_DUVOX_DEBIAN_DIR}/changelog" "${doc}/changelog")
execute_process(COMMAND ${GZIP} -9nf "${doc}/changelog" COMMAND_ERROR_IS_FATAL ANY)
