// A glTF file as the model reader gets it from the glTF library, with the file measured
// first: the library believes what a file says about itself, so what could make it read
// past its data, recurse without end or fill the memory is refused before it parses.
// The file is read whole, at most kMaxGltfFileBytes; a binary file's chunks must lie
// inside it; its JSON nests no deeper than the game's other JSON files; the buffers and
// pictures it loads from other files are regular files of kMaxGltfLoadedBytes together.
// Pictures are not decoded (no model is drawn with a texture), but one whose header gives
// it more than kMaxPictureSide pixels a side refuses its file.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace tinygltf {
class Model;
}

namespace display {

inline constexpr std::size_t kMaxGltfFileBytes = 16u << 20;    // the shipped models are under 250 KB
inline constexpr std::size_t kMaxGltfLoadedBytes = 16u << 20;  // a file's other files, together
inline constexpr int kMaxPictureSide = 4096;                   // pixels

// Parses `file` (binary when it ends in .glb) into `model`; false with the reason in
// `error`, one line that quotes nothing of the file.
bool load_gltf(const std::filesystem::path& file, tinygltf::Model& model, std::string& error);

}  // namespace display
