# Cross-build for 64-bit Windows with Debian's mingw-w64, posix thread model
# (package g++-mingw-w64-x86-64-posix).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(STICKWIRE_MINGW_TRIPLE x86_64-w64-mingw32)

# The -posix names are the ones the package installs; the plain names are
# alternatives that may point at the win32 thread model instead.
find_program(CMAKE_C_COMPILER NAMES ${STICKWIRE_MINGW_TRIPLE}-gcc-posix ${STICKWIRE_MINGW_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${STICKWIRE_MINGW_TRIPLE}-g++-posix ${STICKWIRE_MINGW_TRIPLE}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${STICKWIRE_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${STICKWIRE_MINGW_TRIPLE})
# Programs (objdump, wine) come from the host, like the JDK's jni.h (by path);
# target libraries and headers only from the mingw sysroot.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
