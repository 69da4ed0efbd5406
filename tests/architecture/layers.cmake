# Fails when a source file includes a header of a layer it must not know:
# the folders are the layers (docs/architecture.md), and each may use only
# those below it. Outside the model, only the model's public headers.
#
#   cmake -DSOURCE_DIR=... -P layers.cmake
cmake_minimum_required(VERSION 3.25)

# Per folder, the project folders its files may include from.
set(allowed_text model)
set(allowed_platform "")
set(allowed_study model text study)
set(allowed_formats model text platform study formats)
set(allowed_view model text formats study view)
set(allowed_app model text platform study formats view app)
set(allowed_cli model text platform study formats view cli)
set(allowed_python model text platform study formats view python)
# The model's headers that the rest of the tool may include.
set(public_model model/ring.h model/ring_batch.h model/arith/fault.h model/physics/constants.h model/physics/energy.h
                 model/physics/parameters.h model/physics/state.h)
set(layers model text platform study formats view app cli python tests bench)

set(violations "")
foreach(folder text platform study formats view app cli python)
  file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(file ${files})
    file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^#include \"[a-z_]+/")
    foreach(line ${includes})
      string(REGEX MATCH "\"([a-z_]+)/[^\"]*\"" header "${line}")
      set(header ${CMAKE_MATCH_0})
      string(REPLACE "\"" "" header "${header}")
      set(target ${CMAKE_MATCH_1})
      if(NOT target IN_LIST layers)
        continue()  # a folder of the file's own (view/plots) or a library's
      endif()
      if(NOT target IN_LIST allowed_${folder})
        list(APPEND violations "${file}: ${header} (${folder}/ does not use ${target}/)")
      elseif(target STREQUAL "model" AND NOT header IN_LIST public_model)
        list(APPEND violations "${file}: ${header} (not one of the model's public headers)")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Includes across the layers:\n  ${text}")
endif()
