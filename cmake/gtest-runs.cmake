# How CTest runs a GoogleTest program: each program once, or in a few runs side by side, each run
# a process for its cases (a program start costs a Wine start here, and the sanitizers' natively:
# one process per case spent most of the test time starting processes, 556 s where 183 s ran the
# same cases under wine64). A run's failure names its failing cases in the program's output, which
# CTest shows on failure (tools/test asks for it).
#
# With QUORVEL_TESTS_PER_CASE=ON (for finding one case's trouble, or a report per case) every case
# is a test of its own again, with the same filters and properties.
#
#   quorvel_gtest_runs(TARGET [NAME NAME] [FILTER FILTER] [SHARDS N] [RUN_TIMEOUT SECONDS]
#                      [PROPERTIES ...])
#     NAME        the run's test name (default TARGET); with SHARDS, "NAME-I-of-N"
#     FILTER      a --gtest_filter (default all cases)
#     SHARDS      runs side by side that share the cases out (GoogleTest's sharding)
#     RUN_TIMEOUT a run's time-out, in place of the TIMEOUT among PROPERTIES, which is a case's
#     PROPERTIES  test properties for each run (or each case)
# Each run also writes GoogleTest's report of its cases to test-results/NAME.xml in the build
# folder, from which tools/test counts them.
option(QUORVEL_TESTS_PER_CASE "CTest runs each GoogleTest case in a process of its own" OFF)

function(quorvel_gtest_runs target)
  cmake_parse_arguments(PARSE_ARGV 1 run "" "NAME;FILTER;SHARDS;RUN_TIMEOUT" "PROPERTIES")
  if(NOT run_NAME)
    set(run_NAME ${target})
  endif()
  if(NOT run_FILTER)
    set(run_FILTER "*")
  endif()
  if(NOT run_SHARDS)
    set(run_SHARDS 1)
  endif()
  if(QUORVEL_TESTS_PER_CASE)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 120 TEST_FILTER "${run_FILTER}"
      PROPERTIES ${run_PROPERTIES})
    return()
  endif()
  foreach(index RANGE 1 ${run_SHARDS})
    set(name ${run_NAME})
    if(run_SHARDS GREATER 1)
      set(name ${run_NAME}-${index}-of-${run_SHARDS})
    endif()
    set(report ${CMAKE_BINARY_DIR}/test-results/${name}.xml)
    if(CMAKE_CROSSCOMPILING AND NOT CMAKE_HOST_WIN32)
      # Wine sees this machine's root as drive Z:.
      set(report Z:${report})
    endif()
    add_test(NAME ${name} COMMAND ${target} --gtest_filter=${run_FILTER}
      --gtest_output=xml:${report})
    if(run_PROPERTIES)
      set_tests_properties(${name} PROPERTIES ${run_PROPERTIES})
    endif()
    if(run_RUN_TIMEOUT)
      set_tests_properties(${name} PROPERTIES TIMEOUT ${run_RUN_TIMEOUT})
    endif()
    if(run_SHARDS GREATER 1)
      math(EXPR shard "${index} - 1")
      set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT_MODIFICATION
        GTEST_SHARD_INDEX=set:${shard} GTEST_TOTAL_SHARDS=set:${run_SHARDS})
    endif()
  endforeach()
endfunction()
