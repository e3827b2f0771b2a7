#!/usr/bin/env python3
"""Checks the universal libstickwire.dylib by reading its Mach-O structures
directly, so that no tool of the build checks its own output.

usage: check_dylib.py CHECK DYLIB STUB.tbd...

CHECK is one of:
  slices     a universal file of exactly an x86_64 and an arm64 dylib
  dylibs     each slice loads exactly the libraries of the stubs (no libc++),
             and its own install name is @rpath/libstickwire.dylib
  undefined  every undefined symbol is bound, two-level, to a library whose
             stub lists it
  minos      the minimum macOS: 10.13 for x86_64, 11.0 for arm64
  signature  the arm64 slice carries an ad-hoc signature whose CodeDirectory
             page hashes match the slice's bytes (recomputed here), and a
             changed byte in the slice would no longer match

The exports trie is read here too (Slice.exports), for the one export check
of every deliverable, tests/exports/check_exports.py.
"""
import hashlib
import re
import struct
import sys

CPU_X86_64 = 0x01000007
CPU_ARM64 = 0x0100000C
ARCH_NAMES = {CPU_X86_64: "x86_64", CPU_ARM64: "arm64"}
MIN_OS = {"x86_64": (10, 13, 0), "arm64": (11, 0, 0)}
INSTALL_NAME = "@rpath/libstickwire.dylib"

LC_SYMTAB = 0x2
LC_LOAD_DYLIB = 0xC
LC_ID_DYLIB = 0xD
LC_SEGMENT_64 = 0x19
LC_CODE_SIGNATURE = 0x1D
LC_LAZY_LOAD_DYLIB = 0x20
LC_VERSION_MIN_MACOSX = 0x24
LC_BUILD_VERSION = 0x32
LC_LOAD_WEAK_DYLIB = 0x80000018
LC_REEXPORT_DYLIB = 0x8000001F
LC_DYLD_INFO_ONLY = 0x80000022
LC_LOAD_UPWARD_DYLIB = 0x80000023
LC_DYLD_EXPORTS_TRIE = 0x80000033
DYLIB_LOADS = {LC_LOAD_DYLIB, LC_LOAD_WEAK_DYLIB, LC_REEXPORT_DYLIB, LC_LAZY_LOAD_DYLIB, LC_LOAD_UPWARD_DYLIB}

MH_MAGIC_64 = 0xFEEDFACF
MH_DYLIB = 6
MH_TWOLEVEL = 0x80
PLATFORM_MACOS = 1

CSMAGIC_EMBEDDED_SIGNATURE = 0xFADE0CC0
CSMAGIC_CODEDIRECTORY = 0xFADE0C02
CSSLOT_CODEDIRECTORY = 0
CS_ADHOC = 0x2
CS_HASHTYPE_SHA256 = 2

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def ok(message):
    print("ok: " + message)


def cstring(data, offset):
    end = data.index(b"\0", offset)
    return data[offset:end].decode("ascii", "replace")


def version_text(packed):
    return "%d.%d.%d" % (packed >> 16, (packed >> 8) & 0xFF, packed & 0xFF)


def version_tuple(packed):
    return (packed >> 16, (packed >> 8) & 0xFF, packed & 0xFF)


def read_stubs(paths):
    """Install name -> set of symbol names, from .tbd files. A file's first
    document is its library; the symbols of further documents (libraries it
    re-exports, as an SDK's libSystem.tbd has them) count as its own."""
    stubs = {}
    for path in paths:
        text = open(path, encoding="utf-8").read()
        names = re.findall(r"^install-name:\s*'?([^'\s]+)'?", text, re.M)
        if not names:
            fail("%s: no install-name" % path)
            continue
        symbols = set()
        for group in re.findall(r"symbols:\s*\[([^\]]*)\]", text):
            symbols.update(s.strip().strip("'\"") for s in group.split(",") if s.strip())
        stubs[names[0]] = symbols
    return stubs


def slices(data):
    """[(arch name, bytes of the slice)] of a universal file."""
    if len(data) < 8 or struct.unpack_from(">I", data, 0)[0] != 0xCAFEBABE:
        fail("not a universal (fat) Mach-O file")
        return []
    count = struct.unpack_from(">I", data, 4)[0]
    result = []
    end_of_previous = 8 + 20 * count
    for index in range(count):
        cputype, _subtype, offset, size, align = struct.unpack_from(">iiIII", data, 8 + 20 * index)
        name = ARCH_NAMES.get(cputype & 0xFFFFFFFF, "cpu 0x%x" % (cputype & 0xFFFFFFFF))
        if offset % (1 << align) or offset < end_of_previous or offset + size > len(data):
            fail("%s: slice at %d (size %d, align 2^%d) is misplaced" % (name, offset, size, align))
            continue
        end_of_previous = offset + size
        result.append((name, cputype & 0xFFFFFFFF, data[offset:offset + size]))
    return result


class Slice:
    def __init__(self, arch, cputype, data):
        self.arch = arch
        self.data = data
        self.commands = []  # (cmd, offset of the command, cmdsize)
        magic, cpu, _sub, filetype, ncmds, _sizeofcmds, flags = struct.unpack_from("<IiiIIII", data, 0)
        self.valid = magic == MH_MAGIC_64 and (cpu & 0xFFFFFFFF) == cputype and filetype == MH_DYLIB
        self.flags = flags
        offset = 32
        for _ in range(ncmds if self.valid else 0):
            cmd, size = struct.unpack_from("<II", data, offset)
            self.commands.append((cmd, offset, size))
            offset += size

    def find(self, *kinds):
        return [(cmd, offset, size) for cmd, offset, size in self.commands if cmd in kinds]

    def dylib_name(self, offset):
        name_offset = struct.unpack_from("<I", self.data, offset + 8)[0]
        return cstring(self.data, offset + name_offset)

    def loads(self):
        """Load commands of other libraries, in order (their ordinals are 1, 2, ...)."""
        return [(cmd, self.dylib_name(offset)) for cmd, offset, _ in self.find(*DYLIB_LOADS)]

    def segment(self, wanted):
        for _, offset, _ in self.find(LC_SEGMENT_64):
            name = self.data[offset + 8:offset + 24].rstrip(b"\0").decode()
            if name == wanted:
                _vmaddr, _vmsize, fileoff, filesize = struct.unpack_from("<QQQQ", self.data, offset + 24)
                return fileoff, filesize
        return None

    def exports(self):
        info = self.find(LC_DYLD_INFO_ONLY)
        trie = self.find(LC_DYLD_EXPORTS_TRIE)
        if info:
            off, size = struct.unpack_from("<II", self.data, info[0][1] + 40)
        elif trie:
            off, size = struct.unpack_from("<II", self.data, trie[0][1] + 8)
        else:
            return None
        return walk_trie(self.data[off:off + size])

    def undefined(self):
        """[(name, library ordinal)] of the undefined external symbols."""
        symtab = self.find(LC_SYMTAB)
        if not symtab:
            return None
        symoff, nsyms, stroff, _strsize = struct.unpack_from("<IIII", self.data, symtab[0][1] + 8)
        result = []
        for index in range(nsyms):
            strx, n_type, _sect, n_desc, _value = struct.unpack_from("<IBBHQ", self.data, symoff + 16 * index)
            if n_type & 0xE0 or not n_type & 0x01 or n_type & 0x0E != 0:
                continue  # debugging entry, local, or defined
            result.append((cstring(self.data, stroff + strx), (n_desc >> 8) & 0xFF))
        return result


def uleb(data, offset):
    value = shift = 0
    while True:
        byte = data[offset]
        offset += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if not byte & 0x80:
            return value, offset


def walk_trie(trie):
    """{name: export flags} of every terminal of an exports trie."""
    found = {}
    pending = [(0, "")]
    visited = set()
    while pending:
        node, prefix = pending.pop()
        if node in visited or node >= len(trie):
            raise ValueError("exports trie loops or points outside itself at %d" % node)
        visited.add(node)
        terminal_size, offset = uleb(trie, node)
        if terminal_size:
            flags, _ = uleb(trie, offset)
            found[prefix] = flags
        offset += terminal_size
        children = trie[offset]
        offset += 1
        for _ in range(children):
            end = trie.index(b"\0", offset)
            edge = trie[offset:end].decode("ascii")
            child, offset = uleb(trie, end + 1)
            pending.append((child, prefix + edge))
    return found


def check_slices(parsed):
    arches = sorted(s.arch for s in parsed)
    if arches == ["arm64", "x86_64"]:
        ok("universal file of an x86_64 and an arm64 slice")
    else:
        fail("slices are %s, expected arm64 and x86_64" % arches)
    for s in parsed:
        if s.valid:
            ok("%s: 64-bit Mach-O dylib of its architecture" % s.arch)
        else:
            fail("%s: not a 64-bit Mach-O dylib of its architecture" % s.arch)
        if s.flags & MH_TWOLEVEL:
            ok("%s: two-level namespace" % s.arch)
        else:
            fail("%s: flat namespace" % s.arch)


def check_dylibs(parsed, stubs):
    for s in parsed:
        ids = s.find(LC_ID_DYLIB)
        names = [s.dylib_name(offset) for _, offset, _ in ids]
        if names == [INSTALL_NAME]:
            ok("%s: install name %s" % (s.arch, INSTALL_NAME))
        else:
            fail("%s: install name %s, expected %s" % (s.arch, names, INSTALL_NAME))
        loads = s.loads()
        kinds = [cmd for cmd, _ in loads]
        loaded = [name for _, name in loads]
        if any(cmd != LC_LOAD_DYLIB for cmd in kinds):
            fail("%s: weak, lazy, upward or re-exported libraries: %s" % (s.arch, loads))
        if sorted(loaded) == sorted(stubs) and len(set(loaded)) == len(loaded):
            ok("%s: loads exactly %s" % (s.arch, ", ".join(loaded)))
        else:
            fail("%s: loads %s, expected exactly %s" % (s.arch, loaded, sorted(stubs)))
        if any("c++" in name for name in loaded):
            fail("%s: loads a C++ library" % s.arch)


def check_undefined(parsed, stubs):
    for s in parsed:
        undefined = s.undefined()
        if not undefined:
            fail("%s: no undefined symbols found (no symbol table read?)" % s.arch)
            continue
        loaded = [name for _, name in s.loads()]
        bad = []
        for name, ordinal in undefined:
            if not 1 <= ordinal <= len(loaded):
                bad.append("%s (ordinal %d: not a two-level binding to a loaded library)" % (name, ordinal))
            elif name not in stubs.get(loaded[ordinal - 1], ()):
                bad.append("%s (from %s)" % (name, loaded[ordinal - 1]))
        if bad:
            fail("%s: undefined symbols not in the stub of their library: %s" % (s.arch, bad))
        else:
            ok("%s: all %d undefined symbols are in the stubs of their libraries" % (s.arch, len(undefined)))


def check_minos(parsed):
    for s in parsed:
        found = []
        for cmd, offset, _ in s.find(LC_VERSION_MIN_MACOSX, LC_BUILD_VERSION):
            if cmd == LC_VERSION_MIN_MACOSX:
                found.append(("LC_VERSION_MIN_MACOSX", PLATFORM_MACOS, struct.unpack_from("<I", s.data, offset + 8)[0]))
            else:
                platform, minos = struct.unpack_from("<II", s.data, offset + 8)
                found.append(("LC_BUILD_VERSION", platform, minos))
        want = MIN_OS.get(s.arch)
        if len(found) == 1 and found[0][1] == PLATFORM_MACOS and version_tuple(found[0][2]) == want:
            ok("%s: %s, macOS %s" % (s.arch, found[0][0], version_text(found[0][2])))
        else:
            fail("%s: minimum-OS commands %s, expected exactly one for macOS %s"
                 % (s.arch, [(n, p, version_text(v)) for n, p, v in found], want))


def verify_signature(s):
    """Failures of the slice's embedded signature, as a list of messages."""
    problems = []
    commands = s.find(LC_CODE_SIGNATURE)
    if len(commands) != 1:
        return ["no code signature"]
    dataoff, datasize = struct.unpack_from("<II", s.data, commands[0][1] + 8)
    if dataoff + datasize > len(s.data):
        return ["signature runs past the end of the slice"]
    linkedit = s.segment("__LINKEDIT")
    if linkedit is None or linkedit[0] + linkedit[1] != dataoff + datasize:
        problems.append("the signature is not the end of __LINKEDIT")
    blob = s.data[dataoff:dataoff + datasize]
    magic, length, count = struct.unpack_from(">III", blob, 0)
    if magic != CSMAGIC_EMBEDDED_SIGNATURE or length > datasize:
        return problems + ["no embedded signature super blob"]
    index = {}
    for n in range(count):
        slot, offset = struct.unpack_from(">II", blob, 12 + 8 * n)
        index[slot] = offset
    if CSSLOT_CODEDIRECTORY not in index:
        return problems + ["no CodeDirectory"]
    cd = blob[index[CSSLOT_CODEDIRECTORY]:]
    (cd_magic, cd_length, version, flags, hash_offset, ident_offset, blob_slots, code_slots,
     code_limit, hash_size, hash_type, _platform, page_shift) = struct.unpack_from(">IIIIIIIIIBBBB", cd, 0)
    if cd_magic != CSMAGIC_CODEDIRECTORY:
        return problems + ["CodeDirectory magic 0x%x" % cd_magic]
    if hash_type != CS_HASHTYPE_SHA256 or hash_size != 32:
        return problems + ["hash type %d size %d, expected SHA-256" % (hash_type, hash_size)]
    if not flags & CS_ADHOC:
        problems.append("not an ad-hoc signature (flags 0x%x)" % flags)
    if code_limit != dataoff:
        problems.append("code limit %d does not reach the signature at %d" % (code_limit, dataoff))
    page = 1 << page_shift
    if code_slots != (code_limit + page - 1) // page:
        problems.append("%d code slots for %d bytes in pages of %d" % (code_slots, code_limit, page))
    wrong = []
    for n in range(code_slots):
        stored = cd[hash_offset + 32 * n:hash_offset + 32 * (n + 1)]
        actual = hashlib.sha256(s.data[n * page:min((n + 1) * page, code_limit)]).digest()
        if stored != actual:
            wrong.append(n)
    if wrong:
        problems.append("page hashes differ for pages %s of %d" % (wrong, code_slots))
    # The slots before the page hashes hash the signature's other blobs; absent ones are zero.
    for n in range(1, blob_slots + 1):
        stored = cd[hash_offset - 32 * n:hash_offset - 32 * (n - 1)]
        if n in index:
            other = blob[index[n]:]
            other_length = struct.unpack_from(">I", other, 4)[0]
            if stored != hashlib.sha256(other[:other_length]).digest():
                problems.append("blob slot %d does not match its blob" % n)
        elif stored != bytes(32):
            problems.append("blob slot %d is set but has no blob" % n)
    if version >= 0x20400:
        exec_base, exec_limit = struct.unpack_from(">QQ", cd, 64)
        text = s.segment("__TEXT")
        if text is None or (exec_base, exec_limit) != (text[0], text[1]):
            problems.append("executable segment %s differs from __TEXT %s" % ((exec_base, exec_limit), text))
    if not problems:
        s.identifier = cstring(cd, ident_offset)
        s.code_slots = code_slots
        s.page = page
    return problems


def check_signature(parsed):
    arm64 = [s for s in parsed if s.arch == "arm64"]
    if not arm64:
        fail("no arm64 slice to check")
        return
    s = arm64[0]
    problems = verify_signature(s)
    if problems:
        fail("arm64: signature: " + "; ".join(problems))
        return
    ok("arm64: ad-hoc signature '%s', %d page hashes of %d bytes recomputed and equal"
       % (s.identifier, s.code_slots, s.page))
    # The check must see a change anywhere in the signed bytes: flip one byte
    # of the last code page (inside the symbol table, where no load command
    # check would notice it).
    commands = s.find(LC_CODE_SIGNATURE)
    dataoff = struct.unpack_from("<I", s.data, commands[0][1] + 8)[0]
    changed = bytearray(s.data)
    changed[dataoff - 1] ^= 0x01
    altered = Slice.__new__(Slice)
    altered.__dict__.update(s.__dict__)
    altered.data = bytes(changed)
    if verify_signature(altered):
        ok("arm64: a changed byte before the signature breaks the page hashes")
    else:
        fail("arm64: the page hash check does not notice a changed byte")


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    check, dylib, stub_paths = argv[0], argv[1], argv[2:]
    data = open(dylib, "rb").read()
    stubs = read_stubs(stub_paths)
    parsed = [Slice(arch, cputype, body) for arch, cputype, body in slices(data)]
    if not parsed:
        fail("no slices")
    elif check == "slices":
        check_slices(parsed)
    elif check == "dylibs":
        check_dylibs(parsed, stubs)
    elif check == "undefined":
        check_undefined(parsed, stubs)
    elif check == "minos":
        check_minos(parsed)
    elif check == "signature":
        check_signature(parsed)
    else:
        print("unknown check %s" % check)
        return 2
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
