# Linux host build: the libraries over the stand-in platforms, the Java
# classes, the tests, the benchmarks and (with clang) the fuzzers.
include(CTest)

option(STICKWIRE_JVM "Build the Java classes and the JVM tests" ON)
option(STICKWIRE_BENCH "Build the benchmarks" OFF)
option(STICKWIRE_FUZZ "Build the libFuzzer targets (clang only)" OFF)

find_package(GTest REQUIRED)
if(STICKWIRE_JVM)
  find_package(Java 17 REQUIRED COMPONENTS Development Runtime)
  find_package(JNI REQUIRED)
  include(UseJava)
  include(${CMAKE_SOURCE_DIR}/tests/support/jvm.cmake)
else()
  # The bridge still needs jni.h for the native test libraries.
  find_package(JNI REQUIRED)
endif()

include(${CMAKE_SOURCE_DIR}/tests/support/support.cmake)

# Each area brings its own CMakeLists.txt; they are added in dependency order.
foreach(area
    java
    standins/xinput
    standins/hid
    backends/linux
    standins/evdev
    tests/api
    tests/bridge
    tests/xinput
    tests/hid
    tests/linux
    tests/java
    tests/vm
    demo
    bench
    fuzz)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${area}/CMakeLists.txt)
    add_subdirectory(${area})
  endif()
endforeach()
