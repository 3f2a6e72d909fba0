// What a project scan needs of the system: the folder it reads from, held
// open where the system has folder descriptors, and threads that take no
// signal.
#pragma once

#include <QByteArray>

#include "io/FilePaths.h"

// Opens the folder (its path's bytes; empty: the current one) to read its
// entries from; -1 when it cannot be, or where the system has no folder
// descriptors: its entries are then read by their paths.
int OpenScanFolder(const QByteArray& folder);
void CloseScanFolder(int folderFd);
// The folder descriptor that means: the name is a path.
extern const int ScanByPath;
// The state of the entry `name` of the open folder (links followed).
PathInfo ScanEntryState(int folderFd, const char* name);

// While it lives, the threads this thread starts take no signal: the
// program's own thread handles them.
class ScanThreadSignals
{
  public:
    ScanThreadSignals();
    ~ScanThreadSignals();
    ScanThreadSignals(const ScanThreadSignals&) = delete;
    ScanThreadSignals& operator=(const ScanThreadSignals&) = delete;

  private:
    alignas(8) unsigned char Before[128];
};
