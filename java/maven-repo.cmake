# Lays out the Maven artefacts of stickwire as a local repository: pom, jar,
# sources and javadoc jars, each with its SHA-1 and MD5 files, and the
# artefact's metadata. Any earlier version there is left alone.
# usage: cmake -DREPO= -DGROUP= -DARTIFACT= -DVERSION= -DPOM= -DJAR= -DSOURCES= -DJAVADOC= -P maven-repo.cmake
string(REPLACE "." "/" group_path ${GROUP})
set(artifact_dir ${REPO}/${group_path}/${ARTIFACT})
set(dir ${artifact_dir}/${VERSION})
file(REMOVE_RECURSE ${dir})
file(MAKE_DIRECTORY ${dir})

function(publish source name)
  file(COPY_FILE ${source} ${dir}/${name})
  foreach(algorithm SHA1 MD5)
    file(${algorithm} ${dir}/${name} sum)
    string(TOLOWER ${algorithm} extension)
    file(WRITE ${dir}/${name}.${extension} "${sum}")
  endforeach()
endfunction()

publish(${POM} ${ARTIFACT}-${VERSION}.pom)
publish(${JAR} ${ARTIFACT}-${VERSION}.jar)
publish(${SOURCES} ${ARTIFACT}-${VERSION}-sources.jar)
publish(${JAVADOC} ${ARTIFACT}-${VERSION}-javadoc.jar)

string(TIMESTAMP updated "%Y%m%d%H%M%S" UTC)
file(WRITE ${artifact_dir}/maven-metadata.xml "<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<metadata>
  <groupId>${GROUP}</groupId>
  <artifactId>${ARTIFACT}</artifactId>
  <versioning>
    <latest>${VERSION}</latest>
    <release>${VERSION}</release>
    <versions>
      <version>${VERSION}</version>
    </versions>
    <lastUpdated>${updated}</lastUpdated>
  </versioning>
</metadata>
")
foreach(algorithm SHA1 MD5)
  file(${algorithm} ${artifact_dir}/maven-metadata.xml sum)
  string(TOLOWER ${algorithm} extension)
  file(WRITE ${artifact_dir}/maven-metadata.xml.${extension} "${sum}")
endforeach()
