/*
 * Hands the bytes to std::fwrite unchanged; a short count means failure.
 */
#include "io/StreamText.h"

std::size_t WriteStreamBytes(std::FILE* stream, const char* data, std::size_t size)
{
    return std::fwrite(data, 1, size, stream);
}
