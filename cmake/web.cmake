# The WebAssembly build's libraries, in place of the native finds: the compiled ones as
# scripts/web builds them from Debian's source packages into HUNT_WEB_DEPS, the header-only
# ones from Debian's own headers (their installed CMake files point at the native build).
set(HUNT_WEB_DEPS "${PROJECT_SOURCE_DIR}/build/web/deps" CACHE PATH "The libraries built for wasm by scripts/web")
if(NOT EXISTS "${HUNT_WEB_DEPS}/lib/libBulletDynamics.a")
    message(FATAL_ERROR "No wasm libraries in ${HUNT_WEB_DEPS}: build with scripts/web build")
endif()

# Only the headless game so far, run by Node.js.
set(HUNT_BUILD_TESTS OFF)
set(HUNT_BUILD_BENCH OFF)
set(HUNT_CHECK_HEADERS OFF)

# C++ exceptions as wasm exceptions, everywhere; the libraries were built the same way.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)

# Emscripten's libc++ has the coroutine library only as <experimental/coroutine>:
# web/compat/coroutine names it in std, and clang's warning about that is expected.
include_directories(SYSTEM ${PROJECT_SOURCE_DIR}/web/compat)
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-deprecated-experimental-coroutine>)

# CMake has no whole-archive link feature for Emscripten; its linker takes the GNU flags.
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)

# Debian's header-only libraries. /usr/include itself is not on the path (its C headers
# are the host's), only links to the libraries' own folders.
set(HUNT_WEB_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
foreach(dir glm nlohmann fmt spdlog CLI)
    if(NOT EXISTS /usr/include/${dir})
        message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/web build")
    endif()
    file(MAKE_DIRECTORY ${HUNT_WEB_HEADERS})
    file(CREATE_LINK /usr/include/${dir} ${HUNT_WEB_HEADERS}/${dir} SYMBOLIC)
endforeach()

# tinygltf is one header (its implementation compiled once in display/tinygltf_impl.cpp).
file(CREATE_LINK /usr/include/tiny_gltf.h ${HUNT_WEB_HEADERS}/tiny_gltf.h SYMBOLIC)

function(hunt_web_headers target)
    add_library(${target} INTERFACE IMPORTED GLOBAL)
    set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${HUNT_WEB_HEADERS}")
endfunction()
hunt_web_headers(glm::glm)
hunt_web_headers(nlohmann_json::nlohmann_json)
hunt_web_headers(CLI11::CLI11)
hunt_web_headers(fmt::fmt)
set_target_properties(fmt::fmt PROPERTIES INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY=1)
hunt_web_headers(spdlog::spdlog)
set_target_properties(spdlog::spdlog PROPERTIES INTERFACE_COMPILE_DEFINITIONS SPDLOG_FMT_EXTERNAL
                                                INTERFACE_LINK_LIBRARIES fmt::fmt)
add_library(PkgConfig::STB INTERFACE IMPORTED GLOBAL)
set_target_properties(PkgConfig::STB PROPERTIES INTERFACE_INCLUDE_DIRECTORIES /usr/include/stb)
# No threads in this build: the standard library's locks do nothing.
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)

# The compiled libraries.
function(hunt_web_library target include)
    add_library(${target} INTERFACE IMPORTED GLOBAL)
    list(TRANSFORM ARGN PREPEND "${HUNT_WEB_DEPS}/lib/lib")
    list(TRANSFORM ARGN APPEND ".a")
    set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${HUNT_WEB_DEPS}/include/${include}"
                                               INTERFACE_LINK_LIBRARIES "${ARGN}")
endfunction()
hunt_web_library(SQLite::SQLite3 "" sqlite3)
hunt_web_library(PkgConfig::BULLET bullet BulletDynamics BulletCollision LinearMath)
hunt_web_library(SDL2::SDL2 SDL2 SDL2)
hunt_web_library(PkgConfig::VORBISFILE "" vorbisfile vorbis ogg)
# Emscripten's sysroot carries SDL 1's headers on its system path: SDL2's go first.
set_target_properties(SDL2::SDL2 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "" INTERFACE_COMPILE_OPTIONS
                                            "-I${HUNT_WEB_DEPS}/include/SDL2")
set(RECAST_INCLUDE_DIR ${HUNT_WEB_DEPS}/include/recastnavigation)
foreach(lib Recast Detour DetourCrowd)
    list(APPEND RECAST_LIBRARIES ${HUNT_WEB_DEPS}/lib/lib${lib}.a)
endforeach()
# Dear ImGui's core, and its SDL2 and OpenGL 3 back ends as sources for display/ to compile.
hunt_web_library(PkgConfig::IMGUI imgui imgui)
set(IMGUI_INCLUDE_DIR ${HUNT_WEB_DEPS}/include/imgui)
set(IMGUI_BACKEND_DIR ${HUNT_WEB_DEPS}/include/imgui/backends)
