// Windows has no folder descriptors: a scan reads each entry by its path.
// Nor signals to mask: a console's Ctrl+C comes on a thread of its own.
#include "io/ScanFolder.h"

#include <cstring>

const int ScanByPath = -100;

int OpenScanFolder(const QByteArray&)
{
    return -1;
}

void CloseScanFolder(int) {}

PathInfo ScanEntryState(int, const char* name)
{
    return InfoOf(PathFromBytes(QByteArrayView(name, qsizetype(std::strlen(name)))));
}

ScanThreadSignals::ScanThreadSignals() : Before{} {}

ScanThreadSignals::~ScanThreadSignals() = default;
