#include "ProjectFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <numeric>
#include <random>
#include <stdexcept>

#include "core/model/SetupImage.h"
#include "core/project/IntelHex.h"

namespace Bench
{

namespace
{

void AppendHex(std::string& line, unsigned value, int digits)
{
    static const char Digits[] = "0123456789ABCDEF";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        line += Digits[(value >> shift) & 0xF];
}

} // namespace

std::string ProjectFileText(const ImageWords& image)
{
    std::string text = ":020000040000FA\r\n";
    int i = 0;
    while (i < ImageSize) {
        while (i < ImageSize && image[size_t(i)] == ErasedWord)
            ++i;
        if (i >= ImageSize)
            break;
        std::vector<uint8_t> bytes;
        const int first = i;
        while (i < ImageSize && bytes.size() < 16 && image[size_t(i)] != ErasedWord) {
            bytes.push_back(uint8_t(image[size_t(i)] & 0xFF));
            bytes.push_back(uint8_t(image[size_t(i)] >> 8));
            ++i;
        }
        const unsigned address = unsigned(2 * first);
        unsigned sum = unsigned(bytes.size()) + (address >> 8) + (address & 0xFF);
        std::string line = ":";
        AppendHex(line, unsigned(bytes.size()), 2);
        AppendHex(line, address, 4);
        line += "00";
        for (uint8_t b : bytes) {
            AppendHex(line, b, 2);
            sum += b;
        }
        AppendHex(line, (256 - sum % 256) % 256, 2);
        text += line + "\r\n";
    }
    return text + ":00000001FF\r\n";
}

std::vector<std::string> MakeProjectFolder(const std::string& folder, int count, unsigned seed)
{
    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(seed));

    std::vector<std::string> descriptions;
    descriptions.reserve(size_t(count));
    const ImageWords defaults = DefaultImage();
    for (int n = 0; n < count; ++n) {
        // Distinct whatever the letter case, of the lengths users type.
        char description[64];
        std::snprintf(description, sizeof description, "Substation %05d feeder %d", order[size_t(n)] + 1, n % 7);
        ImageWords image = defaults;
        SetDescription(image, description);
        // A little variety in the settings, as real projects have.
        image[4] = uint16_t(n % 3 ? 5 : 0);
        image[13] = n % 2 ? 100 : 200;
        char name[32];
        std::snprintf(name, sizeof name, "%04d.DHX", n + 1);
        std::ofstream file(folder + name, std::ios::binary | std::ios::trunc);
        file << ProjectFileText(image);
        if (!file)
            throw std::runtime_error("cannot write " + folder + name);
        descriptions.emplace_back(description);
    }
    return descriptions;
}

size_t ParseProjectFolder(const std::string& folder, std::vector<std::string>& descriptions)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return 0;
    const ImageWords defaults = DefaultImage();
    char buffer[4096];
    std::vector<std::string> lines;
    size_t files = 0;
    while (const dirent* entry = readdir(dir)) {
        const size_t length = std::strlen(entry->d_name);
        if (length < 4 || strcasecmp(entry->d_name + length - 4, ".DHX") != 0)
            continue;
        const int fd = open((folder + entry->d_name).c_str(), O_RDONLY);
        if (fd < 0)
            continue;
        ++files;
        ImageWords image = defaults;
        IntelHex::LineSplitter splitter;
        bool parsed = true;
        ssize_t n;
        while ((n = read(fd, buffer, sizeof buffer)) > 0) {
            splitter.Feed(std::string_view(buffer, size_t(n)), lines);
            for (const std::string& line : lines)
                parsed = IntelHex::ApplyLine(line, image) && parsed;
            lines.clear();
        }
        splitter.Finish(lines);
        for (const std::string& line : lines)
            parsed = IntelHex::ApplyLine(line, image) && parsed;
        lines.clear();
        close(fd);
        if (parsed)
            descriptions.push_back(DescriptionOf(image));
    }
    closedir(dir);
    return files;
}

size_t StatFolderEntries(const std::string& folder)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return 0;
    size_t entries = 0;
    struct stat st;
    while (const dirent* entry = readdir(dir))
        if (fstatat(dirfd(dir), entry->d_name, &st, 0) == 0)
            ++entries;
    closedir(dir);
    return entries;
}

} // namespace Bench
