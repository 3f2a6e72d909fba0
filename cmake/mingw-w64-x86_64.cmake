# Cross-compiling for 64-bit Windows with Debian's mingw-w64 compilers (the
# posix thread model, which C++ threads and Qt need). Used for Qt itself
# and for the program: scripts/build-windows.sh passes it with
# CMAKE_TOOLCHAIN_FILE and the Windows Qt in CMAKE_PREFIX_PATH.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(MVQ_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${MVQ_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MVQ_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MVQ_MINGW_TRIPLE}-windres)

# Libraries and headers for Windows come from the mingw root and from the
# prefixes named in CMAKE_PREFIX_PATH (the Windows Qt), programs from the
# build machine (the host Qt's moc, uic and rcc).
set(CMAKE_FIND_ROOT_PATH /usr/${MVQ_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
