#pragma once

namespace kiln {

class Configuration;
struct GPUInfo;

// What the current GL context reports: vendor, renderer, version, extension
// text and limits. A limit the context rejects reads 0 and leaves no GL error.
GPUInfo queryGPUInfo();

// Queries the current GL context and hands the answer to the configuration
// (its GPU fields and "gl.*" keys).
void gatherGPUInfo(Configuration* configuration);

} // namespace kiln
