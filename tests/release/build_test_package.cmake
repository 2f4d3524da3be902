# The release tests' own package: a build of the host program beside the
# one under test, configured with the tests' maintainer address, so that
# its fields are well formed for lintian whatever address (or none) the
# build under test was given. Run as
#
#   cmake -DSOURCE=dir -DBINARY=dir -DGENERATOR=name -DCXX=compiler
#         -DBUILD_TYPE=type -DRELEASE_DATE=YYYY-MM-DD -DWERROR=ON|OFF
#         -DHARDEN=ON|OFF -P build_test_package.cmake
foreach(step configure build)
  if(step STREQUAL "configure")
    set(command ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G ${GENERATOR}
        -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
        -DZORV_MAINTAINER=release-test@zorv.invalid -DZORV_RELEASE_DATE=${RELEASE_DATE}
        -DZORV_WERROR=${WERROR} -DZORV_HARDEN=${HARDEN}
        -DZORV_BUILD_DOS=OFF -DZORV_BUILD_TESTS=OFF)
  else()
    set(command ${CMAKE_COMMAND} --build ${BINARY} --target release --parallel 2)
  endif()
  execute_process(COMMAND ${command} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the release tests' package: ${step} failed (${result})")
  endif()
endforeach()
