# The window program started without a display: one line, and exit status 1.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
                        ${PROGRAM}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
if(NOT status STREQUAL "1")
  message(FATAL_ERROR "exit status ${status}, not 1; stderr:\n${err}")
endif()
if(NOT out STREQUAL "" OR NOT err MATCHES "^ringjump: no display[^\n]*\n$")
  message(FATAL_ERROR "not the one line expected; stdout:\n${out}\nstderr:\n${err}")
endif()
