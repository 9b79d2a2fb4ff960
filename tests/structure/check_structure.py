#!/usr/bin/env python3
"""Checks the boundaries the code base keeps by design, from its sources:

- no circle among the class library's units (a header with its source): a
  unit depends on each unit whose header it includes, and on each unit whose
  source defines a function it calls, whichever header declares that
  function, so that a call into a source that no include shows still counts;
- a form reader that reaches no component class: none of its units reaches
  the controls, dialogs, forms or application, which join the reader's
  class registry from their own files instead;
- no Qt type in the program's files or in any class-library header they
  include, directly or through other headers;
- none of the library's own headers (classlib/private/) included by the
  program's files, nor by a public header they include;
- no class-library file but the application's own reaches up through the
  global Application object;
- a hint manager that reads none of the library's globals (the application,
  the screen, the hint window class): its host hands it all it needs.

Run with the repository's root as its argument; prints every breach and
exits with 1 when there is one.
"""

import re
import sys
from pathlib import Path

LIBRARY = "classlib"
PRIVATE = LIBRARY + "/private/"
PROGRAM = "app"
READER_UNITS = ["ClassRegistry", "FormLexer", "FormParser", "FormReader", "PropertyValue", "Published"]
CLASS_UNITS = {"Application", "Controls", "Dialogs", "Forms"}
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.MULTILINE)
QT_NAME = re.compile(r"\bQ[A-Z][A-Za-z]+\b|\bqt_\w+|\bQt::")
REACH_UP = re.compile(r"\bApplication\s*->")
GLOBAL = re.compile(r"(?<![\w.>:])(Application|Screen|HintWindowClass)\b(?!\s*\()")


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.DOTALL)
    text = re.sub(r"//[^\n]*", "", text)
    return re.sub(r'"(\\.|[^"\\])*"', '""', text)


def includes(path):
    return INCLUDE.findall(path.read_text(encoding="utf-8"))


def library_files(root):
    """Every file of the class library, its own folder private/ included."""
    return sorted((root / LIBRARY).rglob("*.[hc]*"))


def library_units(root):
    """Each unit (file name without extension) with the units it depends on:
    those it includes and those whose functions it calls."""
    units = {}
    for path in library_files(root):
        unit = units.setdefault(path.stem, set())
        for name in includes(path):
            if name.startswith(LIBRARY + "/"):
                unit.add(Path(name).stem)
    definitions = defined_functions(root)
    for path in library_files(root):
        for name in called_functions(strip_comments(path.read_text(encoding="utf-8"))):
            units[path.stem].update(definitions.get(name, ()))
    for unit, reached in units.items():
        reached.discard(unit)
    return units


MACRO_LINE = re.compile(r"^[ \t]*[A-Z][A-Z0-9_]*\(.*\)[ \t]*$", re.MULTILINE)
FUNCTION_NAME = re.compile(r"((?:\w+::)*~?\w+)\s*\(")
NOT_FUNCTIONS = ("namespace", "class", "struct", "union", "enum", "extern", "template")


def top_level_blocks(text):
    """The text before each block that opens at namespace scope, with the
    blocks of anonymous namespaces left out: what is defined there cannot
    be called from another file."""
    heads, depth, start = [], 0, 0
    position = 0
    while position < len(text):
        char = text[position]
        if char in ";}" and depth == 0:
            start = position + 1
        elif char == "{":
            if depth == 0:
                head = text[start:position].strip()
                if re.fullmatch(r"namespace\s*(\w+\s*)?", head):
                    start = position + 1
                    if head != "namespace":
                        position += 1
                        continue
                    position = closing_brace(text, position)
                    start = position + 1
                    position += 1
                    continue
                heads.append(head)
            depth += 1
        elif char == "}":
            depth -= 1
            if depth == 0:
                start = position + 1
        position += 1
    return heads


def closing_brace(text, opening):
    depth = 0
    for position in range(opening, len(text)):
        if text[position] == "{":
            depth += 1
        elif text[position] == "}":
            depth -= 1
            if depth == 0:
                return position
    return len(text)


def defined_functions(root):
    """Each function defined in a library source, free or a class's, by the
    name a call writes (Name, or Class::Name), with the units defining it."""
    definitions = {}
    for path in (root / LIBRARY).rglob("*.cpp"):
        text = MACRO_LINE.sub("", strip_comments(path.read_text(encoding="utf-8")))
        for head in top_level_blocks(text):
            if head.startswith(NOT_FUNCTIONS) or "(" not in head or "=" in head.split("(")[0]:
                continue
            match = FUNCTION_NAME.search(head)
            if not match or match.group(1).startswith("operator"):
                continue
            definitions.setdefault(match.group(1), set()).add(path.stem)
    return definitions


CALL = re.compile(r"((?:\w+::)*~?\w+)\s*\(")
NOT_A_TYPE = {"return", "throw", "else", "do", "case", "new", "delete", "co_return", "co_await", "not", "and", "or"}


def called_functions(text):
    """The names of the functions that the text calls: a name with its
    argument list, unless it follows a type, as it does where it is
    declared or defined, or a member access."""
    names = set()
    for match in CALL.finditer(text):
        before = text[:match.start()].rstrip()
        if before.endswith((".", "->")):
            continue
        if before.endswith(("&", "*")):
            before = before[:-1].rstrip()
            if before.endswith(">") or re.search(r"\w$", before) and not ends_with_keyword(before):
                continue
        elif before.endswith(">") or re.search(r"\w$", before) and not ends_with_keyword(before):
            continue
        names.add(match.group(1))
    return names


def ends_with_keyword(text):
    word = re.search(r"(\w+)$", text)
    return word is not None and word.group(1) in NOT_A_TYPE


def find_circles(units):
    circles = []
    state = {}

    def visit(unit, trail):
        state[unit] = "open"
        for next_unit in sorted(units.get(unit, ())):
            if state.get(next_unit) == "open":
                circles.append(trail[trail.index(next_unit):] + [next_unit])
            elif next_unit not in state:
                visit(next_unit, trail + [next_unit])
        state[unit] = "done"

    for unit in sorted(units):
        if unit not in state:
            visit(unit, [unit])
    return circles


def reader_breaches(units):
    breaches = []
    for reader_unit in READER_UNITS:
        reached, pending = set(), [reader_unit]
        while pending:
            unit = pending.pop()
            for next_unit in units.get(unit, ()):
                if next_unit not in reached:
                    reached.add(next_unit)
                    pending.append(next_unit)
        for class_unit in sorted(reached & CLASS_UNITS):
            breaches.append(f"the form reader's {reader_unit} reaches {class_unit}")
    return breaches


def headers_seen_by_program(root):
    """Every class-library header the program's files include, transitively."""
    seen = set()
    pending = [p for p in (root / PROGRAM).glob("*.[hc]*")]
    while pending:
        path = pending.pop()
        for name in includes(path):
            header = root / name
            if name.startswith(LIBRARY + "/") and header not in seen and header.exists():
                seen.add(header)
                pending.append(header)
    return sorted(seen)


def qt_breaches(root):
    files = sorted((root / PROGRAM).glob("*.[hc]*")) + headers_seen_by_program(root)
    breaches = []
    for path in files:
        for name in includes(path):
            if name.startswith("Q") or name.startswith("qt"):
                breaches.append(f"{path.relative_to(root)}: includes <{name}>")
        for match in sorted(set(QT_NAME.findall(strip_comments(path.read_text(encoding="utf-8"))))):
            breaches.append(f"{path.relative_to(root)}: names {match}")
    return breaches


def private_breaches(root):
    """The library's own headers, which the program includes neither itself
    nor through a public header of the library."""
    files = sorted((root / PROGRAM).glob("*.[hc]*")) + headers_seen_by_program(root)
    breaches = []
    for path in files:
        if path.relative_to(root).as_posix().startswith(PRIVATE):
            continue
        for name in includes(path):
            if name.startswith(PRIVATE):
                breaches.append(f"{path.relative_to(root)}: includes the library's own {name}")
    return breaches


def reach_up_breaches(root):
    breaches = []
    for path in library_files(root):
        if path.stem == "Application":
            continue
        if REACH_UP.search(strip_comments(path.read_text(encoding="utf-8"))):
            breaches.append(f"{path.relative_to(root)}: reaches up through Application")
    return breaches


def hint_manager_breaches(root):
    breaches = []
    for path in sorted((root / LIBRARY).glob("HintManager.*")):
        for name in sorted(set(GLOBAL.findall(strip_comments(path.read_text(encoding="utf-8"))))):
            breaches.append(f"{path.relative_to(root)}: reads the global {name}")
    return breaches


def all_breaches(root):
    problems = []
    units = library_units(root)
    problems += ["circle of units: " + " -> ".join(c) for c in find_circles(units)]
    problems += reader_breaches(units)
    problems += qt_breaches(root)
    problems += private_breaches(root)
    problems += reach_up_breaches(root)
    problems += hint_manager_breaches(root)
    return problems


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2]
    problems = all_breaches(root)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
