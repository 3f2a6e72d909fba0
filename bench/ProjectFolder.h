// A program folder full of project files for the start-up benchmark, and
// the plain loop that reads them back (the floor of the scan). No Qt.
#pragma once

#include <string>
#include <vector>

#include "core/model/ImageWords.h"

namespace Bench
{

// The Intel HEX text of an image as project files hold it: the extended
// linear address record, data records of up to 8 non-erased words, the
// end-of-file record, each line ended by CR LF.
std::string ProjectFileText(const ImageWords& image);

// Fills folder (which must exist; it ends with "/") with count project
// files "0001.DHX" ... of distinct descriptions, given out in a shuffled
// order so that neither the file system's order nor the file numbers are
// the sorted order. Returns the descriptions by file number (index 0 is
// "0001.DHX").
std::vector<std::string> MakeProjectFolder(const std::string& folder, int count, unsigned seed);

// The floor of the start-up scan, as a plain loop: lists the folder, and
// for every "*.DHX" file opens it, reads it, parses its records into the
// default image (the program's own Intel HEX reader) and appends the
// description of a file that parsed. Returns the files opened.
size_t ParseProjectFolder(const std::string& folder, std::vector<std::string>& descriptions);

// The floor of Save's look at the folder, as a plain loop: lists the folder
// and takes the state (fstatat from the open folder) of every entry.
// Returns the entries looked at.
size_t StatFolderEntries(const std::string& folder);

} // namespace Bench
