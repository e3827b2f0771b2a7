# Debian installs its JDKs under /usr/lib/jvm and links javac into /usr/bin
# through the alternatives system, but sets no JAVA_HOME, and FindJNI looks
# for jni.h only below a JAVA_HOME or in a few fixed folders. Without one,
# the JDK is the one whose javac is on the PATH. Sets JAVA_HOME (a CMake
# variable, which FindJNI and FindJava read) when it can tell.
if(NOT JAVA_HOME AND "$ENV{JAVA_HOME}" STREQUAL "")
  find_program(STICKWIRE_JAVAC javac)
  if(STICKWIRE_JAVAC)
    file(REAL_PATH ${STICKWIRE_JAVAC} stickwire_javac_real)
    cmake_path(GET stickwire_javac_real PARENT_PATH stickwire_jdk_bin)
    cmake_path(GET stickwire_jdk_bin PARENT_PATH stickwire_jdk)
    if(EXISTS ${stickwire_jdk}/include/jni.h)
      set(JAVA_HOME ${stickwire_jdk})
      message(STATUS "JDK: ${JAVA_HOME} (from javac on the PATH)")
    endif()
  endif()
endif()
