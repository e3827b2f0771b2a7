# Linux build: libstickwire.so over evdev. With BUILD_TESTING also the
# stand-in platforms with the XInput and HID backends over them, the Java
# classes and stickwire.jar, the tests, the demo, the benchmarks and (with
# clang) the fuzzers.
option(STICKWIRE_JVM "Build the Java classes, stickwire.jar and the JVM tests" ON)
option(STICKWIRE_BENCH "Build the benchmarks" OFF)
option(STICKWIRE_FUZZ "Build the libFuzzer targets (clang only)" OFF)

# Only jni.h is used: nothing links the JVM's libraries (the JVM loads us).
# Naming a component keeps FindJNI from requiring all of them, AWT included,
# which a headless JDK does not have.
include(${CMAKE_CURRENT_LIST_DIR}/find-jdk.cmake)
find_package(JNI REQUIRED OPTIONAL_COMPONENTS JVM)
set(STICKWIRE_JNI_INCLUDE_DIRS ${JNI_INCLUDE_DIRS})

if(NOT BUILD_TESTING)
  set(STICKWIRE_AREAS backends/linux)
  return()
endif()

find_package(GTest REQUIRED)
if(STICKWIRE_JVM)
  find_package(Java 17 REQUIRED COMPONENTS Development Runtime)
  include(UseJava)
  # Sources are UTF-8 whatever the build machine's locale (a minimal system
  # has none, and javac would read them as ASCII); folders that set their own
  # flags name it too.
  set(CMAKE_JAVA_COMPILE_FLAGS -encoding UTF-8)
  include(${CMAKE_SOURCE_DIR}/tests/support/jvm.cmake)
endif()
include(${CMAKE_SOURCE_DIR}/tests/support/support.cmake)

# In dependency order: each stand-in brings the backend that runs over it.
set(STICKWIRE_AREAS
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
  tests/contract
  tests/vm
  tests/java
  tests/standard
  demo
  bench
  fuzz)
