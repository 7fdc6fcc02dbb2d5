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
  set_property(GLOBAL PROPERTY LW_TEST_SUPPORT_FOLDER ${folder})
endfunction()

# Every file named <Something>Tests.cpp in a module's Tests folder becomes a
# test program of its own, so one suite that fails to build never hides the rest.
# Each links the shared test-support library; files in the module's own
# Tests/Support (helpers only its tests need) are linked into each of them. Programs
# named after SERIAL measure wall-clock time (time limits of child processes),
# so CTest runs them alone rather than beside a machine full of other tests.
function(lw_add_test_folder folder)
  cmake_parse_arguments(ARG "" "" "LIBRARIES;SERIAL" ${ARGN})
  if(NOT LW_BUILD_TESTS)
    return()
  endif()
  file(GLOB test_sources CONFIGURE_DEPENDS ${folder}/*Tests.cpp)
  get_property(shared_support GLOBAL PROPERTY LW_TEST_SUPPORT_FOLDER)
  set(support_sources "")
  if(NOT "${folder}/Support" STREQUAL "${shared_support}")
    file(GLOB support_sources CONFIGURE_DEPENDS ${folder}/Support/*.cpp)
  endif()
  foreach(source IN LISTS test_sources)
    get_filename_component(name ${source} NAME_WE)
    add_executable(${name} ${source} ${support_sources})
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} LanternwickTestSupport GTest::gtest GTest::gtest_main
                                          Threads::Threads)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    # The app finds its resources where it is installed; only tests read
    # them from the source tree.
    target_compile_definitions(${name} PRIVATE LW_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}"
                                               LW_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                               LW_RESOURCES_DIR="${PROJECT_SOURCE_DIR}/LanternwickKit/Resources")
    set(serial FALSE)
    if(name IN_LIST ARG_SERIAL)
      set(serial TRUE)
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT "LW_TESTING=1" RUN_SERIAL ${serial})
  endforeach()
endfunction()
