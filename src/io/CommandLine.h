// The program's arguments as its texts: every byte of a Linux argument
// kept (io/FilePaths.h), a Windows argument as the wide-character command
// line has it (the narrow argv of Windows has lost what its code page
// cannot hold).
#pragma once

#include <QStringList>

// The arguments after the program's own name.
QStringList CommandLineArguments(int argc, char* argv[]);
