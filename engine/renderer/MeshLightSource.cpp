/*
 * Keeps the installed light source in one file-scope pointer, which get returns and install
 * overwrites.
 */
#include "renderer/MeshLightSource.h"

namespace kiln {

namespace {
MeshLightSource* g_meshLightSource = nullptr;
} // namespace

MeshLightSource* MeshLightSource::get() { return g_meshLightSource; }

void MeshLightSource::install(MeshLightSource* source) { g_meshLightSource = source; }

} // namespace kiln
