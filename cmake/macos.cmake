# macOS build: libstickwire.dylib, universal (x86_64 and arm64), the shared
# core with the IOKit HID backend (target in backends/iokit). The same file
# serves a build on a Mac (preset macos) and the cross-build here (preset
# macos-cross, cmake/toolchain-darwin.cmake).

# Without a deployment target the compiler stamps the build machine's macOS
# as the minimum. 10.13 for x86_64; clang raises arm64 to 11.0, its first.
set(STICKWIRE_MACOS_DEPLOYMENT_TARGET 10.13)
if(NOT CMAKE_OSX_DEPLOYMENT_TARGET VERSION_EQUAL STICKWIRE_MACOS_DEPLOYMENT_TARGET)
  if(CMAKE_OSX_DEPLOYMENT_TARGET)
    message(STATUS "macOS deployment target: ${STICKWIRE_MACOS_DEPLOYMENT_TARGET}, not ${CMAKE_OSX_DEPLOYMENT_TARGET}")
  endif()
  set(CMAKE_OSX_DEPLOYMENT_TARGET ${STICKWIRE_MACOS_DEPLOYMENT_TARGET})
endif()

if(CMAKE_CROSSCOMPILING)
  # No macOS JDK here: the host JDK's jni.h with our own darwin jni_md.h.
  include(${CMAKE_CURRENT_LIST_DIR}/host-jni.cmake)
  stickwire_host_jni_headers(${CMAKE_SOURCE_DIR}/cmake/darwin-jni)
else()
  # Only the headers: the library is loaded by a JVM and links neither
  # libjvm nor libjawt. FindJNI searches libraries only for the components
  # asked for, and NativeHelper is looked for on Android only (QUIET: its
  # report would call it missing).
  find_package(JNI QUIET OPTIONAL_COMPONENTS NativeHelper)
  if(NOT JNI_FOUND)
    message(FATAL_ERROR "No JDK headers (jni.h and jni_md.h) found: set JAVA_HOME to a JDK")
  endif()
  message(STATUS "JNI headers: ${JNI_INCLUDE_DIRS}")
  set(STICKWIRE_JNI_INCLUDE_DIRS ${JNI_INCLUDE_DIRS})
endif()

# The list alone decides what the dylib exports.
set(STICKWIRE_MACOS_EXPORTS ${CMAKE_CURRENT_LIST_DIR}/macos-exports.txt)

# What the IOKit backend links against.
add_library(stickwire_iokit_platform INTERFACE)
target_link_libraries(stickwire_iokit_platform INTERFACE "-framework IOKit" "-framework CoreFoundation")

set(STICKWIRE_AREAS backends/iokit)
if(BUILD_TESTING)
  list(APPEND STICKWIRE_AREAS tests/macos)
endif()
