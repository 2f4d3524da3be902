# ZORV.EXE for MS-DOS: the core and platform/dos compiled by the host g++ as
# 16-bit real-mode code (-m16: 386 instructions, small model) and linked by
# cmake/dos.ld into an MZ executable. Custom commands rather than a second
# toolchain keep it inside the default build.
#
#   ZORV.EXE      the program, part of ALL
#   ZORVMEAS.EXE  the measuring build (target zorv_dos_measure, not in ALL):
#                 reports the data segment's use at exit
#   FLOOR.COM     bench/floor.S, bench/tree_floor.S and bench/calls.S for
#   TREEFLR.COM   bench/dos_measure.py (target zorv_dos_bench, not in ALL):
#   CALLS.COM     deleting at the least cost, and the price of one DOS call
#   ZORVCPU.EXE   with ZORV_DOS_REFUSAL_EXE, for the DOS tests: takes the
#                 processor refusal on any processor; never shipped
#   LAUNCH.COM    the DOS tests' launcher (tests/dos/launch.S); never shipped

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  message(FATAL_ERROR "ZORV.EXE needs g++ (-m16 and -fexec-charset=CP932); "
                      "configure with -DZORV_BUILD_DOS=OFF to build without it")
endif()

set(ZORV_DOS_CXX ${CMAKE_CXX_COMPILER})
set(ZORV_DOS_LINKER_SCRIPT ${PROJECT_SOURCE_DIR}/cmake/dos.ld)
execute_process(COMMAND ${ZORV_DOS_CXX} -print-file-name=include
                OUTPUT_VARIABLE ZORV_DOS_GCC_INCLUDE OUTPUT_STRIP_TRAILING_WHITESPACE)

# g++ must know -m16 and the 32-bit linker emulation; say so plainly if not.
set(probe_dir ${CMAKE_BINARY_DIR}/dos_probe)
file(MAKE_DIRECTORY ${probe_dir})
file(WRITE ${probe_dir}/probe.cc "extern \"C\" void _start() { for (;;) {} }\n")
execute_process(
  COMMAND ${ZORV_DOS_CXX} -m16 -march=i386 -ffreestanding -nostdlib -no-pie -fno-pic
          -Wl,--oformat=binary probe.cc -o probe.bin
  WORKING_DIRECTORY ${probe_dir}
  RESULT_VARIABLE probe_result ERROR_VARIABLE probe_error OUTPUT_QUIET)
if(NOT probe_result EQUAL 0)
  message(FATAL_ERROR "ZORV.EXE: ${ZORV_DOS_CXX} cannot build 16-bit code (-m16 with the "
                      "elf_i386 linker emulation):\n${probe_error}\n"
                      "Use a g++ for x86 with binutils, or configure with -DZORV_BUILD_DOS=OFF.")
endif()

# Code generation, for the compile and for the link-time optimisation: the
# whole program is optimised for size as one unit, and arguments pass in
# registers (nothing outside this build calls into it).
set(ZORV_DOS_CODE_FLAGS
  -m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -nostdlib -fno-pic
  -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-stack-protector
  -fno-threadsafe-statics -fno-use-cxa-atexit -fno-tree-loop-distribute-patterns
  -Os -fomit-frame-pointer -mpreferred-stack-boundary=2 -mregparm=3
  -ffunction-sections -fdata-sections -flto -flto-partition=one)
set(ZORV_DOS_FLAGS
  -std=c++17 ${ZORV_DOS_CODE_FLAGS}
  -fexec-charset=CP932 -DZORV_VERSION="${PROJECT_VERSION}" -DZORV_NAME_MAX=12 -DZORV_DEFERRED_DELETIONS=0 -DZORV_SPLITS_COMMAND_TAIL=1 -Wall -Wextra
  -nostdinc -isystem ${ZORV_DOS_GCC_INCLUDE}
  -I${PROJECT_SOURCE_DIR}/platform/dos/include -I${PROJECT_SOURCE_DIR})

file(GLOB ZORV_DOS_PLATFORM_SOURCES CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/platform/dos/*.cc)

# Compiles every source into ${dir} with ${extra} flags; the object list
# goes to ${out_objects}.
function(zorv_dos_compile dir extra out_objects)
  set(objects)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/${dir})
  foreach(source ${ZORV_CORE_SOURCES} ${ZORV_DOS_PLATFORM_SOURCES})
    get_filename_component(absolute ${source} ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${absolute})
    string(REPLACE "/" "_" stem ${relative})
    set(object ${CMAKE_BINARY_DIR}/${dir}/${stem}.o)
    add_custom_command(
      OUTPUT ${object}
      COMMAND ${ZORV_DOS_CXX} ${ZORV_DOS_FLAGS} ${extra} -MD -MF ${object}.d
              -c ${absolute} -o ${object}
      DEPENDS ${absolute}
      DEPFILE ${object}.d
      COMMENT "DOS: compiling ${relative}"
      VERBATIM)
    list(APPEND objects ${object})
  endforeach()
  set(${out_objects} ${objects} PARENT_SCOPE)
endfunction()

# Links ${objects} into ${CMAKE_BINARY_DIR}/${exe}.
function(zorv_dos_link exe objects)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/${exe}
    COMMAND ${ZORV_DOS_CXX} ${ZORV_DOS_CODE_FLAGS} -no-pie -static -Wl,--gc-sections
            -Wl,--build-id=none -Wl,-T,${ZORV_DOS_LINKER_SCRIPT}
            -Wl,-Map,${CMAKE_BINARY_DIR}/${exe}.map
            ${objects} -o ${CMAKE_BINARY_DIR}/${exe}
    DEPENDS ${objects} ${ZORV_DOS_LINKER_SCRIPT}
    COMMENT "DOS: linking ${exe}"
    VERBATIM)
endfunction()

zorv_dos_compile(dos_objects "" zorv_dos_objects)
zorv_dos_link(ZORV.EXE "${zorv_dos_objects}")
add_custom_target(zorv_dos ALL DEPENDS ${CMAKE_BINARY_DIR}/ZORV.EXE)

zorv_dos_compile(dos_measure_objects "-DZORV_MEASURE" zorv_dos_measure_objects)
zorv_dos_link(ZORVMEAS.EXE "${zorv_dos_measure_objects}")
add_custom_target(zorv_dos_measure DEPENDS ${CMAKE_BINARY_DIR}/ZORVMEAS.EXE)

# Assembles ${source} (from the top of the tree) into the .COM program
# ${CMAKE_BINARY_DIR}/${com}.
function(zorv_dos_com com source)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/${com}
    COMMAND ${ZORV_DOS_CXX} -m16 -nostdlib -no-pie -static -Wl,--oformat=binary
            -Wl,-Ttext=0x100 -Wl,-e,start -Wl,--build-id=none
            -MD -MF ${CMAKE_BINARY_DIR}/${com}.d
            ${PROJECT_SOURCE_DIR}/${source} -o ${CMAKE_BINARY_DIR}/${com}
    DEPENDS ${PROJECT_SOURCE_DIR}/${source}
    DEPFILE ${CMAKE_BINARY_DIR}/${com}.d
    COMMENT "DOS: assembling ${com}"
    VERBATIM)
endfunction()
zorv_dos_com(FLOOR.COM bench/floor.S)
zorv_dos_com(CALLS.COM bench/calls.S)
zorv_dos_com(TREEFLR.COM bench/tree_floor.S)
# The DOS tests' launcher (tests/dos/launch.S), built with ZORV.EXE.
zorv_dos_com(LAUNCH.COM tests/dos/launch.S)
add_custom_target(zorv_dos_launcher ALL DEPENDS ${CMAKE_BINARY_DIR}/LAUNCH.COM)
add_custom_target(zorv_dos_bench DEPENDS ${CMAKE_BINARY_DIR}/FLOOR.COM ${CMAKE_BINARY_DIR}/CALLS.COM
                                         ${CMAKE_BINARY_DIR}/TREEFLR.COM)

if(ZORV_DOS_REFUSAL_EXE)
  # Only the start-up differs; every other object is the shipped one.
  set(refusal_dir ${CMAKE_BINARY_DIR}/dos_refusal_objects)
  set(refusal_start ${refusal_dir}/platform_dos_start.cc.o)
  file(MAKE_DIRECTORY ${refusal_dir})
  add_custom_command(
    OUTPUT ${refusal_start}
    COMMAND ${ZORV_DOS_CXX} ${ZORV_DOS_FLAGS} -DZORV_FORCE_CPU_REFUSAL -MD -MF ${refusal_start}.d
            -c ${PROJECT_SOURCE_DIR}/platform/dos/start.cc -o ${refusal_start}
    DEPENDS ${PROJECT_SOURCE_DIR}/platform/dos/start.cc
    DEPFILE ${refusal_start}.d
    COMMENT "DOS: compiling platform/dos/start.cc with the forced processor refusal"
    VERBATIM)
  set(refusal_objects ${zorv_dos_objects})
  list(FILTER refusal_objects EXCLUDE REGEX "/platform_dos_start\\.cc\\.o$")
  list(APPEND refusal_objects ${refusal_start})
  zorv_dos_link(ZORVCPU.EXE "${refusal_objects}")
  add_custom_target(zorv_dos_refusal ALL DEPENDS ${CMAKE_BINARY_DIR}/ZORVCPU.EXE)
  # The shared objects are zorv_dos's to build; two targets making them at
  # once would race.
  add_dependencies(zorv_dos_refusal zorv_dos)
endif()
