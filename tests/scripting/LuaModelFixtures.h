#pragma once

struct lua_State;

namespace kiln::test {

// Adds the model and pixel helpers to the table on top of the stack (the
// scripts' kiln_test table):
//   write_c3b(path, major, minor)  the 3D tests' sample model in that binary layout
//   write_c3t(path, version)       the same model as a text document of the version
//   write_png(path, w, h, r, g, b[, a])  a one-colour image
//   pixel(x, y)                    r, g, b, a of the frame drawn last (origin bottom-left)
// The writers answer the path, or raise an error when the file cannot be written.
void addModelHelpers(lua_State* L);

} // namespace kiln::test
