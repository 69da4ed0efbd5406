# Installs the build into a scratch prefix, as `cmake --install` does for a
# user, and checks that both programs, the menu entry, the metadata and the
# icon in every size are where desktops look for them.
# Arguments: BUILD_DIR, PREFIX, BINDIR, DATADIR, APP_ID, ICON_SIZES, DOCS (the guide was built).
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cmake --install failed")
endif()

set(expected
  "${BINDIR}/ringjump" "${BINDIR}/ringjump-cli"
  "${DATADIR}/applications/${APP_ID}.desktop"
  "${DATADIR}/metainfo/${APP_ID}.metainfo.xml"
  "${DATADIR}/icons/hicolor/scalable/apps/${APP_ID}.svg"
  "${DATADIR}/bash-completion/completions/ringjump-cli")
# The man pages and the guide, where the build made them.
if(DOCS)
  list(APPEND expected "${DATADIR}/man/man1/ringjump-cli.1" "${DATADIR}/man/man1/ringjump.1"
       "${DATADIR}/doc/ringjump/html/index.html" "${DATADIR}/doc/ringjump/html/fitting.html")
  # man finds the page under the prefix, as it does under ~/.local or /usr/local.
  find_program(MAN man)
  if(MAN)
    execute_process(COMMAND "${MAN}" -M "${PREFIX}/${DATADIR}/man" -w ringjump-cli RESULT_VARIABLE missing
                    OUTPUT_QUIET ERROR_QUIET)
    if(missing)
      message(SEND_ERROR "man -w ringjump-cli does not find the installed page")
    endif()
  endif()
endif()
foreach(size ${ICON_SIZES})
  list(APPEND expected "${DATADIR}/icons/hicolor/${size}x${size}/apps/${APP_ID}.png")
endforeach()
foreach(file ${expected})
  if(NOT EXISTS "${PREFIX}/${file}")
    message(SEND_ERROR "not installed: ${file}")
  endif()
endforeach()
