# Small helpers shared by the folders' CMakeLists: one test executable per test folder, labelled by
# subsystem, its sources gathered by pattern.
include(GoogleTest)

# Test code is compiled without optimisation or debug information: it spends its time in the
# libraries it tests, and compiling it is most of the build. Rebuild with T7_TEST_DEBUG_INFO=ON to
# step through a test in a debugger.
option(T7_TEST_DEBUG_INFO "Compile test programs with debug information" OFF)
if(T7_TEST_DEBUG_INFO)
  set(T7_TEST_COMPILE_OPTIONS -O0 -g)
else()
  set(T7_TEST_COMPILE_OPTIONS -O0 -g0)
endif()

# t7_counted_heap(<program>)
# Links the counted operator new and delete (luart/ceiling.h) into a program that hosts the engine,
# so that what the engine allocates for a scene counts against the memory ceiling.
function(t7_counted_heap program)
  target_link_libraries(${program} PRIVATE luart_counted_new)
endfunction()

# t7_test_folder(<name> LABEL <label> LIBS <libs...> [PROPERTIES <name> <value>...])
# Builds every *.cpp of the calling folder into the test program <name> (its main runs the tests in
# a device root of the process's own) and registers its tests with CTest under the given label,
# with the further test properties given.

function(t7_test_folder name)
  cmake_parse_arguments(ARG "" "LABEL" "LIBS;PROPERTIES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources})
  target_compile_options(${name} PRIVATE ${T7_TEST_COMPILE_OPTIONS})
  target_link_libraries(${name} PRIVATE t7testmain t7testsupport GTest::gtest GTest::gmock ${ARG_LIBS})
  t7_counted_heap(${name})
  gtest_discover_tests(${name}
    PROPERTIES LABELS ${ARG_LABEL} ${ARG_PROPERTIES}
    DISCOVERY_TIMEOUT 60)
endfunction()
