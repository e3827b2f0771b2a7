#!/usr/bin/env python3
"""The one check of what every deliverable exports, and of the macOS export
list. The names come from the sources, so that no second copy of them can
rot: the JNIEXPORT functions of bridge/stickwire.cpp, the functions
api/Gamepad.h declares and the registry globals of api/Gamepad_private.h
(its halt flag is internal).

usage: check_exports.py SOURCE_DIR FORMAT ARGS...
  elf NM LIBRARY          libstickwire.so: the dynamic symbols it defines are
                          exactly the JNI entry points
  pe OBJDUMP DLL          stickwire64.dll: its named exports are exactly the
                          JNI entry points, and no export goes by ordinal only
  macho DYLIB             libstickwire.dylib: each slice's exports trie is
                          exactly the export list, all plain definitions
  list NM STATIC SHARED   cmake/macos-exports.txt: each name once, exactly the
                          JNI entry points, the Gamepad API functions and the
                          registry globals, and the host libraries (the
                          static one of backend and registry, the shared one
                          with the bridge) define every one of them
"""
import os
import re
import subprocess
import sys

# The Mach-O reader of the dylib's other checks, whose report helpers this
# check shares; no bytecode is left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "macos"))
import check_dylib  # noqa: E402

fail, ok, failures = check_dylib.fail, check_dylib.ok, check_dylib.failures


def read(source_dir, path):
    with open(os.path.join(source_dir, path), encoding="utf-8") as handle:
        return handle.read()


def expected_names(source_dir):
    """(JNI entry points, Gamepad API functions, registry globals), as sets."""
    jni = set(re.findall(r"^JNIEXPORT\s+\w+\s+JNICALL\s+(\w+)\s*\(", read(source_dir, "bridge/stickwire.cpp"), re.M))
    api = set(re.findall(r"^[\w \t*]+?\b(Gamepad_\w+)\s*\(", read(source_dir, "api/Gamepad.h"), re.M))
    registry = set(re.findall(r"^extern[\w \t*]+?\b(Gamepad_\w+)\s*;", read(source_dir, "api/Gamepad_private.h"), re.M))
    registry.discard("Gamepad_deliveryHalted")
    for name, found in (("JNI entry points", jni), ("Gamepad API functions", api), ("registry globals", registry)):
        if not found:
            fail("no %s found in the sources" % name)
    return jni, api, registry


def run(*command):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, universal_newlines=True)
    if result.returncode != 0:
        fail("%s failed: %s" % (" ".join(command), result.stderr.strip()))
    return result.stdout


def compare(what, found, expected):
    found, expected = set(found), set(expected)
    if found == expected:
        ok("%s: exactly the %d names" % (what, len(expected)))
    else:
        fail("%s differ; extra %s, missing %s" % (what, sorted(found - expected), sorted(expected - found)))


def defined_symbols(nm, library, dynamic):
    """Global symbols a library defines, by nm."""
    listing = run(nm, "-D" if dynamic else "-g", "--defined-only", library)
    return [line.split()[2] for line in listing.splitlines() if len(line.split()) == 3]


def check_elf(jni, nm, library):
    compare("%s exports" % os.path.basename(library), defined_symbols(nm, library, True), jni)


def check_pe(jni, objdump, dll):
    tables = run(objdump, "-p", dll)
    names = []
    inside = False
    for line in tables.splitlines():
        if re.match(r"^\[Ordinal/Name Pointer\] Table", line):
            inside = True
        elif inside and not line.strip():
            inside = False
        elif inside:
            names.append(re.sub(r"^\s*\[[ 0-9]*\]\s*", "", line))
    compare("%s named exports" % os.path.basename(dll), names, jni)
    # The address table also counts exports by ordinal only, which have no name.
    count = re.search(r"^\s*Export Address Table\s+([0-9a-fA-F]+)$", tables, re.M)
    if count and int(count.group(1), 16) == len(jni):
        ok("export address table has %d entries" % len(jni))
    else:
        fail("export address table has %s entries (hex), expected %d" % (count.group(1) if count else "no", len(jni)))


def read_list(source_dir):
    lines = [line.strip() for line in read(source_dir, "cmake/macos-exports.txt").splitlines() if line.strip()]
    if any(not line.startswith("_") for line in lines):
        fail("every line of cmake/macos-exports.txt must be a symbol with its leading underscore")
    names = [line[1:] for line in lines]
    duplicates = sorted(set(name for name in names if names.count(name) > 1))
    if duplicates:
        fail("duplicate names in cmake/macos-exports.txt: %s" % duplicates)
    return set(names)


def check_macho(source_dir, dylib):
    expected = read_list(source_dir)
    with open(dylib, "rb") as handle:
        data = handle.read()
    parsed = [check_dylib.Slice(arch, cputype, body) for arch, cputype, body in check_dylib.slices(data)]
    if not parsed:
        fail("no slices in %s" % dylib)
    for piece in parsed:
        try:
            exports = piece.exports()
        except (ValueError, IndexError) as error:
            fail("%s: unreadable exports trie: %s" % (piece.arch, error))
            continue
        if exports is None:
            fail("%s: no exports trie" % piece.arch)
            continue
        compare("%s exports trie" % piece.arch, [name[1:] for name in exports], expected)
        # Kind 0 is a regular definition: no re-export, resolver or thread-local.
        odd = sorted(name for name, flags in exports.items() if flags & ~0x4)
        if odd:
            fail("%s: exports that are not plain definitions: %s" % (piece.arch, odd))


def check_list(source_dir, jni, api, registry, nm, static, shared):
    listed = read_list(source_dir)
    compare("cmake/macos-exports.txt", listed, jni | api | registry)
    defined = set(name for name in defined_symbols(nm, static, False) if name in api | registry)
    defined |= set(name for name in defined_symbols(nm, shared, True) if name in jni)
    missing = sorted(listed - defined)
    if missing:
        fail("listed but not defined by the host libraries: %s" % missing)
    else:
        ok("the host libraries define every listed name")


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    source_dir, kind, args = argv[0], argv[1], argv[2:]
    jni, api, registry = expected_names(source_dir)
    if kind == "elf" and len(args) == 2:
        check_elf(jni, *args)
    elif kind == "pe" and len(args) == 2:
        check_pe(jni, *args)
    elif kind == "macho" and len(args) == 1:
        check_macho(source_dir, *args)
    elif kind == "list" and len(args) == 3:
        check_list(source_dir, jni, api, registry, *args)
    else:
        print(__doc__)
        return 2
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
