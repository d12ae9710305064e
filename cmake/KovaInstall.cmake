# Installation: the shared libraries, their public headers, the kova-opt driver and the CMake
# package KovaTosaTransforms, so that a project outside this tree can write
#
#   find_package(KovaTosaTransforms CONFIG REQUIRED)
#   target_link_libraries(app PRIVATE Kova::KovaTosaTransforms)
#
# The imported targets are Kova::RudaSupport, Kova::KovaIR, Kova::KovaTosaDialect and
# Kova::KovaTosaTransforms; each carries its include directory and -fno-rtti (a class of these
# libraries, compiled without RTTI, has no type information a derived class compiled with RTTI
# could refer to). Included from the top-level CMakeLists.txt after every target exists.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(KOVA_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/KovaTosaTransforms)

set(_kova_installed_libraries)
foreach(lib RudaSupport KovaIR KovaTosaDialect KovaTosaTransforms)
  if(TARGET ${lib})
    list(APPEND _kova_installed_libraries ${lib})
  endif()
endforeach()

# The libraries find each other next to themselves once installed.
set_target_properties(${_kova_installed_libraries} PROPERTIES INSTALL_RPATH "$ORIGIN")
# Users' code needs -fno-rtti only; -fno-exceptions stays a requirement of this tree's own
# targets and is not imposed on an installed consumer.
foreach(lib ${_kova_installed_libraries})
  set_property(TARGET ${lib} PROPERTY INTERFACE_COMPILE_OPTIONS
    -fno-rtti $<BUILD_INTERFACE:-fno-exceptions>)
endforeach()

install(TARGETS ${_kova_installed_libraries}
  EXPORT KovaTosaTransformsTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

foreach(dir ruda kova tosa-transforms)
  if(EXISTS ${PROJECT_SOURCE_DIR}/include/${dir})
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/${dir}
      DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
      FILES_MATCHING PATTERN "*.h" PATTERN "*.def")
  endif()
endforeach()

if(TARGET kova-opt)
  set_target_properties(kova-opt PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
  install(TARGETS kova-opt RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(EXPORT KovaTosaTransformsTargets
  NAMESPACE Kova::
  DESTINATION ${KOVA_INSTALL_CMAKEDIR})
configure_package_config_file(
  ${PROJECT_SOURCE_DIR}/cmake/KovaTosaTransformsConfig.cmake.in
  ${PROJECT_BINARY_DIR}/KovaTosaTransformsConfig.cmake
  INSTALL_DESTINATION ${KOVA_INSTALL_CMAKEDIR})
install(FILES ${PROJECT_BINARY_DIR}/KovaTosaTransformsConfig.cmake
  DESTINATION ${KOVA_INSTALL_CMAKEDIR})

# The install test: installs this build into a scratch prefix, then configures, builds and runs
# the consumer project examples/consumer against it. A sanitizer build is not tested this way:
# its libraries need the sanitizer runtimes, which the consumer does not link.
if(KOVA_BUILD_TESTS AND TARGET KovaTosaTransforms)
  add_test(NAME install.consumer
    COMMAND ${CMAKE_COMMAND}
      -DKOVA_BUILD_DIR=${PROJECT_BINARY_DIR}
      -DKOVA_CONSUMER_SOURCE=${PROJECT_SOURCE_DIR}/examples/consumer
      -DKOVA_WORK_DIR=${PROJECT_BINARY_DIR}/install-test
      -DKOVA_GENERATOR=${CMAKE_GENERATOR}
      -DKOVA_CXX_COMPILER=${CMAKE_CXX_COMPILER}
      -P ${PROJECT_SOURCE_DIR}/cmake/KovaInstallTest.cmake)
  set_tests_properties(install.consumer PROPERTIES LABELS install TIMEOUT 120)
  if(KOVA_SANITIZE)
    set_tests_properties(install.consumer PROPERTIES DISABLED TRUE)
  endif()
endif()
