// A folder held against other programs that write into it with the same
// lock (another import, another set), while this object lives: the look at
// its names and descriptions and the writing are one step. One that waits
// for it waits until it is let go; a program that ends lets go of it.
#pragma once

#include <QString>

#include <cstdint>

class FolderLock
{
  public:
    explicit FolderLock(const QString& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

  private:
    intptr_t Held = -1; // a descriptor, on Windows a handle
};
