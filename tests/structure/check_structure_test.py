#!/usr/bin/env python3
"""Tests of the structure check on small trees of its own: what it must find
and what it must leave alone."""

import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import check_structure  # noqa: E402


class LibraryTree:
    """A class library of a few files in a temporary folder."""

    def __init__(self, files, program=None):
        self.folder = tempfile.TemporaryDirectory()
        self.root = Path(self.folder.name)
        (self.root / "classlib" / "private").mkdir(parents=True)
        (self.root / "app").mkdir()
        for name, text in files.items():
            (self.root / "classlib" / name).write_text(text, encoding="utf-8")
        for name, text in (program or {}).items():
            (self.root / "app" / name).write_text(text, encoding="utf-8")

    def circles(self):
        return check_structure.find_circles(check_structure.library_units(self.root))

    def hint_manager_breaches(self):
        return check_structure.hint_manager_breaches(self.root)

    def breaches(self):
        return check_structure.all_breaches(self.root)


# Lower calls a function that Services.h declares and Upper.cpp defines,
# while Upper includes Lower: a circle that no include shows.
CALL_UP = {
    "Services.h": "#pragma once\nint Running();\n",
    "Lower.h": "#pragma once\nvoid Work();\n",
    "Lower.cpp": '#include "classlib/Lower.h"\n#include "classlib/Services.h"\n'
                 "void Work()\n{\n    if (Running() > 0)\n        return;\n}\n",
    "Upper.h": "#pragma once\n",
    "Upper.cpp": '#include "classlib/Upper.h"\n#include "classlib/Lower.h"\n#include "classlib/Services.h"\n'
                 "int Running()\n{\n    Work();\n    return 1;\n}\n",
}


class CallsBetweenUnits(unittest.TestCase):
    def test_a_call_into_a_source_no_include_shows_closes_a_circle(self):
        self.assertIn(["Lower", "Upper", "Lower"], LibraryTree(CALL_UP).circles())

    def test_a_qualified_call_counts_as_well(self):
        files = dict(CALL_UP)
        files["Services.h"] = "#pragma once\nstruct TServices {\n    static int Running();\n};\n"
        files["Lower.cpp"] = files["Lower.cpp"].replace("Running()", "TServices::Running()")
        files["Upper.cpp"] = files["Upper.cpp"].replace("int Running()", "int TServices::Running()")
        self.assertIn(["Lower", "Upper", "Lower"], LibraryTree(files).circles())

    def test_a_function_defined_in_the_unit_of_its_header_makes_no_circle(self):
        files = dict(CALL_UP)
        files["Services.cpp"] = '#include "classlib/Services.h"\nint Running()\n{\n    return 1;\n}\n'
        files["Upper.cpp"] = '#include "classlib/Upper.h"\n#include "classlib/Lower.h"\nvoid Start()\n{\n    Work();\n}\n'
        self.assertEqual(LibraryTree(files).circles(), [])

    def test_declarations_and_private_helpers_are_no_calls(self):
        files = {
            # Declares a function that Upper.cpp defines, and calls none.
            "Services.h": "#pragma once\nint& Running();\nconst char* Name(int Index);\n",
            "Upper.h": "#pragma once\n",
            "Upper.cpp": '#include "classlib/Upper.h"\n#include "classlib/Services.h"\n'
                         "int& Running()\n{\n    static int running = 0;\n    return running;\n}\n"
                         "namespace {\nint Helper()\n{\n    return 2;\n}\n} // namespace\n",
            # A helper of the same name in another file's anonymous namespace.
            "Lower.cpp": '#include "classlib/Upper.h"\nnamespace {\nint Helper()\n{\n    return 3;\n}\n} // namespace\n'
                         "int Use()\n{\n    return Helper();\n}\n",
        }
        tree = LibraryTree(files)
        units = check_structure.library_units(tree.root)
        self.assertEqual(units["Services"], set())
        self.assertEqual(units["Lower"], {"Upper"})


# A header of the library's own, with no Qt type in it, which a public
# header's source includes.
OWN_HEADER = {
    "private/HintInput.h": "#pragma once\nclass THintInput;\n",
    "Forms.h": "#pragma once\nclass TForm;\n",
    "Forms.cpp": '#include "classlib/Forms.h"\n#include "classlib/private/HintInput.h"\n',
}
INCLUDED = "includes the library's own classlib/private/HintInput.h"


class LibrarysOwnHeaders(unittest.TestCase):
    def test_the_program_including_one_is_found(self):
        program = {"Tessivo.cpp": '#include "classlib/Forms.h"\n#include "classlib/private/HintInput.h"\n'}
        self.assertEqual(LibraryTree(OWN_HEADER, program).breaches(), ["app/Tessivo.cpp: " + INCLUDED])

    def test_a_public_header_handing_one_to_the_program_is_found(self):
        files = dict(OWN_HEADER)
        files["Forms.h"] = '#pragma once\n#include "classlib/private/HintInput.h"\n'
        program = {"Tessivo.cpp": '#include "classlib/Forms.h"\n'}
        self.assertEqual(LibraryTree(files, program).breaches(), ["classlib/Forms.h: " + INCLUDED])

    def test_the_library_s_sources_include_them(self):
        program = {"Tessivo.cpp": '#include "classlib/Forms.h"\n'}
        self.assertEqual(LibraryTree(OWN_HEADER, program).breaches(), [])

    def test_their_units_count_in_circles(self):
        files = {
            "Canvas.h": "#pragma once\n",
            "Canvas.cpp": '#include "classlib/Canvas.h"\n#include "classlib/private/QtBridge.h"\n',
            "private/QtBridge.h": "#pragma once\n",
            "private/QtBridge.cpp": '#include "classlib/private/QtBridge.h"\n#include "classlib/Canvas.h"\n',
        }
        self.assertIn(["Canvas", "QtBridge", "Canvas"], LibraryTree(files).circles())


class HintManagerGlobals(unittest.TestCase):
    def test_a_global_read_is_found_and_the_host_s_settings_are_not(self):
        source = (
            '#include "classlib/HintManager.h"\n'
            "int THintManager::Width() const\n{\n    return Screen->Width() + host_.Screen().Width();\n}\n"
            "const THintWindowClass& THintManager::Class() const\n{\n    return host_.HintWindowClass();\n}\n"
        )
        tree = LibraryTree({"HintManager.h": "#pragma once\n", "HintManager.cpp": source})
        self.assertEqual(tree.hint_manager_breaches(), ["classlib/HintManager.cpp: reads the global Screen"])


if __name__ == "__main__":
    unittest.main()
