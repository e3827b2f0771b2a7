# Windows build: stickwire64.dll, the shared core with the XInput backend,
# cross-built with mingw-w64 (cmake/toolchain-mingw64.cmake); with
# BUILD_TESTING also its checks: the export and import tables, runs under wine.

# No Windows JDK here: the host JDK's jni.h with our own Win64 jni_md.h.
include(${CMAKE_CURRENT_LIST_DIR}/host-jni.cmake)
stickwire_host_jni_headers(${CMAKE_SOURCE_DIR}/cmake/win64-jni)

# Both the C++ runtime and winpthread (which the posix libstdc++ needs) are
# linked in, so the DLL imports only Windows system DLLs and XInput.
set(STICKWIRE_WIN64_STATIC_RUNTIME -static -static-libgcc -static-libstdc++)

# What the XInput backend compiles and links against here: the real headers
# of the mingw sysroot and XInput 9.1.0.
add_library(stickwire_xinput_platform INTERFACE)
target_link_libraries(stickwire_xinput_platform INTERFACE xinput9_1_0)

set(STICKWIRE_AREAS backends/windows)
if(BUILD_TESTING)
  list(APPEND STICKWIRE_AREAS tests/windows tests/vm/wine)
endif()
