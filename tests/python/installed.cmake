# Installs the Python package as `cmake --install` does for a user, and
# imports it from there with the build folder out of reach: into a scratch
# prefix (the package in PACKAGE_DIR below it), and into a scratch user base
# as `cmake --install build --prefix ~/.local` does (the package in the user
# site, which the interpreter reads without PYTHONPATH).
# Arguments: BUILD_DIR, PREFIX, PACKAGE_DIR, PYTHON.
function(install_and_import prefix expected_dir)
  file(REMOVE_RECURSE "${prefix}")
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}" --component python
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cmake --install failed")
  endif()
  execute_process(
    COMMAND "${PYTHON}" -c
            "import ringjump; r = ringjump.Ring(); r.step(1000); assert r.positions.shape == (40, 2); print(ringjump.__file__)"
    WORKING_DIRECTORY "${prefix}" OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "import ringjump from the installed package failed:\n${err}")
  endif()
  string(FIND "${out}" "${expected_dir}/ringjump/__init__.py" at)
  if(NOT at EQUAL 0)
    message(FATAL_ERROR "ringjump was imported from ${out}, not from ${expected_dir}")
  endif()
  foreach(file __init__.pyi _core.pyi py.typed)
    if(NOT EXISTS "${expected_dir}/ringjump/${file}")
      message(FATAL_ERROR "${file} was not installed")
    endif()
  endforeach()
endfunction()

set(ENV{PYTHONPATH} "${PREFIX}/system/${PACKAGE_DIR}")
install_and_import("${PREFIX}/system" "${PREFIX}/system/${PACKAGE_DIR}")

# The user base: where --prefix ~/.local installs, with PYTHONUSERBASE
# standing for ~/.local.
unset(ENV{PYTHONPATH})
set(ENV{PYTHONUSERBASE} "${PREFIX}/user")
execute_process(COMMAND "${PYTHON}" -c "import site; print(site.getusersitepackages())"
                OUTPUT_VARIABLE user_site OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
install_and_import("${PREFIX}/user" "${user_site}")
