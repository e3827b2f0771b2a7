# macOS build: libstickwire.dylib, the shared core with the IOKit HID backend.

# Only jni.h is used: nothing links the JVM's libraries (the JVM loads us).
find_package(JNI REQUIRED OPTIONAL_COMPONENTS JVM)
set(STICKWIRE_JNI_INCLUDE_DIRS ${JNI_INCLUDE_DIRS})

# What the IOKit backend links against.
add_library(stickwire_iokit_platform INTERFACE)
target_link_libraries(stickwire_iokit_platform INTERFACE "-framework IOKit" "-framework CoreFoundation")

set(STICKWIRE_AREAS backends/iokit)
