# Shared pieces of the native test builds.

option(STICKWIRE_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(STICKWIRE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

add_library(stickwire_alloc_hooks STATIC ${CMAKE_SOURCE_DIR}/tests/support/alloc_hooks.cpp)
target_include_directories(stickwire_alloc_hooks PUBLIC ${CMAKE_SOURCE_DIR}/tests/support)

# The one recorder of the five callbacks that native tests share.
add_library(stickwire_event_recorder STATIC ${CMAKE_SOURCE_DIR}/tests/support/event_recorder.cpp)
target_include_directories(stickwire_event_recorder PUBLIC ${CMAKE_SOURCE_DIR}/tests/support ${CMAKE_SOURCE_DIR}/api)

# Routes the heap calls of everything linked into TARGET (but libstdc++'s
# operator new) through the counting, failable hooks.
function(stickwire_wrap_allocations target)
  target_link_libraries(${target} PRIVATE stickwire_alloc_hooks)
  target_link_options(${target} PRIVATE
    -Wl,--wrap=malloc -Wl,--wrap=calloc -Wl,--wrap=realloc -Wl,--wrap=free)
endfunction()

# A GoogleTest executable registered with ctest, its heap calls wrapped.
function(stickwire_add_native_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gtest_main)
  stickwire_wrap_allocations(${name})
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()
