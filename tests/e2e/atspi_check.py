#!/usr/bin/python3
"""Checks what atspi_listener.py recorded.

    atspi_check.py LOG SECRET... -- EXPECT...

Fails when any recorded text holds a run of three or more characters of a
secret in order: a text of an event or property, the texts inserted into one
object joined in order (typed characters arrive one an event), and all event
texts joined. Each EXPECT is ROLE/NAME/COUNT: some object in a snapshot must
have that role and name and, unless COUNT is "-", that many characters (a
password box must say its count in its description too); "window:NAME" asks
for a window of the program of that name in a snapshot; and "insert:TEXT"
asks for an insertion of TEXT seen on the bus, so a listener that heard
nothing cannot pass.

Fails too when, in a snapshot, a control of one of the program's windows
has no role or no name, or two controls of a window share their name and
description: a screen reader could not tell them apart. The items of a list
are its data, not controls.
"""

import json
import sys

args = sys.argv[1:]
split = args.index("--")
log, secrets, expects = args[0], args[1:split], args[split + 1:]

records = [json.loads(line) for line in open(log, encoding="utf-8") if line.strip()]


def texts(value):
    if isinstance(value, str):
        yield value
    elif isinstance(value, dict):
        for v in value.values():
            yield from texts(v)
    elif isinstance(value, list):
        for v in value:
            yield from texts(v)


def runs(secret):
    return {secret[i:i + 3] for i in range(len(secret) - 2)}


def key(source):
    return json.dumps({k: source.get(k) for k in ("role", "name")}, ensure_ascii=False)


failures = []
joined_all = []
inserted = {}
for r in records:
    for t in texts(r):
        for s in secrets:
            hit = [run for run in runs(s) if run in t]
            if hit:
                failures.append("%r holds %r of a Pass: %s" % (t, hit[0], json.dumps(r, ensure_ascii=False)))
    if "event" in r and isinstance(r.get("data"), str):
        joined_all.append(r["data"])
        if r["event"].startswith("object:text-changed:insert") and r.get("source"):
            inserted.setdefault(key(r["source"]), []).append(r["data"])

streams = {"all event texts": "".join(joined_all)}
for k, parts in inserted.items():
    streams["insertions into " + k] = "".join(parts)
for what, stream in streams.items():
    for s in secrets:
        hit = [run for run in runs(s) if run in stream]
        if hit:
            failures.append("%s hold %r of a Pass" % (what, hit[0]))

trees = [r["tree"] for r in records if "tree" in r and r["tree"]]
events = sum(1 for r in records if "event" in r)
# The program's windows of each snapshot, each with its controls in order.
windows = []
app = None
for r in records:
    if "snapshot" in r:
        app = None
        continue
    tree = r.get("tree")
    if not tree:
        continue
    if r["depth"] == 0:
        app = tree.get("name")
    elif app == "Palquin":
        if r["depth"] == 1:
            windows.append((tree.get("name"), []))
        elif windows:
            windows[-1][1].append(tree)


def unread(value):  # what the listener could not read, or nothing
    return not isinstance(value, str) or not value.strip() or (
        value.startswith("<") and value.endswith(">"))


told_apart = set()
for window, controls in windows:
    seen = {}
    for c in controls:
        if c.get("role") == "list item":
            continue
        what = "%s %r in the window %r" % (c.get("role"), c.get("name"), window)
        if unread(c.get("role")):
            told_apart.add("a control has no role: " + what)
        if unread(c.get("name")):
            told_apart.add("a control has no name: %s, described as %r" % (what, c.get("description")))
            continue
        key = (c.get("name"), c.get("description"))
        if key in seen:
            told_apart.add("%s is told as a %s of the window is (described as %r)" %
                           (what, seen[key], c.get("description")))
        seen[key] = c.get("role")
failures.extend(sorted(told_apart))

for e in expects:
    if e.startswith("window:"):
        if e[len("window:"):] not in [w for w, _ in windows]:
            failures.append("no window named %r was read (%s)" %
                            (e[len("window:"):], sorted({w for w, _ in windows})))
        continue
    if e.startswith("insert:"):
        want = e[len("insert:"):]
        if not any(want in "".join(parts) for parts in inserted.values()):
            failures.append("no insertion of %r was heard (%d events)" % (want, events))
        continue
    role, name, count = e.split("/")
    found = [t for t in trees if t.get("role") == role and t.get("name") == name]
    if not found:
        failures.append("no %s named %r in the tree" % (role, name))
    elif count != "-" and not any(str(t.get("count")) == count for t in found):
        failures.append("%s %r holds %s characters, not %s" %
                        (role, name, [t.get("count") for t in found], count))

# A password box says how many characters it holds, as its description.
for t in trees:
    if t.get("role") == "password text" and t.get("description") != "%s 文字" % t.get("count"):
        failures.append("a password box of %s characters is described as %r" %
                        (t.get("count"), t.get("description")))
        break

for f in failures[:20]:
    print("FAIL:", f)
print("%d events and %d objects read; %d failure(s)" % (events, len(trees), len(failures)))
sys.exit(1 if failures else 0)
