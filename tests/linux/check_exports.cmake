# Checks that LIBRARY defines exactly the six JNI functions in its dynamic
# symbol table. Run with: cmake -DNM=<nm> -DLIBRARY=<file> -P check_exports.cmake
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${listing}")
set(found)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^.* " "" symbol "${line}")
  list(APPEND found ${symbol})
endforeach()
list(SORT found)
set(expected
  JNI_OnLoad
  Java_com_corvanite_input_gamepad_NativeGamepad_detectDevices
  Java_com_corvanite_input_gamepad_NativeGamepad_init
  Java_com_corvanite_input_gamepad_NativeGamepad_numDevices
  Java_com_corvanite_input_gamepad_NativeGamepad_processEvents
  Java_com_corvanite_input_gamepad_NativeGamepad_shutdown)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "exported symbols differ\n  expected: ${expected}\n  actual:   ${found}")
endif()
message(STATUS "exports: ${found}")
