# macOS deliverable: libstickwire.dylib, universal (x86_64 and arm64), the
# shared core with the IOKit HID backend. It exports the six JNI entry points,
# the eleven Gamepad API functions and the ten registry globals, listed in
# macos-exports.txt; every other symbol stays internal.
find_package(JNI REQUIRED)

add_library(stickwire SHARED ${STICKWIRE_CORE_SOURCES} ${CMAKE_SOURCE_DIR}/backends/iokit/Gamepad_iokit.cpp)
target_include_directories(stickwire PRIVATE ${STICKWIRE_API_INCLUDE} ${JNI_INCLUDE_DIRS})
target_compile_options(stickwire PRIVATE ${STICKWIRE_LIBRARY_OPTIONS})
target_link_libraries(stickwire PRIVATE "-framework IOKit" "-framework CoreFoundation")
set_target_properties(stickwire PROPERTIES OUTPUT_NAME stickwire)
if(NOT CMAKE_OSX_ARCHITECTURES)
  set_target_properties(stickwire PROPERTIES OSX_ARCHITECTURES "x86_64;arm64")
endif()

# The list alone decides what is exported: symbols hidden at compile time
# could not be listed, so default visibility is kept.
set(STICKWIRE_MACOS_EXPORTS ${CMAKE_CURRENT_LIST_DIR}/macos-exports.txt)
target_link_options(stickwire PRIVATE "LINKER:-exported_symbols_list,${STICKWIRE_MACOS_EXPORTS}")
set_property(TARGET stickwire APPEND PROPERTY LINK_DEPENDS ${STICKWIRE_MACOS_EXPORTS})
