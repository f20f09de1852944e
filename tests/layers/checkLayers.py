#!/usr/bin/env python3
"""Checks the dependency rules on what the build really does, read from build.ninja and the
built files rather than from the CMake description:

- no link line outside the update program, its tests and its benchmark carries an archive of
  updater/, and libTessel.so exports no symbol that the updater's archives define;
- a link line that carries libTessel.so carries no archive of a library inside it (one copy of
  the registry and of every global);
- the Qt-free targets compile without a Qt header folder or Qt define, and link no Qt library.

Every rule first checks that it can see a violation (a known Qt target, a known updater archive),
so that a change of the build file format fails the test instead of passing it quietly."""
import argparse
import os
import re
import subprocess
import sys


def read_ninja(path):
    """Build statements as dicts: outputs, rule, inputs (explicit and implicit), variables."""
    statements = []
    current = None
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    text = text.replace("$\n", "")  # continued lines
    for line in text.splitlines():
        if line.startswith("build "):
            head = line[len("build "):]
            outs, _, rest = head.partition(": ")
            rule, _, ins = rest.partition(" ")
            ins = ins.split(" || ")[0].replace(" | ", " ")
            current = {"outputs": outs.split(), "rule": rule, "inputs": ins.split(), "vars": {}}
            statements.append(current)
        elif line.startswith("  ") and current is not None:
            key, _, value = line.strip().partition(" = ")
            current["vars"][key] = value
        else:
            current = None
    return statements


def target_of(statement):
    m = re.search(r"CMakeFiles/([^/]+)\.dir$", statement["vars"].get("OBJECT_DIR", ""))
    return m.group(1) if m else None


def norm(build_dir, p):
    return os.path.normpath(p if os.path.isabs(p) else os.path.join(build_dir, p))


def link_items(build_dir, st):
    items = st["inputs"] + st["vars"].get("LINK_LIBRARIES", "").split()
    return {norm(build_dir, i) for i in items if not i.startswith("-")}


def strong_symbols(nm_args):
    out = subprocess.run(["nm", "--defined-only", "-C"] + nm_args, check=True, capture_output=True,
                         text=True).stdout
    names = set()
    for line in out.splitlines():
        parts = line.split(" ", 2)
        # "address type name"; weak (W, V), unique (u) and local (lower case) symbols are
        # inline or template code that any user of a header may carry.
        if len(parts) == 3 and parts[1] in ("T", "D", "B", "R"):
            names.add(parts[2])
    return names


def is_qt(build_dir, st):
    v = st["vars"]
    text = " ".join([v.get("INCLUDES", ""), v.get("DEFINES", ""), v.get("LINK_LIBRARIES", "")])
    return bool(re.search(r"qt6|-DQT_", text, re.IGNORECASE))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build-dir", required=True)
    ap.add_argument("--tessel", required=True)
    ap.add_argument("--tessel-part", action="append", default=[], help="archive inside libTessel.so")
    ap.add_argument("--updater-archive", action="append", default=[])
    ap.add_argument("--updater-user", action="append", default=[], help="target allowed to link them")
    ap.add_argument("--qt-free", action="append", default=[], help="target that must not see Qt")
    ap.add_argument("--qt-sample", required=True, help="a target that uses Qt, to prove detection")
    a = ap.parse_args()

    build_dir = os.path.abspath(a.build_dir)
    statements = read_ninja(os.path.join(build_dir, "build.ninja"))
    links = [s for s in statements if "_LINKER__" in s["rule"] and target_of(s)]
    compiles = [s for s in statements if "_COMPILER__" in s["rule"] and target_of(s)]
    errors = []

    tessel = norm(build_dir, a.tessel)
    updater_archives = {norm(build_dir, p) for p in a.updater_archive}
    tessel_parts = {norm(build_dir, p) for p in a.tessel_part}
    if not links or not compiles:
        errors.append("no link or compile statement found in build.ninja")
    if not updater_archives or not tessel_parts:
        errors.append("no updater archive or Tessel part given")

    # Link lines.
    seen_updater_archive = False
    seen_tessel = False
    for st in links:
        name = target_of(st)
        items = link_items(build_dir, st)
        carried = sorted(items & updater_archives)
        if carried:
            seen_updater_archive = True
            if name not in a.updater_user:
                errors.append("%s links the update program's %s" % (name, ", ".join(carried)))
        if tessel in items:
            seen_tessel = True
            for part in sorted(items & tessel_parts):
                errors.append("%s links libTessel.so and a second copy of %s" % (name, part))
    if not seen_updater_archive:
        errors.append("no link line carries an updater archive, not even the update program's")
    if not seen_tessel:
        errors.append("no link line carries libTessel.so, not even Marrowby's")

    # Symbols.
    exported = strong_symbols(["-D", tessel])
    updater_symbols = set()
    for archive in sorted(updater_archives):
        updater_symbols |= strong_symbols([archive])
    if not exported or not updater_symbols:
        errors.append("no symbols read from libTessel.so or the updater archives")
    for sym in sorted(exported & updater_symbols):
        errors.append("libTessel.so exports update-program code: %s" % sym)

    # Qt-free targets.
    by_target = {}
    for st in compiles + links:
        by_target.setdefault(target_of(st), []).append(st)
    if not any(is_qt(build_dir, st) for st in by_target.get(a.qt_sample, [])):
        errors.append("Qt not detected in %s: the check itself is broken" % a.qt_sample)
    for name in a.qt_free:
        sts = by_target.get(name)
        if not sts:
            errors.append("Qt-free target %s not found in build.ninja" % name)
            continue
        for st in sts:
            if is_qt(build_dir, st):
                errors.append("Qt-free target %s sees Qt building %s" % (name, st["outputs"][0]))
                break

    for e in errors:
        print("FAIL:", e)
    if not errors:
        print("dependency rules hold: %d link lines, %d compile steps, %d Qt-free targets"
              % (len(links), len(compiles), len(a.qt_free)))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
