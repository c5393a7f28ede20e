// src/platform/model/gltf.h
// The glTF library as this engine builds it: models carry no textures, so no
// image decoding or writing; files are read by the caller, not the library.
#pragma once

#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NO_FS
#include <tiny_gltf.h>
