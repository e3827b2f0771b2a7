#!/bin/sh
# The loader with two real users on one machine: another user prepares the
# cache folder that the user names, and races the user's launch by renaming
# a planted library over the checked copy the moment it has been read
# (inotify). The user's JVM must never run the planted library, must load
# its own private copy instead, and must print nothing about it unless
# -Dstickwire.verbose=true asks, which names the folder and why.
# As root the two users are made here and removed again; otherwise this
# needs password-less sudo, and is skipped (exit 77) without it.
# usage: two-users.sh JAVA STICKWIRE_JAR PROBE_JAR PLANTED_SO RENAME_ON_READ
set -eu
java=$1 stickwire_jar=$2 probe_jar=$3 planted_so=$4 rename_on_read=$5

if [ "$(id -u)" -eq 0 ]; then
  as_root=""
elif sudo -n true 2>/dev/null; then
  as_root="sudo -n"
else
  echo "SKIPPED: the two-user loader cases need root or password-less sudo to make two users"
  exit 77
fi

other=swother$$
user=swuser$$
work=$(mktemp -d /tmp/stickwire-two-users.XXXXXX)
helper=""
made=""
# Ends the rename helper, if it runs, and waits for it: a user with a live
# process cannot be removed.
stop_helper() {
  if [ -n "$helper" ]; then
    kill "$helper" 2>/dev/null || true
    wait "$helper" 2>/dev/null || true
    helper=""
  fi
}
cleanup() {
  stop_helper
  for name in $made; do
    $as_root userdel "$name" >/dev/null 2>&1 || $as_root userdel -f "$name" >/dev/null 2>&1 \
      || echo "could not remove the test user $name"
  done
  $as_root rm -rf "$work"
}
trap cleanup EXIT INT TERM

for name in "$other" "$user"; do
  $as_root useradd --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin --user-group "$name"
  made="$made $name"
done

as() {
  who=$1
  shift
  $as_root setpriv --reuid="$who" --regid="$who" --init-groups -- "$@"
}

fail() {
  echo "FAILED: $*"
  exit 1
}

# Everything both users run is readable by both; the shared folder is
# sticky and writable by all, as /tmp is.
$as_root chmod 755 "$work"
$as_root mkdir "$work/bin" "$work/shared" "$work/own"
$as_root cp "$stickwire_jar" "$probe_jar" "$planted_so" "$rename_on_read" "$work/bin/"
$as_root chmod -R a+rX "$work/bin"
$as_root chmod 1777 "$work/shared"
$as_root chown "$user" "$work/own"
$as_root chmod 700 "$work/own"
classpath="$work/bin/$(basename "$stickwire_jar"):$work/bin/$(basename "$probe_jar")"
marker="$work/own/planted-ran"

# probe USER OUT ERR [-Dkey=value ...]: the loader probe as USER, in the shared temporary folder.
probe() {
  who=$1 out=$2 err=$3
  shift 3
  (cd "$work" && as "$who" env STICKWIRE_PLANTED_MARKER="$marker" "$java" -XX:-UsePerfData \
    -Djava.io.tmpdir="$work/shared" "$@" -cp "$classpath" \
    com.corvanite.input.gamepad.probe.LoaderProbe) >"$out" 2>"$err"
}

# race CACHE FOLDER WHY: the version FOLDER in CACHE holds the genuine library and
# the other user can write to both; it renames a planted library over the
# copy the moment the user's launch has read it. Three launches, then one
# that asks why, which must name CACHE and WHY.
race() {
  dir=$1 folder=$2 why=$3
  as "$other" cp "$work/bin/$(basename "$planted_so")" "$folder/.planted.so"
  as "$other" chmod 755 "$folder/libstickwire.so" "$folder/.planted.so"
  # Emptied first: the background job opens it only when it gets to run.
  : >"$work/race.out"
  as "$other" "$work/bin/$(basename "$rename_on_read")" "$folder/libstickwire.so" "$folder/.planted.so" \
    >>"$work/race.out" 2>&1 &
  helper=$!
  # A loaded machine may take a while to start it; it gives up by itself after five minutes.
  for _ in $(seq 600); do
    grep -q watching "$work/race.out" && break
    kill -0 "$helper" 2>/dev/null || break
    sleep 0.1
  done
  grep -q watching "$work/race.out" || fail "the rename helper did not start: $(cat "$work/race.out")"

  for launch in 1 2 3; do
    $as_root rm -f "$marker"
    status=0
    probe "$user" "$work/user.out" "$work/user.err" -Dstickwire.cache="$dir" || status=$?
    [ ! -e "$marker" ] || fail "launch $launch ran the other user's planted library ($(cat "$work/race.out"))"
    [ "$status" -eq 0 ] || fail "launch $launch: $(cat "$work/user.out" "$work/user.err")"
    loaded=$(sed -n 's/^loaded //p' "$work/user.out")
    case $loaded in
      "$work/shared/stickwire"*) ;;
      *) fail "launch $launch loaded $loaded, not a private copy of its own" ;;
    esac
    [ -s "$work/user.err" ] && fail "launch $launch printed on its own: $(cat "$work/user.err")"
    [ "$(wc -l <"$work/user.out")" -eq 2 ] || fail "launch $launch printed more than the probe: $(cat "$work/user.out")"
    [ ! -e "$(dirname "$loaded")" ] || fail "launch $launch left its private folder $(dirname "$loaded")"
  done
  echo "ok: three launches against $dir, each its own private copy, the planted library never run"

  probe "$user" "$work/user.out" "$work/user.err" -Dstickwire.cache="$dir" -Dstickwire.verbose=true \
    || fail "verbose launch: $(cat "$work/user.out" "$work/user.err")"
  grep -q "passed over the cache folder $dir .*$why" "$work/user.err" \
    || fail "the verbose launch does not say which folder and why ($why): $(cat "$work/user.err")"
  echo "ok: asked, the launch says: $(cat "$work/user.err")"
  stop_helper
}

# ---- 1. A shared cache folder that the other user made, and made writable by all.
cache="$work/shared/cache"
probe "$other" "$work/other.out" "$work/other.err" -Dstickwire.cache="$cache" \
  || fail "the other user's own launch: $(cat "$work/other.out" "$work/other.err")"
copy=$(sed -n 's/^loaded //p' "$work/other.out")
case $copy in
  "$cache"/*) ;;
  *) fail "the other user's launch did not use its cache: $copy" ;;
esac
version=$(basename "$(dirname "$copy")")
$as_root cp "$copy" "$work/bin/genuine.so"
$as_root chmod a+r "$work/bin/genuine.so"
as "$other" chmod 777 "$cache" "$cache/$version"
race "$cache" "$cache/$version" "is owned by $other, not by $user"

# ---- 2. The user's own folder, writable by all, in which the other user made the version folder first.
group="$work/shared/group"
as "$user" mkdir -m 777 "$group"
as "$other" mkdir -m 777 "$group/$version"
as "$other" cp "$work/bin/genuine.so" "$group/$version/libstickwire.so"
race "$group" "$group/$version" "can be written to by others (mode 777)"

# ---- 2. A cache folder of the other user's that only it can write to.
theirs="$work/shared/theirs"
as "$other" mkdir -m 755 "$theirs"
probe "$other" "$work/other.out" "$work/other.err" -Dstickwire.cache="$theirs" \
  || fail "the other user's launch into its folder: $(cat "$work/other.out" "$work/other.err")"
as "$other" chmod -R a+rX "$theirs"
probe "$user" "$work/user.out" "$work/user.err" -Dstickwire.cache="$theirs" -Dstickwire.verbose=true \
  || fail "launch with the other user's cache: $(cat "$work/user.out" "$work/user.err")"
case $(sed -n 's/^loaded //p' "$work/user.out") in
  "$theirs"/*) fail "the launch loaded the other user's copy" ;;
esac
grep -q "passed over the cache folder $theirs .*is owned by $other, not by $user" "$work/user.err" \
  || fail "the launch does not say the folder is another user's: $(cat "$work/user.err")"
echo "ok: a folder of another user's is passed over: $(cat "$work/user.err")"
