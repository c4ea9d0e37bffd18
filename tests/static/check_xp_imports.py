#!/usr/bin/env python3
"""Checks that Windows XP can load the shipped binaries: every function they
import is one the platform headers declare for Windows XP SP3.

A binary that imports a function its system DLL lacks does not load at all
on that system (LoadLibrary of the DLL fails, the program does not start),
and Wine, which exports everything, does not show it. The headers know which
functions each Windows version has: compiled with _WIN32_WINNT and WINVER
0x0501 and NTDDI_VERSION 0x05010300 (XP SP3), they declare only those XP has.
The check has the cross compiler read the headers of the DLLs the binaries
import with those definitions and list the functions they declare
(-aux-info), reads each binary's import table with objdump -p, and names
every imported function the headers do not declare.

The C runtime, msvcrt.dll, has no headers of its own for XP (the compiler's
C headers declare what later runtimes have), so its imports are checked
against a list of what XP SP3's msvcrt.dll exports (xp_msvcrt_exports.txt
beside this script, or --msvcrt-list): the _s functions, _fseeki64,
_get_errno, _lock_file and others came later. An import from a DLL whose
headers the check does not know (HEADERS), or by ordinal only, fails as
well: it cannot be matched to a declaration.

usage: check_xp_imports.py [--cc CC] [--objdump OBJDUMP] [--msvcrt-list FILE] BINARY...

Prints one line per unmatched import, naming the binary, the DLL and the
function, then one line per binary. Exit code 0 when every import is
declared for XP, 1 when one is not, 2 for a bad command line or a tool that
fails.
"""

import os
import re
import subprocess
import sys
import tempfile
from dataclasses import dataclass

# The Windows version the headers are read for: XP SP3.
XP_DEFINES = ["-D_WIN32_WINNT=0x0501", "-DWINVER=0x0501", "-DNTDDI_VERSION=0x05010300"]
# The C runtime: checked against the list of XP's exports, not the headers.
RUNTIME_DLL = "msvcrt.dll"
RUNTIME_LIST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "xp_msvcrt_exports.txt")
# The headers that declare each system DLL's functions; windows.h comes first
# in any case, as the others need it.
HEADERS = {
    "kernel32.dll": ["windows.h"],
    "user32.dll": ["windows.h"],
    "gdi32.dll": ["windows.h"],
    "advapi32.dll": ["windows.h"],
    "msimg32.dll": ["windows.h"],
    "version.dll": ["windows.h"],
    "comctl32.dll": ["commctrl.h"],
    "comdlg32.dll": ["commdlg.h"],
    "shell32.dll": ["shellapi.h", "shlobj.h"],
    "shlwapi.dll": ["shlwapi.h"],
    "ole32.dll": ["objbase.h", "ole2.h"],
    "oleaut32.dll": ["oleauto.h"],
    "odbc32.dll": ["sql.h", "sqlext.h"],
    "odbccp32.dll": ["odbcinst.h"],
    "winmm.dll": ["mmsystem.h"],
    "uxtheme.dll": ["uxtheme.h"],
}
# Functions the headers declare for XP and for later versions only; a list
# that does not show both was not read for XP.
XP_PROBES = {"declared": "GetTickCount", "not declared": "GetTickCount64"}


@dataclass(frozen=True)
class Import:
    dll: str  # as the import table spells it, e.g. KERNEL32.dll
    name: str  # the function's name; "" for an import by ordinal
    ordinal: int  # the hint, or for an import by ordinal the ordinal


def parse_imports(objdump_text):
    """The imports that `objdump -p` shows in its import tables, in their
    order: one Import per function of each 'DLL Name:' block."""
    imports = []
    in_tables = False
    dll = None
    for line in objdump_text.splitlines():
        if line.startswith("The Import Tables"):
            in_tables = True
            continue
        if not in_tables:
            continue
        if line and not line[0].isspace():
            break  # the next part of the dump
        m = re.match(r"^\s*DLL Name:\s*(\S.*?)\s*$", line)
        if m:
            dll = m.group(1)
            continue
        # vma, hint (or ordinal), name (or <none>), and a bound address.
        m = re.match(r"^\t([0-9a-fA-F]+)\t\s*(\d+)\s+(\S+)", line)
        if m and dll is not None:
            name = m.group(3)
            imports.append(Import(dll, "" if name == "<none>" else name, int(m.group(2))))
    return imports


# A line of -aux-info: the place in a comment, then the declaration, e.g.
#   /* .../fileapi.h:53:NC */ extern HANDLE CreateFileA (LPCSTR, DWORD);
AUX_LINE = re.compile(r"^/\*[^*]*\*/\s*(.*?);")
# An identifier with its opening parenthesis, and what follows it.
CALL = re.compile(r"([A-Za-z_]\w*)\s*\(\s*(.?)")


def declared_name(declaration):
    """The name of the function a declaration declares: the first name
    followed by its parameter list. A parenthesis that opens a pointer
    declarator, as in `FN (*Name (void))` for a function returning a
    function pointer, is no parameter list."""
    for m in CALL.finditer(declaration):
        if m.group(2) != "*":
            return m.group(1)
    return None


def parse_declared(aux_text):
    """The names of the functions an -aux-info listing declares or defines."""
    names = set()
    for line in aux_text.splitlines():
        m = AUX_LINE.match(line.strip())
        if not m:
            continue
        name = declared_name(m.group(1))
        if name:
            names.add(name)
    return names


def headers_for(dlls):
    """The headers to read for the given DLLs (lower case), windows.h first,
    each once, and the DLLs the table does not know."""
    headers, unknown = ["windows.h"], []
    for dll in sorted(dlls):
        if dll == RUNTIME_DLL:
            continue
        if dll not in HEADERS:
            unknown.append(dll)
            continue
        for h in HEADERS[dll]:
            if h not in headers:
                headers.append(h)
    return headers, unknown


def parse_runtime_list(text):
    """The names of a list of exports: one a line, without comments (#) and
    empty lines."""
    return {line.strip() for line in text.splitlines() if line.strip() and not line.lstrip().startswith("#")}


def problems(binary, imports, declared, unknown_dlls, runtime_exports):
    """One line for each import of `binary` that is not declared for XP or,
    for the C runtime, not exported by XP's."""
    lines = []
    for imp in imports:
        dll = imp.dll.lower()
        if dll == RUNTIME_DLL and imp.name:
            if imp.name not in runtime_exports:
                lines.append("%s: %s %s is not exported by Windows XP's %s"
                             % (binary, imp.dll, imp.name, RUNTIME_DLL))
        elif dll in unknown_dlls:
            what = imp.name or "ordinal %d" % imp.ordinal
            lines.append("%s: %s %s: the check knows no headers for %s (add them to HEADERS)"
                         % (binary, imp.dll, what, imp.dll))
        elif not imp.name:
            lines.append("%s: %s ordinal %d: imported by ordinal, cannot be matched to a declaration"
                         % (binary, imp.dll, imp.ordinal))
        elif imp.name not in declared:
            lines.append("%s: %s %s is not declared for Windows XP (%s)"
                         % (binary, imp.dll, imp.name, " ".join(d[2:] for d in XP_DEFINES)))
    return lines


def read_declared(cc, headers):
    """The functions the headers declare for XP, as the compiler reads them."""
    with tempfile.TemporaryDirectory() as tmp:
        source = os.path.join(tmp, "headers.c")
        listing = os.path.join(tmp, "headers.aux")
        with open(source, "w") as f:
            f.writelines("#include <%s>\n" % h for h in headers)
        subprocess.run([cc, "-x", "c", "-fsyntax-only", "-aux-info", listing] + XP_DEFINES + [source],
                       check=True, capture_output=True, text=True)
        with open(listing, encoding="latin-1") as f:
            return parse_declared(f.read())


def main(argv):
    tools = {"--cc": "i686-w64-mingw32-gcc", "--objdump": "i686-w64-mingw32-objdump", "--msvcrt-list": RUNTIME_LIST}
    binaries = []
    args = iter(argv[1:])
    for a in args:
        if a in tools:
            value = next(args, None)
            if value is None:
                binaries = []
                break
            tools[a] = value
        elif a.startswith("-"):
            binaries = []
            break
        else:
            binaries.append(a)
    if not binaries:
        print("usage: %s [--cc CC] [--objdump OBJDUMP] [--msvcrt-list FILE] BINARY..." % argv[0], file=sys.stderr)
        return 2
    cc, objdump = tools["--cc"], tools["--objdump"]
    try:
        with open(tools["--msvcrt-list"], encoding="ascii") as f:
            runtime_exports = parse_runtime_list(f.read())
    except (OSError, UnicodeDecodeError) as e:
        print("cannot read the list of XP's %s exports: %s" % (RUNTIME_DLL, e), file=sys.stderr)
        return 2
    if not runtime_exports:
        print("%s lists no exports" % tools["--msvcrt-list"], file=sys.stderr)
        return 2

    tables = {}
    for b in binaries:
        try:
            dump = subprocess.run([objdump, "-p", b], check=True, capture_output=True, text=True).stdout
        except (OSError, subprocess.CalledProcessError) as e:
            print("%s: cannot read its import table: %s" % (b, getattr(e, "stderr", "") or e), file=sys.stderr)
            return 2
        tables[b] = parse_imports(dump)
        if not tables[b]:
            print("%s: objdump shows no imports" % b, file=sys.stderr)
            return 2

    headers, unknown = headers_for({i.dll.lower() for imports in tables.values() for i in imports})
    try:
        declared = read_declared(cc, headers)
    except (OSError, subprocess.CalledProcessError) as e:
        print("cannot read the headers %s with %s: %s" % (", ".join(headers), cc, getattr(e, "stderr", "") or e),
              file=sys.stderr)
        return 2
    if XP_PROBES["declared"] not in declared or XP_PROBES["not declared"] in declared:
        print("the headers as read (%s) are not those of Windows XP: %s %s declared"
              % (" ".join(XP_DEFINES), XP_PROBES["not declared"],
                 "is" if XP_PROBES["not declared"] in declared else "and %s are not" % XP_PROBES["declared"]),
              file=sys.stderr)
        return 2

    failed = False
    for b, imports in tables.items():
        name = os.path.basename(b)
        lines = problems(name, imports, declared, unknown, runtime_exports)
        for line in lines:
            print(line)
        runtime = sum(1 for i in imports if i.dll.lower() == RUNTIME_DLL)
        dlls = sorted({i.dll for i in imports}, key=str.lower)
        if lines:
            failed = True
            print("FAIL %s: %d of %d imports not on Windows XP" % (name, len(lines), len(imports)))
        else:
            print("OK %s: %d imports from %s, each on Windows XP (%d of them from the C runtime)"
                  % (name, len(imports), ", ".join(dlls), runtime))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
