#pragma once

// Number readers shared by the value, legacy-string and brace-form parsers.
namespace kiln {
namespace textnum {

// The standard atoi reading (blanks, sign, digits up to the first other
// character; 0 without digits), clamped to the int range instead of
// overflowing.
int readInt(const char* text);

// The engine's number reading (utils::atof: at most seven digits after the
// point), so that property-list numbers read the same everywhere.
double readDouble(const char* text);

// double to float without the undefined behaviour of narrowing a finite
// number beyond the float range: such numbers become infinities.
float narrowToFloat(double d);

} // namespace textnum
} // namespace kiln
