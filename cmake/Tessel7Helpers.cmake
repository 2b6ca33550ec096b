# Small helpers shared by the folders' CMakeLists: one test executable per test folder, labelled by
# subsystem, and the sources of a folder gathered by pattern.

# t7_test_folder(<name> LABEL <label> LIBS <libs...>)
# Builds every *.cpp of the calling folder into the test program <name> and registers its tests
# with CTest under the given label.
include(GoogleTest)

function(t7_test_folder name)
  cmake_parse_arguments(ARG "" "LABEL" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE t7testsupport GTest::gtest GTest::gmock GTest::gtest_main ${ARG_LIBS})
  gtest_discover_tests(${name}
    PROPERTIES LABELS ${ARG_LABEL}
    DISCOVERY_TIMEOUT 60)
endfunction()
