# Runs PROGRAM with the file INPUT on standard input and fails unless its
# standard output equals the file EXPECTED byte for byte. Usage:
#   cmake -DPROGRAM=... -DINPUT=... -DEXPECTED=... -P CompareOutput.cmake
# EMULATOR, when given (a list), runs the program: qemu-user for a program
# built for another CPU.
execute_process(
  COMMAND ${EMULATOR} "${PROGRAM}"
  INPUT_FILE "${INPUT}"
  OUTPUT_VARIABLE actual
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} exited with ${status}")
endif()
file(READ "${EXPECTED}" expected)
if(NOT actual STREQUAL expected)
  get_filename_component(name "${INPUT}" NAME_WE)
  set(actualFile "${CMAKE_CURRENT_BINARY_DIR}/${name}.actual")
  file(WRITE "${actualFile}" "${actual}")
  message(FATAL_ERROR "Output differs from ${EXPECTED}; it was written to ${actualFile}")
endif()
