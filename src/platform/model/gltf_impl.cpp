// The one translation unit that compiles the glTF library's code.
#include <fstream> // its file writers use std::ofstream without including it when the file callbacks are off

#define TINYGLTF_IMPLEMENTATION
#include "platform/model/gltf.h"
