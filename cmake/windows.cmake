# Windows build: stickwire64.dll, the shared core with the XInput backend,
# cross-built with mingw-w64 (cmake/toolchain-mingw64.cmake); with
# BUILD_TESTING also its checks: the export and import tables, runs under wine.

# The build machine has no Windows JDK: jni.h is the same on every platform,
# so the host JDK's copy is used, with our own Win64 jni_md.h in front of it.
if(DEFINED ENV{JAVA_HOME} AND EXISTS "$ENV{JAVA_HOME}/include/jni.h")
  set(stickwire_default_jni_include "$ENV{JAVA_HOME}/include")
else()
  set(stickwire_default_jni_include "/usr/lib/jvm/java-17-openjdk-amd64/include")
endif()
set(STICKWIRE_JNI_INCLUDE_DIR "${stickwire_default_jni_include}" CACHE PATH
  "Directory holding the JDK's jni.h (a host JDK's include directory)")
if(NOT EXISTS "${STICKWIRE_JNI_INCLUDE_DIR}/jni.h")
  message(FATAL_ERROR "No jni.h in STICKWIRE_JNI_INCLUDE_DIR (${STICKWIRE_JNI_INCLUDE_DIR}); "
    "install openjdk-17-jdk-headless (scripts/setup.sh) or pass -DSTICKWIRE_JNI_INCLUDE_DIR=<jdk>/include")
endif()
set(STICKWIRE_JNI_INCLUDE_DIRS ${CMAKE_SOURCE_DIR}/cmake/win64-jni ${STICKWIRE_JNI_INCLUDE_DIR})

# Both the C++ runtime and winpthread (which the posix libstdc++ needs) are
# linked in, so the DLL imports only Windows system DLLs and XInput.
set(STICKWIRE_WIN64_STATIC_RUNTIME -static -static-libgcc -static-libstdc++)

# What the XInput backend compiles and links against here: the real headers
# of the mingw sysroot and XInput 9.1.0.
add_library(stickwire_xinput_platform INTERFACE)
target_link_libraries(stickwire_xinput_platform INTERFACE xinput9_1_0)

set(STICKWIRE_AREAS backends/windows)
