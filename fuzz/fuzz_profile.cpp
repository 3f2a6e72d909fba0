// The INI reader and writer fed arbitrary files: no crash, and what it
// writes reads back to the same values.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/profile/ProfileFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string content(reinterpret_cast<const char*>(data), size);
    ProfileFile ini(content);
    // Reading never changes the file.
    if (ini.Content() != content)
        std::abort();
    (void)ini.GetBool("Setup", "Debug", false);
    (void)ini.GetBool("Setup", "Calibrate", false);
    (void)ini.GetString("Setup", "CommPort", "COM2");
    (void)ini.GetString("Ports", "COM3", "");

    ini.Set("Setup", "CommPort", "COM4");
    ini.Set("Setup", "Description", "Feeder 2, spare; A\\B");
    const std::string written = ini.Content();
    const ProfileFile again(written);
    if (again.GetString("Setup", "CommPort", "") != "COM4" ||
        again.GetString("setup", "description", "") != "Feeder 2, spare; A\\B" || again.Content() != written)
        std::abort();
    return 0;
}
