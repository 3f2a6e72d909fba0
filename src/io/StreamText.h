// Text on the standard streams of the command line.
#pragma once

#include <cstddef>
#include <cstdio>

// Writes `size` bytes of UTF-8 text to `stream` as std::fwrite does and
// returns how many were written. On Windows a stream that is a console
// gets the text as its letters (the console's code page would show the
// UTF-8 of a "ü" as two other letters); a file or a pipe gets the bytes.
std::size_t WriteStreamBytes(std::FILE* stream, const char* data, std::size_t size);
