# Writes natives/natives.properties into the staging folder of stickwire.jar:
# the version, and the size and SHA-256 digest of every native beside it, so
# that the loader can refuse a damaged jar and verify the copies it reuses.
# usage: cmake -DSTAGING=<folder holding natives/> -DVERSION=<version> -P natives-checksums.cmake
file(GLOB_RECURSE natives RELATIVE ${STAGING} ${STAGING}/natives/*)
list(SORT natives)
set(text "# Written when stickwire.jar was built.\nversion=${VERSION}\n")
foreach(native IN LISTS natives)
  if(native STREQUAL "natives/natives.properties")
    continue()
  endif()
  file(SIZE ${STAGING}/${native} size)
  file(SHA256 ${STAGING}/${native} digest)
  string(APPEND text "${native}.size=${size}\n${native}.sha256=${digest}\n")
endforeach()
file(WRITE ${STAGING}/natives/natives.properties "${text}")
