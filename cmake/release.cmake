# The releases, made by the target `release` in ${CMAKE_BINARY_DIR}/dist:
#
#   zorv-<version>-dos.zip     the FreeDOS package layout: APPINFO/ZORV.LSM,
#                              BIN/ZORV.EXE, DOC/ZORV/ZORV.TXT and
#                              DOC/ZORV/LICENSE.TXT
#   zorv-<version>.img         a 1.44 MB floppy image with ZORV.EXE, ZORV.TXT
#                              and LICENSE.TXT
#   zorv_<version>_<arch>.deb  the host program, its manual pages and its
#                              bash completion, by cpack -G DEB from the
#                              install rules below; only with
#                              -DZORV_MAINTAINER, since a package without a
#                              maintainer's address is malformed
#
# The target first checks, in the PATH it runs under, every tool these need
# (cmake/release_tools.cmake), and stops naming what is missing.
#
# ZORV.TXT is written as UTF-8 with LF (docs/zorv-dos.ja.txt) and becomes
# Shift-JIS (CP932) with CR LF here, as DOS users read it; LICENSE.TXT is
# LICENSE with CR LF.

set(ZORV_AUTHOR "the zorv authors" CACHE STRING "Author in the LSM and the copyright file")
# No field names a person or a site nobody chose: the Maintainer is the
# authors, with the address given here, and Homepage is left out until set.
set(ZORV_MAINTAINER "" CACHE STRING "Address (name@host) of the releases' maintainer")
set(ZORV_HOMEPAGE "" CACHE STRING "Where the releases are published")
if(ZORV_MAINTAINER)
  set(ZORV_MAINTAINER_FIELD "zorv authors <${ZORV_MAINTAINER}>")
else()
  set(ZORV_MAINTAINER_FIELD "zorv authors")
endif()
if(ZORV_HOMEPAGE)
  set(ZORV_SOURCE_LINE "Source: ${ZORV_HOMEPAGE}\n")
  set(ZORV_PRIMARY_SITE ${ZORV_HOMEPAGE})
  set(ZORV_BUG_REPORTS ${ZORV_HOMEPAGE})
else()
  set(ZORV_SOURCE_LINE "")
  # The LSM needs the field: say where the package comes from instead.
  set(ZORV_PRIMARY_SITE "none yet; distributed with the zorv source")
  set(ZORV_BUG_REPORTS "(公開先は未定です。ZORV を受け取った所へお寄せください)")
endif()
string(TIMESTAMP ZORV_TODAY "%Y-%m-%d" UTC)
set(ZORV_RELEASE_DATE ${ZORV_TODAY} CACHE STRING "The releases' date, YYYY-MM-DD")
string(SUBSTRING ${ZORV_RELEASE_DATE} 0 4 ZORV_COPYRIGHT_YEAR)

set(release_dir ${CMAKE_BINARY_DIR}/release)
set(dist_dir ${CMAKE_BINARY_DIR}/dist)
file(MAKE_DIRECTORY ${release_dir} ${dist_dir})

# Manual pages and Debian's documents, compressed the way Debian ships them
# (gzip -9n: no name, no time stamp).
set(compressed_docs)
function(zorv_gzip source output)
  get_filename_component(dir ${output} DIRECTORY)
  string(REGEX REPLACE "\\.gz$" "" plain ${output})
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${plain}
    COMMAND gzip -9nf ${plain}
    DEPENDS ${source}
    COMMENT "Compressing ${output}"
    VERBATIM)
  set(compressed_docs ${compressed_docs} ${output} PARENT_SCOPE)
endfunction()

execute_process(COMMAND date -u -R -d ${ZORV_RELEASE_DATE}
                OUTPUT_VARIABLE ZORV_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE)
configure_file(${PROJECT_SOURCE_DIR}/release/changelog.in ${release_dir}/changelog @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/release/copyright.in ${release_dir}/copyright @ONLY)
zorv_gzip(${PROJECT_SOURCE_DIR}/docs/zorv.1 ${release_dir}/man/man1/zorv.1.gz)
zorv_gzip(${PROJECT_SOURCE_DIR}/docs/zorv.ja.1 ${release_dir}/man/ja/man1/zorv.1.gz)
zorv_gzip(${release_dir}/changelog ${release_dir}/doc/changelog.gz)
add_custom_target(zorv_docs ALL DEPENDS ${compressed_docs})

install(FILES ${release_dir}/man/man1/zorv.1.gz DESTINATION share/man/man1)
install(FILES ${release_dir}/man/ja/man1/zorv.1.gz DESTINATION share/man/ja/man1)
install(FILES ${release_dir}/copyright ${release_dir}/doc/changelog.gz DESTINATION share/doc/zorv)
# Where bash-completion's loader looks for the command's own file.
install(FILES ${PROJECT_SOURCE_DIR}/completion/zorv.bash
        DESTINATION share/bash-completion/completions RENAME zorv)
# The compiler's identification is no part of the program.
install(CODE "execute_process(COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/zorv\")")

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zorv)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR ${ZORV_AUTHOR})
set(CPACK_PACKAGE_CONTACT ${ZORV_MAINTAINER_FIELD})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/cpack)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZORV_MAINTAINER_FIELD})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(ZORV_HOMEPAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${ZORV_HOMEPAGE})
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "delete everything below the named directories")
# CPack puts the summary above this as the synopsis line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "zorv deletes every file below each directory named on its command line
and, unless told otherwise, every subdirectory and the named directory
itself. It asks before it deletes a hidden, read-only or system file and
before it empties a whole drive, and the Q key stops it. Directories are
named as on MS-DOS, with a drive letter (C: is the directory it starts
in). Its messages and questions are in Japanese.")
include(CPack)

if(NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
  execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE deb_architecture
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE deb_probe ERROR_QUIET)
  if(NOT deb_probe EQUAL 0)
    set(deb_architecture amd64)
  endif()
endif()
set(ZORV_DEB zorv_${PROJECT_VERSION}_${deb_architecture}.deb)

# The tools first, named by what is missing; then the releases. The
# package's tools are asked for without a maintainer too: the release is
# not made without it either, and a newcomer learns all that is missing at
# once.
if(NOT ZORV_HARDEN OR ZORV_DPKG_BUILDFLAGS)
  set(release_hardened ON)
else()
  set(release_hardened OFF)
endif()
add_custom_target(release_tools
  COMMAND ${CMAKE_COMMAND} -DDEB=ON -DDOS=${ZORV_BUILD_DOS}
          -DHARDENED=${release_hardened} -P ${PROJECT_SOURCE_DIR}/cmake/release_tools.cmake
  COMMENT "Release: checking the tools the releases need"
  VERBATIM)
add_custom_target(release)
if(NOT ZORV_MAINTAINER)
  # What a build without an address can make is made; the package is not,
  # and the target fails saying why, so nobody takes the DOS files alone
  # for the whole release.
  add_custom_target(release_needs_maintainer
    COMMAND ${CMAKE_COMMAND} -E echo
            "release: no Debian package: a public release needs -DZORV_MAINTAINER=name@host, the maintainer's address (and -DZORV_HOMEPAGE=site); configure again with it"
    # A package left from a configuration with an address is not this one's.
    COMMAND ${CMAKE_COMMAND} -E rm -f ${dist_dir}/${ZORV_DEB}
    COMMAND ${CMAKE_COMMAND} -E false
    VERBATIM)
  add_dependencies(release_needs_maintainer release_tools)
  add_dependencies(release release_needs_maintainer)
endif()

# The package: cpack, then a copy in dist/.
if(ZORV_MAINTAINER)
  add_custom_target(zorv_release_deb
    COMMAND ${CMAKE_CPACK_COMMAND} -G DEB --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/cpack/${ZORV_DEB} ${dist_dir}/${ZORV_DEB}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    COMMENT "Release: ${ZORV_DEB}"
    VERBATIM)
  add_dependencies(zorv_release_deb release_tools zorv zorv_docs)
  add_dependencies(release zorv_release_deb)
  if(NOT ZORV_HOMEPAGE)
    add_custom_command(TARGET zorv_release_deb POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E echo
              "release: before a public release, set -DZORV_HOMEPAGE=<site> too"
      VERBATIM)
  endif()
endif()

if(NOT ZORV_BUILD_DOS)
  return()
endif()

# ZORV.TXT and ZORV.LSM: CR LF by configure_file, then Shift-JIS.
configure_file(${PROJECT_SOURCE_DIR}/docs/zorv-dos.ja.txt ${release_dir}/ZORV.utf8.txt @ONLY
               NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/release/ZORV.LSM.in ${release_dir}/ZORV.LSM @ONLY
               NEWLINE_STYLE CRLF)
set(package_dir ${release_dir}/dos_package)
set(zorv_txt ${package_dir}/DOC/ZORV/ZORV.TXT)
# The licence asks for its notice with every copy: LICENSE.TXT beside
# ZORV.TXT, in the zip and on the floppy.
set(licence_txt ${package_dir}/DOC/ZORV/LICENSE.TXT)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${licence_txt} @ONLY NEWLINE_STYLE CRLF)
add_custom_command(
  OUTPUT ${zorv_txt}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${package_dir}/DOC/ZORV
  COMMAND iconv -f UTF-8 -t CP932 -o ${zorv_txt} ${release_dir}/ZORV.utf8.txt
  DEPENDS ${release_dir}/ZORV.utf8.txt
  COMMENT "Release: ZORV.TXT in Shift-JIS"
  VERBATIM)

set(ZORV_DOS_ZIP zorv-${PROJECT_VERSION}-dos.zip)
set(package_files APPINFO/ZORV.LSM BIN/ZORV.EXE DOC/ZORV/ZORV.TXT DOC/ZORV/LICENSE.TXT)
add_custom_command(
  OUTPUT ${dist_dir}/${ZORV_DOS_ZIP}
  COMMAND ${CMAKE_COMMAND} -E copy ${release_dir}/ZORV.LSM ${package_dir}/APPINFO/ZORV.LSM
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/ZORV.EXE ${package_dir}/BIN/ZORV.EXE
  COMMAND ${CMAKE_COMMAND} -E rm -f ${dist_dir}/${ZORV_DOS_ZIP}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${dist_dir}/${ZORV_DOS_ZIP} --format=zip
          --mtime=${ZORV_RELEASE_DATE} ${package_files}
  WORKING_DIRECTORY ${package_dir}
  DEPENDS ${release_dir}/ZORV.LSM ${CMAKE_BINARY_DIR}/ZORV.EXE ${zorv_txt} ${licence_txt}
  COMMENT "Release: ${ZORV_DOS_ZIP}"
  VERBATIM)

# The floppy: a fixed serial number and the files' own times, so the same
# inputs give the same image. 8.3 names only.
set(ZORV_FLOPPY zorv-${PROJECT_VERSION}.img)
add_custom_command(
  OUTPUT ${dist_dir}/${ZORV_FLOPPY}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${dist_dir}/${ZORV_FLOPPY}
  COMMAND ${CMAKE_COMMAND} -E env MTOOLS_NO_VFAT=1 MTOOLS_SKIP_CHECK=1
          mformat -C -f 1440 -v ZORV -N 5A4F5256 -i ${dist_dir}/${ZORV_FLOPPY} ::
  COMMAND ${CMAKE_COMMAND} -E env MTOOLS_NO_VFAT=1 MTOOLS_SKIP_CHECK=1
          mcopy -m -i ${dist_dir}/${ZORV_FLOPPY} ${CMAKE_BINARY_DIR}/ZORV.EXE ${zorv_txt}
          ${licence_txt} ::/
  DEPENDS ${CMAKE_BINARY_DIR}/ZORV.EXE ${zorv_txt} ${licence_txt}
  COMMENT "Release: ${ZORV_FLOPPY}"
  VERBATIM)

add_custom_target(zorv_release_dos
  DEPENDS ${dist_dir}/${ZORV_DOS_ZIP} ${dist_dir}/${ZORV_FLOPPY})
add_dependencies(zorv_release_dos release_tools zorv_dos)
add_dependencies(release zorv_release_dos)
if(TARGET release_needs_maintainer)
  add_dependencies(release_needs_maintainer zorv_release_dos)
endif()
