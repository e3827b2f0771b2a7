# Windows deliverable: stickwire64.dll, the shared core with the XInput
# backend, cross-built with mingw-w64 (cmake/toolchain-mingw64.cmake), plus
# its checks: the DLL's export and import tables, and runs under wine.
include(CTest)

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
set(STICKWIRE_WIN64_JNI_INCLUDE ${CMAKE_SOURCE_DIR}/cmake/win64-jni ${STICKWIRE_JNI_INCLUDE_DIR})

# Both the C++ runtime and winpthread (which the posix libstdc++ needs) are
# linked in, so the DLL imports only Windows system DLLs and XInput.
set(STICKWIRE_WIN64_STATIC_RUNTIME -static -static-libgcc -static-libstdc++)

add_library(stickwire64 SHARED
  ${STICKWIRE_CORE_SOURCES}
  ${CMAKE_SOURCE_DIR}/backends/windows/Gamepad_windows.cpp)
set_target_properties(stickwire64 PROPERTIES
  PREFIX ""
  OUTPUT_NAME stickwire64)
# BEFORE: our jni_md.h must win over any other on the include path.
target_include_directories(stickwire64 BEFORE PRIVATE ${STICKWIRE_WIN64_JNI_INCLUDE})
target_include_directories(stickwire64 PRIVATE ${STICKWIRE_API_INCLUDE})
target_compile_options(stickwire64 PRIVATE ${STICKWIRE_LIBRARY_OPTIONS})
# Only the JNIEXPORT functions are exported; --exclude-all-symbols keeps ld
# from exporting every global should that ever stop being the case.
target_link_options(stickwire64 PRIVATE ${STICKWIRE_WIN64_STATIC_RUNTIME} -Wl,--exclude-all-symbols)
target_link_libraries(stickwire64 PRIVATE xinput9_1_0)

if(BUILD_TESTING)
  add_subdirectory(tests/windows)
endif()
