# One CTest entry per GoogleTest suite of a test program, so that `ctest -R Suite` runs one suite
# and suites run side by side. Under Wine every process start costs up to a second, so a suite
# is the unit rather than a single test.
#
#   glintpost_test_suites(TARGET TESTS_VAR [RUNNER cmd...] [EXCLUDE pattern...])
#
# The suites are read from the program's sources (TEST and TEST_F), again whenever a source
# changes. Each runs as "TARGET.Suite" through RUNNER; the gtest patterns of EXCLUDE stay out of
# every entry (they run elsewhere). TESTS_VAR receives the names of the entries, for their
# properties. "TARGET.every_test_in_a_suite" fails when the
# program holds a test that no entry runs (a kind of test the reading does not know), so that
# none is skipped unseen. The program joins unit_test_programs, which a build of the unit tests
# alone builds.
#
# The program's own sources compile at -O1: at -O3 GoogleTest's macros took two and a half times
# as long to compile, and the code under test lies in the libraries, optimised as shipped.
function(glintpost_test_suites target tests_var)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "RUNNER;EXCLUDE")
  target_compile_options(${target} PRIVATE -O1)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(suites)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
    file(STRINGS ${path} lines REGEX "^TEST(_F)?\\(")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^TEST(_F)?\\(([A-Za-z0-9_]+),.*" "\\2" suite "${line}")
      list(APPEND suites ${suite})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES suites)
  list(SORT suites)

  string(REPLACE ";" ":" excluded "${arg_EXCLUDE}")
  set(every ${arg_EXCLUDE})
  set(tests)
  foreach(suite IN LISTS suites)
    list(APPEND every "${suite}.*")
    if("${suite}.*" IN_LIST arg_EXCLUDE)
      continue()
    endif()
    set(filter "${suite}.*")
    if(excluded)
      string(APPEND filter "-${excluded}")
    endif()
    add_test(NAME ${target}.${suite}
      COMMAND ${arg_RUNNER} $<TARGET_FILE:${target}> --gtest_filter=${filter})
    list(APPEND tests ${target}.${suite})
  endforeach()

  # The listing of the tests outside every entry and every exclusion: empty, or a test's line,
  # which gtest indents.
  string(REPLACE ";" ":" every "${every}")
  add_test(NAME ${target}.every_test_in_a_suite
    COMMAND ${arg_RUNNER} $<TARGET_FILE:${target}> --gtest_list_tests --gtest_filter=-${every})
  set_tests_properties(${target}.every_test_in_a_suite PROPERTIES
    FAIL_REGULAR_EXPRESSION "\n  [A-Za-z0-9_]")
  list(APPEND tests ${target}.every_test_in_a_suite)
  set(${tests_var} ${tests} PARENT_SCOPE)

  if(NOT TARGET unit_test_programs)
    add_custom_target(unit_test_programs)
  endif()
  add_dependencies(unit_test_programs ${target})
endfunction()
