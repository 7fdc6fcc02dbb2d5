# Headers nearly every file of a target includes, compiled once per target
# (a precompiled header must be built with the target's own flags). They are
# only ever added: a file still includes what it uses, so it builds without
# them too.
set(LW_STANDARD_PCH_HEADERS
    <algorithm> <chrono> <cstdint> <expected> <functional> <map> <memory> <optional>
    <set> <string> <string_view> <unordered_map> <utility> <variant> <vector>)

# The standard headers (and, for a target of tests, GoogleTest's) as the
# target's precompiled header. LW_PCH=OFF builds without them, to check that
# every file includes what it needs.
option(LW_PCH "Precompile the standard, Qt and GoogleTest headers of each target" ON)
function(lw_precompile_headers target)
  if(NOT LW_PCH)
    return()
  endif()
  target_precompile_headers(${target} PRIVATE ${LW_STANDARD_PCH_HEADERS} ${ARGN})
endfunction()

# The helpers every module's tests share (one TemporaryFolder, one recording
# FactProvider, pack building): one library, built from one Support folder.
function(lw_add_test_support folder)
  cmake_parse_arguments(ARG "" "" "LIBRARIES" ${ARGN})
  if(NOT LW_BUILD_TESTS)
    return()
  endif()
  file(GLOB support_sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  add_library(LanternwickTestSupport STATIC ${support_sources})
  target_link_libraries(LanternwickTestSupport PUBLIC ${ARG_LIBRARIES} GTest::gtest)
  target_include_directories(LanternwickTestSupport PUBLIC ${PROJECT_SOURCE_DIR})
  lw_precompile_headers(LanternwickTestSupport <gtest/gtest.h>)
  set_property(GLOBAL PROPERTY LW_TEST_SUPPORT_FOLDER ${folder})
endfunction()

# The test programs of one module's Tests folder. Every file named
# <Something>Tests.cpp in it is picked up; they are linked together into one
# program named after the folder (Lanternwick/Model/Tests: LanternwickModelAllTests),
# so the module's headers, GoogleTest and the libraries are compiled and linked
# once rather than once a file. CTest still lists and runs every test by name,
# each in a process of its own.
#
# Files in the module's own Tests/Support (helpers only its tests need) are
# compiled once, into an object library (<module>TestHelpers) every program
# of the folder links, so
# a test environment they register is in each program.
#
# Files named after SERIAL measure wall-clock time (time limits of child
# processes), so each is a program of its own whose tests CTest runs alone
# rather than beside a machine full of other tests. EACH_ITS_OWN makes every
# file its own program (for a folder whose files set up different
# applications). The per-file settings below (lw_test_definitions,
# lw_test_dependencies) take a file's name, wherever it was linked.
function(lw_add_test_folder folder)
  cmake_parse_arguments(ARG "EACH_ITS_OWN" "" "LIBRARIES;SERIAL;PCH" ${ARGN})
  if(NOT LW_BUILD_TESTS)
    return()
  endif()
  file(GLOB test_sources CONFIGURE_DEPENDS ${folder}/*Tests.cpp)
  file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${folder})
  string(REGEX REPLACE "/?Tests$" "" module "${relative}")
  string(REPLACE "/" "" module "${module}")
  set(libraries ${ARG_LIBRARIES} LanternwickTestSupport GTest::gtest GTest::gtest_main Threads::Threads)

  get_property(shared_support GLOBAL PROPERTY LW_TEST_SUPPORT_FOLDER)
  set(support_sources "")
  if(NOT "${folder}/Support" STREQUAL "${shared_support}")
    file(GLOB support_sources CONFIGURE_DEPENDS ${folder}/Support/*.cpp)
  endif()
  # One precompiled header for the folder, built by its first target and
  # used by the others (all of them are compiled with the same flags).
  set(pch_owner "")
  if(support_sources)
    add_library(${module}TestHelpers OBJECT ${support_sources})
    target_link_libraries(${module}TestHelpers PUBLIC ${libraries})
    target_include_directories(${module}TestHelpers PRIVATE ${PROJECT_SOURCE_DIR})
    lw_test_folders(${module}TestHelpers)
    lw_precompile_headers(${module}TestHelpers <gtest/gtest.h> ${ARG_PCH})
    set(pch_owner ${module}TestHelpers)
    list(PREPEND libraries ${module}TestHelpers)
  endif()

  set(together "")
  set(own "")
  foreach(source IN LISTS test_sources)
    get_filename_component(name ${source} NAME_WE)
    if(ARG_EACH_ITS_OWN OR name IN_LIST ARG_SERIAL)
      list(APPEND own ${source})
      set_property(GLOBAL PROPERTY LW_TEST_PROGRAM_${name} ${name})
    else()
      list(APPEND together ${source})
      set_property(GLOBAL PROPERTY LW_TEST_PROGRAM_${name} ${module}AllTests)
    endif()
  endforeach()
  if(together)
    lw_add_test_program(${module}AllTests ${together} LIBRARIES ${libraries} PCH ${ARG_PCH} PCH_FROM ${pch_owner})
    if(NOT pch_owner)
      set(pch_owner ${module}AllTests)
    endif()
  endif()
  foreach(source IN LISTS own)
    get_filename_component(name ${source} NAME_WE)
    set(serial FALSE)
    if(name IN_LIST ARG_SERIAL)
      set(serial TRUE)
    endif()
    lw_add_test_program(${name} ${source} SERIAL ${serial} LIBRARIES ${libraries} PCH ${ARG_PCH} PCH_FROM ${pch_owner})
    if(NOT pch_owner)
      set(pch_owner ${name})
    endif()
  endforeach()
endfunction()

# The app finds its resources where it is installed; only tests read them
# from the source tree.
function(lw_test_folders target)
  target_compile_definitions(${target} PRIVATE LW_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}"
                                               LW_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                               LW_RESOURCES_DIR="${PROJECT_SOURCE_DIR}/LanternwickKit/Resources")
endfunction()

function(lw_add_test_program name)
  cmake_parse_arguments(ARG "" "SERIAL;PCH_FROM" "LIBRARIES;PCH" ${ARGN})
  if(NOT ARG_SERIAL)
    set(ARG_SERIAL FALSE)
  endif()
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  lw_test_folders(${name})
  if(ARG_PCH_FROM)
    if(LW_PCH)
      target_precompile_headers(${name} REUSE_FROM ${ARG_PCH_FROM})
    endif()
  else()
    lw_precompile_headers(${name} <gtest/gtest.h> ${ARG_PCH})
  endif()
  # Listed when CTest runs, so the tests of a program that failed to build
  # show as one failing <program>_NOT_BUILT and the rest still run.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "LW_TESTING=1" RUN_SERIAL ${ARG_SERIAL})
endfunction()

# The test program a test file was linked into (see lw_add_test_folder), or
# nothing when there is no such file.
function(lw_test_program file variable)
  get_property(program GLOBAL PROPERTY LW_TEST_PROGRAM_${file})
  if(program AND TARGET ${program})
    set(${variable} ${program} PARENT_SCOPE)
  else()
    set(${variable} "" PARENT_SCOPE)
  endif()
endfunction()

# Compile definitions for one test file (<file>.cpp in the given folder) only.
function(lw_test_definitions folder file)
  lw_test_program(${file} program)
  if(program)
    set_property(SOURCE ${folder}/${file}.cpp APPEND PROPERTY COMPILE_DEFINITIONS ${ARGN})
  endif()
endfunction()

# Targets the program holding a test file needs built first (programs the
# tests start).
function(lw_test_dependencies file)
  lw_test_program(${file} program)
  if(program)
    add_dependencies(${program} ${ARGN})
  endif()
endfunction()
