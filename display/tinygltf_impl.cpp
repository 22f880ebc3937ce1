// The browser's build has no compiled tinygltf or stb libraries as Debian ships for the
// desktop: their implementations are compiled here, once, from Debian's headers. The
// model files read through tinygltf, which reads pictures with stb_image and writes them
// with stb_image_write; png_file.cpp writes screenshots with the same stb_image_write.
#ifdef __EMSCRIPTEN__
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define TINYGLTF_IMPLEMENTATION
#include <tiny_gltf.h>
#endif
