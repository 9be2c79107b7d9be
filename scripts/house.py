#!/usr/bin/env python3
"""The house as a drawing: each folder of src/ a room, each include of one
room's header by another an arrow, with the hand-written lines of each room.

  house.py            prints the drawing (a Mermaid graph, as docs/house.md holds it)
  house.py --check    fails where docs/house.md's drawing is not the tree's, an arrow
                      goes against the floors, or a header lies away from its code
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
SRC = ROOT / "src"
DOC = ROOT / "docs" / "house.md"
# Made by a script, not by hand.
GENERATED = {"src/profile/cp932_table.cpp"}

# The floors, lowest first: a room may include only from its own floor's
# services (log) or from floors below it.
FLOORS = [
    {"log"},
    {"profile"},
    {"platform"},
    {"data", "widgets"},
    {"about"},
    {"settings"},
    {"mainwindow"},
    {"app"},
]


def room_of(path):
    """src/platform/x11/server.h -> platform/x11; src/data/ini.h -> data."""
    parts = pathlib.PurePosixPath(path).parts
    if parts[0] == "src":
        parts = parts[1:]
    if len(parts) >= 3 and parts[0] == "platform":
        return "platform/" + parts[1]
    return parts[0]


def floor_of(room):
    top = room.split("/")[0]
    for level, rooms in enumerate(FLOORS):
        if top in rooms:
            return level
    raise SystemExit(f"house.py: the room {room} stands on no floor")


def sources():
    for path in sorted(SRC.rglob("*")):
        if path.suffix in {".h", ".cpp", ".js"} and path.is_file():
            rel = path.relative_to(ROOT).as_posix()
            if rel not in GENERATED:
                yield rel, path


def survey():
    lines, arrows = {}, {}
    for rel, path in sources():
        room = room_of(rel)
        text = path.read_text(encoding="utf-8")
        lines[room] = lines.get(room, 0) + text.count("\n")
        for inc in re.findall(r'^#include "([^"]+)"', text, re.M):
            if not (SRC / inc).exists():
                continue  # generated protocol headers
            target = room_of(inc)
            if target != room:
                arrows[(room, target)] = arrows.get((room, target), 0) + 1
    return lines, arrows


def drawing():
    lines, arrows = survey()
    ident = lambda room: room.replace("/", "_")
    out = ["```mermaid", "graph TD"]
    for room in sorted(lines, key=lambda r: (-floor_of(r), r)):
        out.append(f'    {ident(room)}["{room}<br/>{lines[room]} lines"]')
    for a, b in sorted(arrows):
        out.append(f"    {ident(a)} --> {ident(b)}")
    out.append("```")
    platform = sum(n for room, n in lines.items() if room.startswith("platform"))
    out.append("")
    out.append(f"platform/ holds {platform} hand-written lines, its extension's JavaScript among them.")
    return "\n".join(out) + "\n"


def check():
    faults = []
    _, arrows = survey()
    for (a, b) in arrows:
        below = floor_of(b) < floor_of(a)
        same_house = a.split("/")[0] == b.split("/")[0] == "platform"
        if not below and not same_house:
            faults.append(f"{a} includes {b}, which is not below it")
    # A header's code is beside it: no .cpp of its name in another folder.
    cpps = {}
    for rel, _ in sources():
        p = pathlib.PurePosixPath(rel)
        if p.suffix == ".cpp":
            cpps.setdefault(p.stem, []).append(p.parent)
    for rel, _ in sources():
        p = pathlib.PurePosixPath(rel)
        if p.suffix == ".h" and p.stem in cpps and p.parent not in cpps[p.stem]:
            faults.append(f"{rel} is built in {cpps[p.stem][0]}, not beside its code")
    # The rooms and arrows must be the tree's; the line counts may age.
    shape = lambda text: {re.sub(r"<br/>\d+ lines", "", line.strip())
                          for line in text.split("```mermaid", 1)[-1].split("```", 1)[0].splitlines()
                          if line.strip()}
    if not DOC.exists() or shape(DOC.read_text(encoding="utf-8")) != shape(drawing()):
        faults.append("docs/house.md does not hold the tree's drawing: "
                      "put the output of scripts/house.py in it")
    for fault in faults:
        print("house:", fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(check() if sys.argv[1:] == ["--check"] else print(drawing(), end="") or 0)
