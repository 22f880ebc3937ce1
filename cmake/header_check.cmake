# Every header compiles on its own: for each header under a folder, a source file that
# includes only that header is generated at configure time and checked by the compiler
# (syntax and semantics, no code generated) in an object library built with the rest. A
# header that leans on an include its users happen to make first breaks the build here,
# naming the header.
#
#   hunt_check_headers(DIR TARGET)
#
# checks every .h under DIR (relative to the project root) in the object library
# DIR_headers, compiled much as TARGET's own sources are: with its include paths and
# definitions, and what it links.
function(hunt_check_headers dir target)
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/${dir}/*.h)
    if(NOT headers)
        return()
    endif()
    set(sources)
    foreach(header ${headers})
        set(source ${CMAKE_BINARY_DIR}/header_check/${header}.cpp)
        # Written only when its text changes, so a configure run rebuilds nothing.
        file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${header}\"\n" @ONLY)
        list(APPEND sources ${source})
    endforeach()
    set(check ${dir}_headers)
    add_library(${check} OBJECT ${sources})
    target_include_directories(${check} PRIVATE ${PROJECT_SOURCE_DIR})
    # A library lends its usage requirements (through which its own dependencies reach the
    # check, wherever they were found); a program lends the libraries it links.
    get_target_property(type ${target} TYPE)
    if(type STREQUAL EXECUTABLE)
        get_target_property(libraries ${target} LINK_LIBRARIES)
        if(libraries)
            target_link_libraries(${check} PRIVATE ${libraries})
        endif()
    else()
        target_link_libraries(${check} PRIVATE ${target})
    endif()
    get_target_property(includes ${target} INCLUDE_DIRECTORIES)
    if(includes)
        target_include_directories(${check} PRIVATE ${includes})
    endif()
    get_target_property(definitions ${target} COMPILE_DEFINITIONS)
    if(definitions)
        target_compile_definitions(${check} PRIVATE ${definitions})
    endif()
    hunt_warnings(${check})
    # Checked, not compiled: nothing links these objects.
    set_target_properties(${check} PROPERTIES CXX_COMPILER_LAUNCHER ${PROJECT_SOURCE_DIR}/cmake/syntax_only.sh)
endfunction()

# Checks the headers of every layer folder against its library (`engine/` against
# `engine_lib`); a folder with headers and no such library is a configure error, so a new
# layer cannot go unchecked.
function(hunt_check_layer_headers)
    foreach(dir ${ARGN})
        file(GLOB_RECURSE headers ${PROJECT_SOURCE_DIR}/${dir}/*.h)
        if(NOT headers)
            continue()
        endif()
        if(NOT TARGET ${dir}_lib)
            message(FATAL_ERROR "${dir}/ has headers but no ${dir}_lib target to check them with")
        endif()
        hunt_check_headers(${dir} ${dir}_lib)
    endforeach()
endfunction()
