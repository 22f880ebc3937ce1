# Includes run down the layers only (engine ← kit ← game ← frontend ← front ends ← app;
# front ends never include each other). Every target sees the whole source root, so the
# compiler would take an include that runs up: the build checks each layer's includes
# with source_check whenever a layer's source changes, and fails naming the file, the line
# and the include.
#
#   hunt_check_layer_rules(DIR...)
function(hunt_check_layer_rules)
    set(sources)
    foreach(dir ${ARGN})
        file(GLOB_RECURSE dir_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.h
             ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
        list(APPEND sources ${dir_sources})
    endforeach()
    set(stamp ${CMAKE_BINARY_DIR}/layer_rules.checked)
    add_custom_command(OUTPUT ${stamp}
                       COMMAND source_check layers ${PROJECT_SOURCE_DIR}
                       COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
                       DEPENDS source_check ${sources}
                       COMMENT "Checking that includes run down the layers")
    add_custom_target(layer_rules ALL DEPENDS ${stamp})
endfunction()
