# Cross-build of the universal macOS dylib on Linux with Debian's LLVM 14
# (packages clang-14, lld-14, llvm-14): x86_64 for macOS 10.13 and arm64 for
# macOS 11 from the same sources, against the project's own headers at the
# real include paths and link stubs of our own (cmake/darwin-sysroot).
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_OSX_ARCHITECTURES "x86_64;arm64" CACHE STRING "Architectures of the universal dylib")
# clang raises the minimum of the arm64 slice to 11.0, the first macOS on arm64.
set(CMAKE_OSX_DEPLOYMENT_TARGET 10.13 CACHE STRING "Oldest macOS the dylib loads on")

set(STICKWIRE_DARWIN_SYSROOT ${CMAKE_CURRENT_LIST_DIR}/darwin-sysroot)
set(CMAKE_OSX_SYSROOT ${STICKWIRE_DARWIN_SYSROOT} CACHE PATH "The link stubs and SDKSettings.json")

find_program(CMAKE_C_COMPILER NAMES clang-14 REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES clang++-14 REQUIRED)
find_program(STICKWIRE_LD64_LLD NAMES ld64.lld-14 REQUIRED)
find_program(CMAKE_LIPO NAMES llvm-lipo-14 REQUIRED)
find_program(CMAKE_AR NAMES llvm-ar-14 REQUIRED)
find_program(CMAKE_RANLIB NAMES llvm-ranlib-14 REQUIRED)
# A darwin target for the driver; -arch and -mmacosx-version-min, which CMake
# adds from the two settings above, pick each slice and its minimum.
set(CMAKE_C_COMPILER_TARGET x86_64-apple-darwin)
set(CMAKE_CXX_COMPILER_TARGET x86_64-apple-darwin)

# The clang driver runs "ld64.lld" for -fuse-ld=lld and "lipo" to join the
# slices of each -arch; Debian names them with a version suffix, so a folder
# of links under those names is searched first (-B).
set(STICKWIRE_DARWIN_TOOLS ${CMAKE_BINARY_DIR}/darwin-tools)
file(MAKE_DIRECTORY ${STICKWIRE_DARWIN_TOOLS})
file(CREATE_LINK ${STICKWIRE_LD64_LLD} ${STICKWIRE_DARWIN_TOOLS}/ld64.lld SYMBOLIC)
file(CREATE_LINK ${CMAKE_LIPO} ${STICKWIRE_DARWIN_TOOLS}/lipo SYMBOLIC)

# No header of the build machine: a Linux C library or libc++ does not fit a
# darwin target (on arm64 SIZE_MAX would silently be 32-bit). The project's
# platform headers, clang's own (stddef, stdint, stdarg) and declarations of
# the few C library functions used are all there is.
execute_process(COMMAND ${CMAKE_C_COMPILER} -print-resource-dir
  OUTPUT_VARIABLE stickwire_clang_resource_dir OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(stickwire_darwin_includes
  ${CMAKE_CURRENT_LIST_DIR}/../standins/hid/include
  ${stickwire_clang_resource_dir}/include
  ${STICKWIRE_DARWIN_SYSROOT}/usr/include)
cmake_path(NORMAL_PATH stickwire_darwin_includes)
set(CMAKE_C_STANDARD_INCLUDE_DIRECTORIES ${stickwire_darwin_includes})
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${stickwire_darwin_includes})

set(CMAKE_C_FLAGS_INIT "-B${STICKWIRE_DARWIN_TOOLS} -nostdinc")
set(CMAKE_CXX_FLAGS_INIT "-B${STICKWIRE_DARWIN_TOOLS} -nostdinc -nostdinc++")
# The stubs hold no libc++: nothing of it is used, so nothing links it.
# CMake repeats the compile flags when it links: -nostdinc is then unused.
set(stickwire_darwin_link "-B${STICKWIRE_DARWIN_TOOLS} -fuse-ld=lld -nostdlib++ -Wno-unused-command-line-argument")
set(CMAKE_EXE_LINKER_FLAGS_INIT ${stickwire_darwin_link})
set(CMAKE_SHARED_LINKER_FLAGS_INIT ${stickwire_darwin_link})
set(CMAKE_MODULE_LINKER_FLAGS_INIT ${stickwire_darwin_link})

# The install name is what a loader records; without these it would be the
# absolute path of the build folder.
set(CMAKE_INSTALL_NAME_DIR @rpath)
set(CMAKE_BUILD_WITH_INSTALL_NAME_DIR ON)

# The driver adds every LIBRARY_PATH entry as -L: none of the build
# machine's folders may reach the link.
unset(ENV{LIBRARY_PATH})
set(CMAKE_C_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env --unset=LIBRARY_PATH)
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env --unset=LIBRARY_PATH)

set(CMAKE_FIND_ROOT_PATH ${STICKWIRE_DARWIN_SYSROOT})
# Programs (python3, the JDK's jni.h by path) come from the build machine;
# libraries, headers and packages only from the stubs.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
