# Shared build settings and helpers for every target of the project.

set(KOVA_WARNING_FLAGS -Wall -Wextra -Werror -Wno-unused-parameter)
set(KOVA_LANG_FLAGS -fno-rtti -fno-exceptions)

if(KOVA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Clang links the sanitizer and fuzzer runtimes into executables only, so the shared libraries
# of such a build leave those symbols to the executable.
set(KOVA_CLANG_RUNTIMES OFF)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND (KOVA_SANITIZE OR KOVA_FUZZ))
  set(KOVA_CLANG_RUNTIMES ON)
endif()

# Fuzzing with clang: coverage instrumentation in all code, so that libFuzzer is guided by the
# libraries' branches and not only by the fuzz target's own (fuzz/CMakeLists.txt).
if(KOVA_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_BUILD_RPATH ${CMAKE_BINARY_DIR}/lib)

# kova_add_layer(Name SOURCES a.cpp ... [DEPENDS target ...])
# One layer of a shared library: an object library whose sources see the
# headers of the targets it depends on, which are the layers below it (the
# include check in tools/tree-checks holds the order).
function(kova_add_layer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} OBJECT ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>)
  target_compile_options(${name} PRIVATE ${KOVA_WARNING_FLAGS} ${KOVA_LANG_FLAGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
endfunction()

# kova_add_library(Name [SOURCES a.cpp ...] [LAYERS layer ...] [LINK lib ...])
# A shared library with hidden symbols; public names carry the export macro.
# Its code is its own sources plus the objects of its layers.
function(kova_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LAYERS;LINK" ${ARGN})
  set(_objects)
  foreach(layer ${ARG_LAYERS})
    list(APPEND _objects $<TARGET_OBJECTS:${layer}>)
  endforeach()
  add_library(${name} SHARED ${ARG_SOURCES} ${_objects})
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
    $<INSTALL_INTERFACE:include>)
  target_compile_options(${name} PRIVATE ${KOVA_WARNING_FLAGS} ${KOVA_LANG_FLAGS})
  target_compile_options(${name} INTERFACE ${KOVA_LANG_FLAGS})
  target_link_libraries(${name} PUBLIC ${ARG_LINK})
  # Refuse undefined symbols at link time so a missing export shows up here (except where the
  # runtimes' symbols are left to the executable).
  if(NOT KOVA_CLANG_RUNTIMES)
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

# kova_add_tool(name SOURCES ... [LINK ...])
function(kova_add_tool name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${KOVA_WARNING_FLAGS} ${KOVA_LANG_FLAGS})
  target_link_libraries(${name} PRIVATE ${ARG_LINK})
endfunction()

# kova_add_unittest(name SOURCES ... [LINK ...]): one GoogleTest binary, its
# tests registered with CTest.
function(kova_add_unittest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  find_package(GTest REQUIRED)
  include(GoogleTest)
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${KOVA_WARNING_FLAGS} ${KOVA_LANG_FLAGS})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()
