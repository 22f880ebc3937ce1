# Included before the layers when HUNT_FUZZ is on: every library is built with the
# fuzzer's coverage hooks and the address and undefined-behaviour sanitizers, so a fuzz
# target sees (and stops at) faults anywhere below it. The targets themselves add the
# libFuzzer driver in fuzz/CMakeLists.txt.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "HUNT_FUZZ needs clang (libFuzzer): configure with CC=clang CXX=clang++")
endif()
# Without the function-type check: clang 14 cannot emit it together with the coverage
# tables for coroutine bodies ("Cannot represent a difference across sections").
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function
                    -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
