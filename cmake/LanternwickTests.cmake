# Every file named <Something>Tests.cpp in a module's Tests folder becomes a
# test program of its own, so one suite that fails to build never hides the rest.
# Files in Tests/Support are shared helpers linked into each of them.
function(lw_add_test_folder folder)
  cmake_parse_arguments(ARG "" "" "LIBRARIES" ${ARGN})
  if(NOT LW_BUILD_TESTS)
    return()
  endif()
  file(GLOB test_sources CONFIGURE_DEPENDS ${folder}/*Tests.cpp)
  file(GLOB support_sources CONFIGURE_DEPENDS ${folder}/Support/*.cpp)
  foreach(source IN LISTS test_sources)
    get_filename_component(name ${source} NAME_WE)
    add_executable(${name} ${source} ${support_sources})
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gtest_main Threads::Threads)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_definitions(${name} PRIVATE LW_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}"
                                               LW_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT "LW_TESTING=1")
  endforeach()
endfunction()
