# In the fuzz build Ogg Vorbis files are decoded by Debian's libogg and libvorbis compiled
# from their source packages (scripts/fuzz unpacks them and names the trees in
# HUNT_FUZZ_OGG_SOURCE and HUNT_FUZZ_VORBIS_SOURCE) with the fuzzer's coverage hooks and
# AddressSanitizer, so that the sound target's inputs steer and check the decoder itself,
# not only our reader around it. UndefinedBehaviorSanitizer checks our code alone: the
# decoder's arithmetic is Xiph's to answer for.
set(ogg ${HUNT_FUZZ_OGG_SOURCE})
set(vorbis ${HUNT_FUZZ_VORBIS_SOURCE})

# Ogg's types header as its configure writes it where <stdint.h> is.
set(INCLUDE_INTTYPES_H 0)
set(INCLUDE_STDINT_H 1)
set(INCLUDE_SYS_TYPES_H 0)
foreach(bits 16 32 64)
    set(SIZE${bits} int${bits}_t)
    set(USIZE${bits} uint${bits}_t)
endforeach()
configure_file(${ogg}/include/ogg/config_types.h.in ${CMAKE_BINARY_DIR}/fuzz-ogg/ogg/config_types.h @ONLY)

add_library(fuzz_ogg STATIC ${ogg}/src/bitwise.c ${ogg}/src/framing.c)
target_include_directories(fuzz_ogg SYSTEM PUBLIC ${ogg}/include ${CMAKE_BINARY_DIR}/fuzz-ogg)

# The decoder and vorbisfile, without the encoder.
set(vorbis_sources mdct smallft block envelope window lsp lpc analysis synthesis psy info floor1 floor0 res0
                   mapping0 registry codebook sharedbook lookup bitrate vorbisfile)
list(TRANSFORM vorbis_sources PREPEND ${vorbis}/lib/)
list(TRANSFORM vorbis_sources APPEND .c)
add_library(fuzz_vorbis STATIC ${vorbis_sources})
target_include_directories(fuzz_vorbis SYSTEM PUBLIC ${vorbis}/include PRIVATE ${vorbis}/lib)
target_link_libraries(fuzz_vorbis PUBLIC fuzz_ogg m)
foreach(lib fuzz_ogg fuzz_vorbis)
    target_compile_options(${lib} PRIVATE -fno-sanitize=undefined -w)
endforeach()
add_library(PkgConfig::VORBISFILE ALIAS fuzz_vorbis)
