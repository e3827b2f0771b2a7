# JVM tests: JUnit 5 through its console launcher, in a real JVM with
# -Xcheck:jni, failing on any JNI warning the VM prints.

set(STICKWIRE_JUNIT_JAR /usr/share/java/junit-platform-console-standalone.jar)
if(NOT EXISTS ${STICKWIRE_JUNIT_JAR})
  message(FATAL_ERROR "JUnit 5 is missing: run scripts/setup.sh (Debian package junit5)")
endif()

file(GLOB_RECURSE STICKWIRE_TEST_SUPPORT_JAVA CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/tests/support/java/*.java)

# stickwire_add_jvm_test(NAME LIBRARY <native target> SOURCES <java files>
#                        [PROPERTIES <-Dkey=value ...>] [JARS <jar files>]
#                        [DEPENDS <targets>])
# Every test class of the sources runs in one JVM that has loaded LIBRARY.
# JARS go on the class path for compiling and running; DEPENDS names the
# targets that make them or any other file the test reads.
function(stickwire_add_jvm_test name)
  cmake_parse_arguments(ARG "" "LIBRARY" "SOURCES;PROPERTIES;JARS;DEPENDS" ${ARGN})
  add_jar(${name}_jar
    SOURCES ${ARG_SOURCES} ${STICKWIRE_TEST_SUPPORT_JAVA}
    INCLUDE_JARS stickwire_classes ${STICKWIRE_JUNIT_JAR} ${ARG_JARS}
    OUTPUT_NAME ${name})
  add_dependencies(${name}_jar ${ARG_LIBRARY} ${ARG_DEPENDS})
  get_target_property(test_jar ${name}_jar JAR_FILE)
  get_target_property(api_jar stickwire_classes JAR_FILE)
  string(REPLACE ";" ":" extra_jars "${ARG_JARS}")
  if(extra_jars)
    set(extra_jars ":${extra_jars}")
  endif()
  add_test(NAME ${name}
    COMMAND ${CMAKE_SOURCE_DIR}/tests/support/run-jvm-test.sh
      ${Java_JAVA_EXECUTABLE}
      "${test_jar}:${api_jar}:${STICKWIRE_JUNIT_JAR}${extra_jars}"
      $<TARGET_FILE:${ARG_LIBRARY}>
      ${ARG_PROPERTIES})
endfunction()

# stickwire_add_backend_jvm_tests(NAME LIBRARY <native target> SCRIPT <java files>)
# A backend's JVM suites, <Platform>ListenerTest (what listeners hear) and
# <Platform>StandardTest (the standard layout), both on BackendFixture:
# every test class in java/com/corvanite/input/gamepad/ of the calling
# folder, in one JVM over LIBRARY, with the platform's scripting class.
function(stickwire_add_backend_jvm_tests name)
  cmake_parse_arguments(ARG "" "LIBRARY" "SCRIPT" ${ARGN})
  file(GLOB suites CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/java/com/corvanite/input/gamepad/*.java)
  stickwire_add_jvm_test(${name} LIBRARY ${ARG_LIBRARY} SOURCES ${suites} ${ARG_SCRIPT})
endfunction()
