#!/usr/bin/env python3
"""The layer check on small trees written to a temporary folder: which
includes it accepts, and which it names with their file and line."""

import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402


def write_tree(src, files):
    for path, text in files.items():
        full = os.path.join(src, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)


# Each case: the files of a src/ folder, and the problems expected, as
# (file, line, a word of the reason), in the order the check gives them.
CASES = [
    ("includes downwards and within the folder",
     {"controls/b.h": '#include "toolkit/geometry.h"\n#include "common/error.h"\n#include "controls/a.h"\n',
      "controls/b.cpp": '#include "b.h"\n',
      "entry/e.cpp": '#include "duty/d.h"\n#include "dialogs/m.h"\n#include "localisation/t.h"\n'
                     '#include "controls/b.h"\n#include "toolkit/w.h"\n#include "common/c.h"\n',
      "CMakeLists.txt": "add_subdirectory(common)\n"},
     []),
    ("system and library headers are not folders of the tree",
     {"common/a.cpp": "#include <windows.h>\n#include <sys/stat.h>\n#include <gtest/gtest.h>\n"},
     []),
    ("an upward include",
     {"toolkit/w.h": '#pragma once\n\n#include "localisation/p.h"\n',
      "localisation/p.h": "#pragma once\n"},
     [("src/toolkit/w.h", 3, "above")]),
    ("spacing, brackets and relative paths do not hide an upward include",
     {"common/a.h": '  #  include   "duty/q.h"\n#include <entry/x.h>\n#include "../dialogs/m.h"\n'},
     [("src/common/a.h", 1, "above"), ("src/common/a.h", 2, "above"), ("src/common/a.h", 3, "above")]),
    ("a commented-out include is no include",
     {"common/a.h": '// #include "duty/q.h"\n/* #include "entry/x.h" */\n'},
     []),
    ("two folders including each other: the upward include and each one back",
     {"toolkit/w.h": '#include "localisation/p.h"\n',
      "localisation/f.h": '#include "toolkit/w.h"\n',
      "localisation/f.cpp": '#include "localisation/f.h"\n#include "toolkit/e.h"\n'},
     [("src/toolkit/w.h", 1, "above"),
      ("src/localisation/f.cpp", 2, "each other"), ("src/localisation/f.h", 1, "each other")]),
    ("an include of a folder the order does not know",
     {"controls/x.cpp": '#include "widgets/y.h"\n#include "../top.h"\n#include "../../outside.h"\n'},
     [("src/controls/x.cpp", 1, "no place"), ("src/controls/x.cpp", 2, "no place"),
      ("src/controls/x.cpp", 3, "no place")]),
    ("a folder the order does not know",
     {"extra/z.cpp": '#include "common/c.h"\n'},
     [("src/extra/", 0, "no place")]),
]


class LayerCheck(unittest.TestCase):
    def test_cases(self):
        for name, files, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as tmp:
                src = os.path.join(tmp, "src")
                os.makedirs(src)
                write_tree(src, files)
                problems = check_layers.check(src)
                self.assertEqual([(p.path, p.line) for p in problems], [(f, n) for f, n, _ in expected],
                                 "\n".join(map(str, problems)))
                for p, (_, _, word) in zip(problems, expected):
                    self.assertIn(word, p.reason)
                    if p.line:
                        line = files[p.path[len("src/"):]].splitlines()[p.line - 1]
                        self.assertEqual(p.text, line.strip())

    def test_command_names_file_line_and_include_and_fails(self):
        with tempfile.TemporaryDirectory() as tmp:
            src = os.path.join(tmp, "src")
            write_tree(src, {"toolkit/window_win.h": '#pragma once\n#include "localisation/property_model.h"\n',
                             "localisation/ml_form_win.h": '#include "toolkit/form_win.h"\n'})
            out = io.StringIO()
            with contextlib.redirect_stdout(out), contextlib.redirect_stderr(io.StringIO()):
                code = check_layers.main(["check_layers.py", src])
            self.assertEqual(code, 1)
            lines = out.getvalue().splitlines()
            self.assertTrue(lines[0].startswith(
                'src/toolkit/window_win.h:2: #include "localisation/property_model.h": '), lines)
            self.assertTrue(lines[1].startswith('src/localisation/ml_form_win.h:1: #include "toolkit/form_win.h": '),
                            lines)

            write_tree(src, {"toolkit/window_win.h": '#pragma once\n#include "toolkit/property_model.h"\n'})
            with contextlib.redirect_stdout(io.StringIO()):
                self.assertEqual(check_layers.main(["check_layers.py", src]), 0)


if __name__ == "__main__":
    unittest.main()
