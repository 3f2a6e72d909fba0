/*
 * Collects the arguments after argv[0], each turned into text by PathFromBytes.
 */
#include "io/CommandLine.h"

#include "io/FilePaths.h"

QStringList CommandLineArguments(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << PathFromBytes(QByteArray(argv[i]));
    return arguments;
}
