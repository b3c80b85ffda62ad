# Each library exports its own folder and nothing else. Sources include each other as
# "<folder>/<file>.h"; the include directory a library hands to its users is a directory in the
# build tree holding one link, named after the folder, to that folder. A source that includes a
# part its library does not link therefore fails to compile, and the layers of
# docs/architecture.md are the links of the CMake files.
function(vantelo_own_includes target)
  get_filename_component(folder "${CMAKE_CURRENT_SOURCE_DIR}" NAME)
  set(root "${PROJECT_BINARY_DIR}/include/${target}")
  file(MAKE_DIRECTORY "${root}")
  file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}" "${root}/${folder}" SYMBOLIC)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE "${root}")
  else()
    target_include_directories(${target} PUBLIC "${root}")
  endif()
endfunction()
