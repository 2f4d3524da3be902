# The release target's first step: looks up, in the PATH it runs under,
# every tool the releases need, and stops naming each one missing with its
# Debian package, before anything is built. Run as
#
#   cmake -DDEB=ON|OFF -DDOS=ON|OFF -DHARDENED=ON|OFF -P release_tools.cmake
#
# DEB: the Debian package is to be made; DOS: the zip and the floppy are;
# HARDENED: dpkg-buildflags was found when the build was configured (the
# host program is built with its flags only then, so installing it later
# takes a new configure).

# tool|Debian package|what needs it, one entry each.
set(deb_tools
  "file|file|CPack, to build the Debian package"
  "dpkg-shlibdeps|dpkg-dev|the package's dependencies (Depends)"
  "dpkg-deb|dpkg|the package itself"
  "gzip|gzip|the compressed manual pages and changelog"
  "objcopy|binutils|the installed program without its .comment section")
set(dos_tools
  "mformat|mtools|the floppy image"
  "mcopy|mtools|the floppy image"
  "iconv|libc-bin|ZORV.TXT in Shift-JIS")

set(wanted)
if(DEB)
  list(APPEND wanted ${deb_tools})
endif()
if(DOS)
  list(APPEND wanted ${dos_tools})
endif()

set(missing_lines)
set(packages)
foreach(entry IN LISTS wanted)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 tool)
  list(GET fields 1 package)
  list(GET fields 2 purpose)
  unset(found CACHE)
  unset(found)
  find_program(found ${tool} NO_CACHE)
  if(NOT found)
    string(APPEND missing_lines "  ${tool} (Debian package ${package}), for ${purpose}\n")
    list(APPEND packages ${package})
  endif()
endforeach()
if(DEB AND NOT HARDENED)
  string(APPEND missing_lines
    "  dpkg-buildflags (Debian package dpkg-dev) was missing when this build was configured, "
    "so zorv is built without hardening: install it, then configure the build again\n")
  list(APPEND packages dpkg-dev)
endif()

if(missing_lines)
  list(REMOVE_DUPLICATES packages)
  list(JOIN packages " " package_words)
  message(NOTICE
    "release: these tools are missing, so no release was made:\n${missing_lines}"
    "release: install them with: apt-get install ${package_words}")
  message(FATAL_ERROR "release: stopped before building anything")
endif()
