# A cross-build has no JDK of its target: jni.h is the same on every
# platform, so the build machine's JDK's copy is used, with a jni_md.h of our
# own for the target in front of it. Sets STICKWIRE_JNI_INCLUDE_DIRS.
# usage: stickwire_host_jni_headers(<folder holding the target's jni_md.h>)
function(stickwire_host_jni_headers jni_md_dir)
  include(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/find-jdk.cmake)
  if(DEFINED ENV{JAVA_HOME} AND EXISTS "$ENV{JAVA_HOME}/include/jni.h")
    set(default_include "$ENV{JAVA_HOME}/include")
  elseif(JAVA_HOME)
    set(default_include "${JAVA_HOME}/include")
  else()
    set(default_include "/usr/lib/jvm/java-17-openjdk-amd64/include")
  endif()
  set(STICKWIRE_JNI_INCLUDE_DIR "${default_include}" CACHE PATH
    "Directory holding the JDK's jni.h (a host JDK's include directory)")
  if(NOT EXISTS "${STICKWIRE_JNI_INCLUDE_DIR}/jni.h")
    message(FATAL_ERROR "No jni.h in STICKWIRE_JNI_INCLUDE_DIR (${STICKWIRE_JNI_INCLUDE_DIR}); "
      "install openjdk-17-jdk-headless (scripts/setup.sh) or pass -DSTICKWIRE_JNI_INCLUDE_DIR=<jdk>/include")
  endif()
  set(STICKWIRE_JNI_INCLUDE_DIRS ${jni_md_dir} ${STICKWIRE_JNI_INCLUDE_DIR} PARENT_SCOPE)
endfunction()
