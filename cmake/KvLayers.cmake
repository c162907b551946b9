# kv_check_layers(TARGET ROOT SPEC): before TARGET builds, scripts/folder_graph.py checks that the
# folders under ROOT (a path from the source root) include only their own layer's folders and
# those below, without a cycle. SPEC names the layers from the bottom up, "a<b,c<d", folders of
# one layer separated by commas. A wrong include fails the build with the include named.
find_package(Python3 COMPONENTS Interpreter REQUIRED)

function(kv_check_layers target root spec)
  file(GLOB_RECURSE code CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${root}/*.h
       ${CMAKE_SOURCE_DIR}/${root}/*.cpp)
  string(MAKE_C_IDENTIFIER "${root}" name)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}_layers.checked)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/folder_graph.py ${root} --layers
            "${spec}"
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${code} ${CMAKE_SOURCE_DIR}/scripts/folder_graph.py
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    COMMENT "Checking that the folders of ${root} include only their layer and below"
    VERBATIM)
  add_custom_target(${name}_layers DEPENDS ${stamp})
  add_dependencies(${target} ${name}_layers)
endfunction()
