#pragma once

// Plain base64 (standard alphabet, "=" padding, no line breaks) over
// caller-sized buffers: the sizes come first, then the conversion.
namespace kiln::extra {

// Bytes needed to encode `length` bytes, the terminating zero included.
int Base64encode_len(int length);
// Writes the text and a terminating zero; answers the characters written plus one.
int Base64encode(char* output, const char* input, int length);

// Bytes needed to decode the leading run of alphabet characters of `text`
// (a zero-terminated string), the terminating zero included.
int Base64decode_len(const char* text);
// Decodes that leading run; writes a zero after the bytes and answers their count.
int Base64decode(char* output, const char* text);

// The same over a text of known length (zero bytes end the input too).
int Base64decode_len(const char* text, int length);
int Base64decode(char* output, const char* text, int length);

} // namespace kiln::extra
