cmake_minimum_required(VERSION 3.25)
# cmake -DSOURCE_DIR=<repository> -P check_layers.cmake
#
# The layers of src/, bottom up. A folder may include the headers of its own layer and
# of the layers before it, and its library may link only those; anything else is an
# upward call and goes through an interface the world layer installs (kernel/uplink.h).
# A new folder under src/ is added here, at the place its calls allow.
set(KOV_LAYERS
  platform
  kernel
  # engines
  objects
  terrain
  # simulation subsystems: the network session first (clocks, flight and entities ask
  # whether a network game runs), then the others in their order of building
  net
  motion
  flight
  autopilot
  mission
  cockpit
  sound
  # the entity framework, whose components come from the subsystems
  entity
  # cameras and the Scene
  view
  # the top of the simulation
  world
  # front end, cockpit renderer and shell
  menu
  cockpitview
  shell)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

set(failures 0)

function(layer_rank folder out)
  list(FIND KOV_LAYERS "${folder}" rank)
  set(${out} ${rank} PARENT_SCOPE)
endfunction()

file(GLOB folders LIST_DIRECTORIES true RELATIVE "${SOURCE_DIR}/src" "${SOURCE_DIR}/src/*")
foreach(folder ${folders})
  if(NOT IS_DIRECTORY "${SOURCE_DIR}/src/${folder}")
    continue()
  endif()
  layer_rank(${folder} rank)
  if(rank EQUAL -1)
    message(SEND_ERROR "src/${folder} is in no layer: add it to KOV_LAYERS in tests/layers/check_layers.cmake")
    math(EXPR failures "${failures} + 1")
    continue()
  endif()

  # Includes.
  file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/src/${folder}/*.h" "${SOURCE_DIR}/src/${folder}/*.cpp"
       "${SOURCE_DIR}/src/${folder}/*.c")
  foreach(source ${sources})
    file(STRINGS "${SOURCE_DIR}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[A-Za-z0-9_]+/")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([A-Za-z0-9_]+)/.*$" "\\1" target "${line}")
      layer_rank(${target} targetRank)
      if(targetRank EQUAL -1)
        continue()  # not a folder of src/ (a relative include below the file's own folder)
      endif()
      if(targetRank GREATER rank)
        string(STRIP "${line}" shown)
        message(SEND_ERROR "${source}: ${shown} reaches up from ${folder} to ${target}")
        math(EXPR failures "${failures} + 1")
      endif()
    endforeach()
  endforeach()

  # Libraries.
  if(EXISTS "${SOURCE_DIR}/src/${folder}/CMakeLists.txt")
    file(READ "${SOURCE_DIR}/src/${folder}/CMakeLists.txt" text)
    string(REGEX MATCHALL "kov_[a-z0-9_]+" libraries "${text}")
    foreach(library ${libraries})
      string(REGEX REPLACE "^kov_" "" target "${library}")
      if(target STREQUAL "subsystem" OR target STREQUAL "library")
        continue()
      endif()
      layer_rank(${target} targetRank)
      if(targetRank EQUAL -1)
        message(SEND_ERROR "src/${folder}/CMakeLists.txt names ${library}, which is no layer's library")
        math(EXPR failures "${failures} + 1")
      elseif(targetRank GREATER rank)
        message(SEND_ERROR "src/${folder}/CMakeLists.txt links ${library} above it")
        math(EXPR failures "${failures} + 1")
      endif()
    endforeach()
  endif()
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} upward dependencies")
endif()
message(STATUS "Every include and library link goes down the layers")
