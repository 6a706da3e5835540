# fast_lane(TARGET LABEL): the tests gtest_discover_tests found in TARGET,
# labelled LABEL there, go into the fast lane too. Discovery runs when ctest
# starts, and a label list given through its PROPERTIES keeps only its
# first entry; so a file ctest reads after discovery labels the tests it
# listed again, with both.
function(fast_lane target label)
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_fast_lane.cmake)
  file(WRITE ${file} "foreach(test IN LISTS ${target}_TESTS)\n"
                     "  set_tests_properties(\"\${test}\" PROPERTIES LABELS \"${label};fast\")\n"
                     "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()
