#include "DhxFile.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include "core/wire/LinkFormat.h"

namespace Zqt52
{

namespace
{

std::string Record(int byteCount, int address, int type, const std::string& data)
{
    std::string body =
        Wire::HexByte(unsigned(byteCount)) + Wire::HexWord(unsigned(address)) + Wire::HexByte(unsigned(type)) + data;
    unsigned sum = 0;
    for (size_t i = 0; i < body.size(); i += 2)
        sum += *Wire::ParseHex(std::string_view(body).substr(i, 2));
    return ":" + body + Wire::HexByte((256 - sum % 256) % 256) + "\r\n";
}

bool EndsWithDhx(const std::string& path)
{
    if (path.size() < 4)
        return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".dhx";
}

} // namespace

bool LoadDhx(const std::string& path, ImageWords& memory, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    ImageWords words = memory;
    std::string line;
    int number = 0;
    while (std::getline(file, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        const std::string where = path + " line " + std::to_string(number) + ": ";
        if (line[0] != ':' || line.size() < 11 || line.size() % 2 == 0) {
            error = where + "not an Intel HEX record";
            return false;
        }
        std::vector<unsigned> bytes;
        for (size_t i = 1; i < line.size(); i += 2) {
            const std::optional<unsigned> byte = Wire::ParseHex(std::string_view(line).substr(i, 2));
            if (!byte) {
                error = where + "not hexadecimal";
                return false;
            }
            bytes.push_back(*byte);
        }
        unsigned sum = 0;
        for (const unsigned byte : bytes)
            sum += byte;
        const unsigned count = bytes[0];
        const unsigned address = bytes[1] << 8 | bytes[2];
        const unsigned type = bytes[3];
        if (sum % 256 != 0 || bytes.size() != count + 5) {
            error = where + "wrong checksum or length";
            return false;
        }
        if (type == 1 || type == 2 || type == 4)
            continue;
        if (type != 0 || address % 2 != 0 || count % 2 != 0 || address / 2 + count / 2 > unsigned(ImageSize)) {
            error = where + "not a record of the 128-word memory";
            return false;
        }
        for (unsigned j = 0; j < count / 2; ++j)
            words[address / 2 + j] = uint16_t(bytes[4 + 2 * j] | bytes[5 + 2 * j] << 8);
    }
    memory = words;
    return true;
}

std::string DhxText(const ImageWords& memory)
{
    std::string text = ":020000040000FA\r\n";
    size_t i = 0;
    while (i < memory.size()) {
        if (memory[i] == ErasedWord) {
            ++i;
            continue;
        }
        const size_t first = i;
        std::string data;
        while (i < memory.size() && i - first < 8 && memory[i] != ErasedWord) {
            data += Wire::HexByte(memory[i] & 0xFF) + Wire::HexByte(memory[i] >> 8);
            ++i;
        }
        text += Record(int(data.size() / 2), int(2 * first), 0, data);
    }
    return text + ":00000001FF\r\n";
}

std::string WordListText(const ImageWords& memory)
{
    std::string text;
    for (size_t block = 0; block < memory.size(); block += 8) {
        text += Wire::HexByte(unsigned(block)) + ":";
        for (size_t i = block; i < block + 8; ++i)
            text += " " + Wire::HexWord(memory[i]);
        text += "\n";
    }
    return text;
}

bool DumpMemory(const std::string& path, const ImageWords& memory, std::string& error)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    const std::string text = EndsWithDhx(path) ? DhxText(memory) : WordListText(memory);
    file << text;
    file.close();
    if (!file) {
        error = path + ": cannot be written";
        return false;
    }
    return true;
}

} // namespace Zqt52
