# Runs the program's `run` command as a user would: in a working directory holding the table
# Quest (made with the kura tool from the sample definition), on the sample site the program
# serves itself from the folder beside it.
# Usage: cmake -DQUESTLIST=<program> -DKURA=<kura tool> -DSOURCE_DIR=<project> -DWORK_DIR=<scratch> -P check_run.cmake
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(STRINGS ${SOURCE_DIR}/samples/quest.fields fields)
set(fieldArguments)
foreach(field IN LISTS fields)
  list(APPEND fieldArguments --field ${field})
endforeach()
execute_process(COMMAND ${KURA} create ${WORK_DIR}/Quest ${fieldArguments} RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "kura create failed (${status}): ${errors}")
endif()

execute_process(
  COMMAND ${QUESTLIST} run --tsv --hr 40 --today 2026-12-10 --sort QName
  WORKING_DIRECTORY ${WORK_DIR}
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
  message(FATAL_ERROR "questlist run failed (${status}): ${errors}")
endif()
string(REGEX MATCHALL "\n" lines "${output}")
list(LENGTH lines lineCount)
if(NOT lineCount EQUAL 365 OR NOT output MATCHES "^LV\t条件\tクエスト名" OR NOT output MATCHES "\n363件\n$")
  message(FATAL_ERROR "unexpected listing (${lineCount} lines):\n${output}")
endif()

# A site that refuses connections ends the run with the page and the reason.
execute_process(
  COMMAND ${QUESTLIST} run --site http://127.0.0.1:1
  WORKING_DIRECTORY ${WORK_DIR}
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 1 OR NOT output STREQUAL "" OR NOT errors MATCHES "questkaisn_l.htm: Connection refused")
  message(FATAL_ERROR "a refused site gave status ${status}, output '${output}', errors '${errors}'")
endif()

# Without a display the window is refused with a hint, instead of Qt aborting.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM ${QUESTLIST}
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 1 OR NOT errors MATCHES "questlist run")
  message(FATAL_ERROR "a window without a display gave status ${status}, errors '${errors}'")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
