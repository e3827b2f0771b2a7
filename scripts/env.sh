# Sourced by the scripts: the Debian JDK, whatever else is installed.
javac_path=$(readlink -f "$(command -v javac)")
JAVA_HOME=$(dirname "$(dirname "$javac_path")")
export JAVA_HOME
export PATH="$JAVA_HOME/bin:$PATH"
