# Runs `questlist extract` on the fixture page and compares its output byte for byte.
# Usage: cmake -DQUESTLIST=<program> -DTESTDATA=<this folder> -P check_extract.cmake
execute_process(
  COMMAND ${QUESTLIST} extract --hr 40 --today 2010-04-10 ${TESTDATA}/quest_page.htm
  OUTPUT_VARIABLE actual
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "questlist extract failed (${status}): ${errors}")
endif()
file(READ ${TESTDATA}/quest_page.expected expected)
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "unexpected output:\n${actual}\nexpected:\n${expected}")
endif()

execute_process(
  COMMAND ${QUESTLIST} extract ${TESTDATA}/no_such_page.htm
  OUTPUT_VARIABLE actual
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(status EQUAL 0 OR NOT actual STREQUAL "" OR NOT errors MATCHES "no_such_page.htm")
  message(FATAL_ERROR "a missing page gave status ${status}, output '${actual}', errors '${errors}'")
endif()
