#!/usr/bin/env python3
"""The XP import check's reading of objdump's import tables and of the
compiler's list of declarations, its verdicts, and its command on stand-ins
for the two tools."""

import contextlib
import io
import os
import re
import stat
import sys
import tempfile
import textwrap
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_xp_imports as check  # noqa: E402
from check_xp_imports import Import  # noqa: E402

# The part of `objdump -p` around the import tables, as binutils 2.40 prints
# it (tabs included): two DLLs, an import by ordinal, a bound address.
DUMP = (
    "There is an import table in .idata at 0x67ff9000\n"
    "\n"
    "The Import Tables (interpreted .idata section contents)\n"
    " vma:            Hint    Time      Forward  DLL       First\n"
    "                 Table   Stamp     Chain    Name      Thunk\n"
    " 000b9000\t000b90b4 00000000 00000000 000ba8f0 000b94c8\n"
    "\n"
    "\tDLL Name: KERNEL32.dll\n"
    "\tvma:  Hint/Ord Member-Name Bound-To\n"
    "\tb98dc\t  784  GetTickCount64\n"
    "\tb98f2\t   63  CreateFileA\t7c801a28\n"
    "\n"
    " 000b9014\t000b90c8 00000000 00000000 000ba988 000b94dc\n"
    "\n"
    "\tDLL Name: COMCTL32.DLL\n"
    "\tvma:  Hint/Ord Member-Name Bound-To\n"
    "\t80000011\t   17  <none>\n"
    "\tb9906\t   64  ImageList_Destroy\n"
    "\n"
    " 00000000\t00000000 00000000 00000000 00000000 00000000\n"
    "\n"
    "There is an export table in .edata at 0x67ff8000\n"
    "\n"
    "The Export Tables (interpreted .edata section contents)\n"
    "\t[   0] +base[   1] 0000 EmpTest\n"
    "\tb9a00\t  340  NotAnImport\n")

IMPORT_CASES = [
    ("the functions of each DLL, an ordinal, the bound column; nothing after the tables", DUMP,
     [Import("KERNEL32.dll", "GetTickCount64", 784), Import("KERNEL32.dll", "CreateFileA", 63),
      Import("COMCTL32.DLL", "", 17), Import("COMCTL32.DLL", "ImageList_Destroy", 64)]),
    ("no import tables", "PE File Base Relocations\n\tb98dc\t  784  GetTickCount64\n", []),
    ("rows before the first DLL name belong to no DLL",
     "The Import Tables (interpreted .idata section contents)\n\tb98dc\t  784  Lost\n"
     "\tDLL Name: USER32.dll\n\tvma:  Hint/Ord Member-Name Bound-To\n\tb98dd\t  12  SetFocus\n",
     [Import("USER32.dll", "SetFocus", 12)]),
    ("the tables end at the next part of the dump",
     "The Import Tables (interpreted .idata section contents)\n\tDLL Name: A.dll\n\tb1\t    1  F\n"
     "The Export Tables (interpreted .edata section contents)\n\tb2\t    2  G\n",
     [Import("A.dll", "F", 1)]),
]

# -aux-info lines, as gcc 12 writes them, and the function each declares.
DECLARATION_CASES = [
    ("/* /usr/share/mingw-w64/include/fileapi.h:53:NC */ extern HANDLE CreateFileA "
     "(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);", "CreateFileA"),
    ("/* /usr/share/mingw-w64/include/sysinfoapi.h:62:NC */ extern DWORD GetTickCount (void);", "GetTickCount"),
    # A function returning a function pointer, and one taking one.
    ("/* /usr/share/mingw-w64/include/rpcdcep.h:189:NC */ extern RPC_ADDRESS_CHANGE_FN "
     "(*I_RpcServerInqAddressChangeFn (void));", "I_RpcServerInqAddressChangeFn"),
    ("/* /usr/share/mingw-w64/include/signal.h:40:NC */ extern void (*signal (int, void (*) (int))) (int);",
     "signal"),
    ("/* /usr/share/mingw-w64/include/rpcdce.h:210:NC */ extern RPC_STATUS RpcObjectSetInqFn "
     "(RPC_OBJECT_INQ_FN (*));", "RpcObjectSetInqFn"),
    # A definition in a header, with the old-style parameter note after it.
    ("/* /usr/share/mingw-w64/include/_mingw.h:587:NF */ extern void __debugbreak (void); /* () */",
     "__debugbreak"),
    ("/* compiled from: . */", None),
    ("", None),
]


# What XP's C runtime exports, in the cases below.
RUNTIME = {"malloc", "_beginthreadex", "__iob_func"}


def verdicts(imports, declared, unknown=()):
    return check.problems("qx.dll", imports, declared, set(unknown), RUNTIME)


PROBLEM_CASES = [
    ("declared functions, and C runtime functions XP's runtime exports",
     [Import("KERNEL32.dll", "CreateFileA", 1), Import("msvcrt.dll", "malloc", 2),
      Import("msvcrt.dll", "_beginthreadex", 3)], {"CreateFileA"}, (), []),
    ("C runtime functions XP's runtime lacks, named, even when a header declares them",
     [Import("msvcrt.dll", "_wfopen_s", 2), Import("msvcrt.dll", "malloc", 3), Import("msvcrt.dll", "_fseeki64", 4)],
     {"_wfopen_s", "_fseeki64"}, (),
     ["qx.dll: msvcrt.dll _wfopen_s is not exported by Windows XP's msvcrt.dll",
      "qx.dll: msvcrt.dll _fseeki64 is not exported by Windows XP's msvcrt.dll"]),
    ("a C runtime import by ordinal", [Import("msvcrt.dll", "", 17)], set(), (),
     ["qx.dll: msvcrt.dll ordinal 17: imported by ordinal"]),
    ("a function the XP headers do not declare, named with binary and DLL",
     [Import("KERNEL32.dll", "GetTickCount64", 784), Import("KERNEL32.dll", "Sleep", 9)], {"Sleep"}, (),
     ["qx.dll: KERNEL32.dll GetTickCount64 is not declared for Windows XP"]),
    ("an import by ordinal", [Import("COMCTL32.DLL", "", 17)], {"InitCommonControls"}, (),
     ["qx.dll: COMCTL32.DLL ordinal 17: imported by ordinal"]),
    ("a DLL without known headers, even for a name declared elsewhere",
     [Import("api-ms-win-core-synch-l1-2-0.dll", "Sleep", 1)], {"Sleep"}, ("api-ms-win-core-synch-l1-2-0.dll",),
     ["qx.dll: api-ms-win-core-synch-l1-2-0.dll Sleep: the check knows no headers"]),
]


class Parsing(unittest.TestCase):
    def test_import_tables(self):
        for name, text, expected in IMPORT_CASES:
            with self.subTest(name):
                self.assertEqual(check.parse_imports(text), expected)

    def test_declarations(self):
        for line, expected in DECLARATION_CASES:
            with self.subTest(line):
                self.assertEqual(check.parse_declared(line), {expected} if expected else set())
        self.assertEqual(check.parse_declared("\n".join(line for line, _ in DECLARATION_CASES)),
                         {name for _, name in DECLARATION_CASES if name})

    def test_runtime_list(self):
        self.assertEqual(check.parse_runtime_list("# XP's exports\n\nmalloc\n  free  \n#_fseeki64\n$I10_OUTPUT\n"),
                         {"malloc", "free", "$I10_OUTPUT"})

    def test_the_shipped_runtime_list_is_xps(self):
        # Functions of the runtime that XP SP3 has, and some that came with
        # later Windows versions: a list of a later runtime would hold those.
        with open(check.RUNTIME_LIST, encoding="ascii") as f:
            names = check.parse_runtime_list(f.read())
        for name in ("malloc", "_beginthreadex", "__iob_func", "_vsnprintf", "_strtoui64", "$I10_OUTPUT"):
            self.assertIn(name, names)
        for name in ("_fseeki64", "_ftelli64", "_get_errno", "_lock_file", "_wfopen_s", "strcpy_s", "_vscprintf_p"):
            self.assertNotIn(name, names)
        self.assertTrue(all(re.fullmatch(r"[$A-Za-z_?@][\w$?@]*", n) for n in names), sorted(names)[:5])

    def test_headers_of_the_imported_dlls(self):
        headers, unknown = check.headers_for({"odbc32.dll", "kernel32.dll", "msvcrt.dll", "user32.dll",
                                              "ws2_32.dll"})
        self.assertEqual(headers, ["windows.h", "sql.h", "sqlext.h"])
        self.assertEqual(unknown, ["ws2_32.dll"])


class Verdicts(unittest.TestCase):
    def test_cases(self):
        for name, imports, declared, unknown, expected in PROBLEM_CASES:
            with self.subTest(name):
                lines = verdicts(imports, declared, unknown)
                self.assertEqual(len(lines), len(expected), lines)
                for line, start in zip(lines, expected):
                    self.assertTrue(line.startswith(start), line)


def write_tool(folder, name, body):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + textwrap.dedent(body))
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)
    return path


# The command on a binary whose import table is DUMP without its import by
# ordinal, with or without GetTickCount64, with C runtime imports, headers
# that declare the given functions and the shipped list of XP's runtime
# exports: its exit code, its lines, and a word of its error output.
RUNTIME_IMPORTS = ("\n\tDLL Name: msvcrt.dll\n\tvma:  Hint/Ord Member-Name Bound-To\n"
                   "\tb9a10\t  105  __iob_func\n\tb9a20\t  412  _beginthreadex\n\tb9a30\t  900  malloc\n")
WITHOUT_ORDINAL = DUMP.replace("\t80000011\t   17  <none>\n", "").replace(
    "\n 00000000\t00000000", RUNTIME_IMPORTS + "\n 00000000\t00000000")
ON_XP = WITHOUT_ORDINAL.replace("\tb98dc\t  784  GetTickCount64\n", "")
DECLARED = ["GetTickCount", "CreateFileA", "ImageList_Destroy"]
COMMAND_CASES = [
    ("an import not declared for XP fails, naming the binary, the DLL and the function",
     WITHOUT_ORDINAL, DECLARED, 1,
     ["qxempduty.dll: KERNEL32.dll GetTickCount64 is not declared for Windows XP",
      "FAIL qxempduty.dll: 1 of 6 imports not on Windows XP"], ""),
    ("every import on XP", ON_XP, DECLARED, 0,
     ["OK qxempduty.dll: 5 imports from COMCTL32.DLL, KERNEL32.dll, msvcrt.dll, each on Windows XP "
      "(3 of them from the C runtime)"], ""),
    ("a C runtime function outside XP's list fails, naming it, though a header declares it",
     ON_XP.replace("_beginthreadex", "_get_errno"), DECLARED + ["_get_errno"], 1,
     ["qxempduty.dll: msvcrt.dll _get_errno is not exported by Windows XP's msvcrt.dll",
      "FAIL qxempduty.dll: 1 of 5 imports not on Windows XP"], ""),
    ("headers that declare GetTickCount64 were not read for XP", WITHOUT_ORDINAL,
     DECLARED + ["GetTickCount64"], 2, [], "not those of Windows XP"),
]


class Command(unittest.TestCase):
    """The command with stand-ins for objdump (prints a dump) and the
    compiler (writes a listing that declares the functions in $DECLARED)."""

    def run_check(self, dump_text, declared, extra_args=()):
        with tempfile.TemporaryDirectory() as tmp:
            dump = os.path.join(tmp, "dump.txt")
            with open(dump, "w") as f:
                f.write(dump_text)
            objdump = write_tool(tmp, "objdump", 'cat "%s"\n' % dump)
            cc = write_tool(tmp, "cc", """\
                while [ $# -gt 0 ]; do [ "$1" = -aux-info ] && out=$2; shift; done
                for f in $DECLARED; do echo "/* h.h:1:NC */ extern int $f (void);"; done >"$out"
                """)
            binary = os.path.join(tmp, "qxempduty.dll")
            open(binary, "wb").close()
            os.environ["DECLARED"] = " ".join(declared)
            out, err = io.StringIO(), io.StringIO()
            try:
                with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
                    code = check.main(["check_xp_imports.py", "--cc", cc, "--objdump", objdump, *extra_args, binary])
            finally:
                del os.environ["DECLARED"]
            return code, out.getvalue().splitlines(), err.getvalue()

    def test_cases(self):
        for name, dump, declared, expected_code, expected_lines, error_word in COMMAND_CASES:
            with self.subTest(name):
                code, lines, err = self.run_check(dump, declared)
                self.assertEqual(code, expected_code, lines + [err])
                self.assertEqual(len(lines), len(expected_lines), lines)
                for line, start in zip(lines, expected_lines):
                    self.assertTrue(line.startswith(start), line)
                self.assertIn(error_word, err)

    def test_a_missing_or_empty_runtime_list(self):
        with tempfile.TemporaryDirectory() as tmp:
            empty = os.path.join(tmp, "empty.txt")
            with open(empty, "w") as f:
                f.write("# no names\n")
            for path, word in ((os.path.join(tmp, "none.txt"), "cannot read"), (empty, "lists no exports")):
                with self.subTest(word):
                    code, lines, err = self.run_check(ON_XP, DECLARED, ["--msvcrt-list", path])
                    self.assertEqual(code, 2, lines)
                    self.assertIn(word, err)

    def test_bad_command_line(self):
        with contextlib.redirect_stderr(io.StringIO()):
            for argv in ([], ["--cc"], ["--msvcrt-list"], ["--verbose", "x.dll"]):
                with self.subTest(argv):
                    self.assertEqual(check.main(["check_xp_imports.py"] + argv), 2)


if __name__ == "__main__":
    unittest.main()
