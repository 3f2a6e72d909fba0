// The device memory in a file: Intel HEX records as the program's project
// files hold them (.DHX), or a plain list of hexadecimal words. No Qt.
#pragma once

#include <string>

#include "core/model/ImageWords.h"

namespace Zqt52
{

// Reads the data records of an Intel HEX file into `memory` (words the file
// does not carry keep their value). Records of types 01, 02 and 04 are
// checked and otherwise ignored. False with a reason in `error` when the
// file cannot be read or a record is broken; `memory` is then unchanged.
bool LoadDhx(const std::string& path, ImageWords& memory, std::string& error);

// Intel HEX as the program writes project files: the extended address
// record, every word that is not 0xFFFF in runs of at most 8 words (low
// byte first), the end record; CR LF line ends.
std::string DhxText(const ImageWords& memory);

// Sixteen lines "AA: W0 W1 ... W7" of upper-case hexadecimal, LF line ends.
std::string WordListText(const ImageWords& memory);

// Writes the memory to `path`: Intel HEX when the name ends in ".dhx" (any
// letter case), the word list otherwise.
bool DumpMemory(const std::string& path, const ImageWords& memory, std::string& error);

} // namespace Zqt52
