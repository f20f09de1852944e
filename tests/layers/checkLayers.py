#!/usr/bin/env python3
"""Checks the dependency rules on what the build really does, read from build.ninja and the
built files rather than from the CMake description:

- no link line outside the update program, its tests and its benchmark carries an archive of
  updater/, and libTessel.so exports no symbol that the updater's archives define;
- a link line that carries libTessel.so carries no archive of a library inside it (one copy of
  the registry and of every global);
- the Qt-free targets compile without a Qt header folder or Qt define, and link no Qt library;
- includes go down the layers and only into what a target links: every header folder of a compile
  line inside the source tree, and every file that a source or header reaches with #include "../",
  lies in a folder of a layer no higher than the target's and holds sources of the target itself
  or of a library it links (directly, through what those export, or as object files); test and
  benchmark programs may also use any folder of tests/.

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


# Layers by folder, lowest first (CONTRIBUTING.md); the longest matching prefix decides.
LAYERS = [
    ("core/platform", 0),
    ("core/config", 1), ("core/marketdata", 1), ("core/network/wire", 1),
    ("core/network/serverio", 1), ("core/network/netserver", 1), ("core/network", 1),
    ("core/update", 2),
    ("core/services", 3), ("core/network/netclient", 3),
    ("core/framework", 4), ("core", 4),
    ("protocol", 5), ("charts", 5), ("plugins", 5),
    ("app", 6), ("versionlib", 6), ("updater", 6), ("server", 6), ("sample", 6),
    ("tests", 7), ("bench", 7),
]
INCLUDE_UP = re.compile(r'^\s*#\s*include\s*"(\.\./[^"]+)"', re.M)


def layer_of(source_dir, path):
    rel = os.path.relpath(path, source_dir)
    best = None
    for prefix, rank in LAYERS:
        if (rel == prefix or rel.startswith(prefix + "/")) and (best is None or len(prefix) > len(best[0])):
            best = (prefix, rank)
    return best[1] if best else None


def read_targets(path):
    """targets.tsv written by CMake: name, type, folder, linked targets (comma-separated)."""
    targets, types = {}, {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if len(parts) == 4:
                targets[parts[0]] = [d for d in parts[3].split(",") if d]
                types[parts[0]] = parts[1]
    # An object library's objects are compiled for the libraries that take them in: it may use
    # what they link (a plug-in's Qt-free core uses the reply readers its plug-in links).
    for name, deps in list(targets.items()):
        for d in deps:
            if types.get(d) == "OBJECT_LIBRARY" and name not in targets[d]:
                targets[d] = targets[d] + [name]
    return targets


def link_closure(targets, name):
    seen, todo = set(), [name]
    while todo:
        t = todo.pop()
        if t in seen:
            continue
        seen.add(t)
        todo.extend(targets.get(t, []))
    return seen


class IncludeRules:
    """Who may include which folder of the source tree, from what the build compiles and links."""

    def __init__(self, build_dir, source_dir, compiles, targets):
        self.build_dir, self.source_dir, self.targets = build_dir, source_dir, targets
        self.owners = {}  # folder -> targets with a source there
        self.compiles = {}  # target -> its compile lines of sources in the tree
        for st in compiles:
            f = self.in_tree(norm(build_dir, st["inputs"][0]))
            if f:
                self.owners.setdefault(os.path.dirname(f), set()).add(target_of(st))
                self.compiles.setdefault(target_of(st), []).append(st)
        self.closures = {}

    def in_tree(self, path):
        path = os.path.normpath(path)
        inside = path.startswith(self.source_dir + os.sep) and not path.startswith(self.build_dir + os.sep)
        return path if inside else None

    def is_test(self, folder):
        rank = layer_of(self.source_dir, folder)
        return rank is not None and rank >= 7

    def problem(self, name, own_folder, folder):
        """Why `name` (whose sources are in own_folder) may not use `folder`, or None."""
        mine, theirs = layer_of(self.source_dir, own_folder), layer_of(self.source_dir, folder)
        rel = os.path.relpath(folder, self.source_dir)
        if mine is not None and theirs is not None and theirs > mine:
            return "%s uses %s, a folder of a higher layer" % (name, rel)
        if self.is_test(own_folder):
            return None  # tests and benchmarks sit above everything they use
        if name not in self.closures:
            self.closures[name] = link_closure(self.targets, name)
        owners = self.owners.get(folder, set())
        if not owners & self.closures[name]:
            return "%s uses %s, which belongs to %s, not to anything it links" % (
                name, rel, ", ".join(sorted(owners)) or "no library")
        return None

    def check_compile(self, st, extra_includes=()):
        name = target_of(st)
        own = self.in_tree(norm(self.build_dir, st["inputs"][0]))
        if not own:
            return []
        problems = []
        flags = st["vars"].get("INCLUDES", "").split() + ["-I" + i for i in extra_includes]
        for flag in flags:
            if flag.startswith("-I"):
                folder = self.in_tree(norm(self.build_dir, flag[2:]))
                p = folder and self.problem(name, os.path.dirname(own), folder)
                if p:
                    problems.append(p)
        return problems

    def check_text(self, name, path, text):
        problems = []
        for m in INCLUDE_UP.finditer(text):
            target = self.in_tree(os.path.join(os.path.dirname(path), m.group(1)))
            if target and os.path.exists(target):
                p = self.problem(name, os.path.dirname(path), os.path.dirname(target))
                if p:
                    problems.append("%s (#include \"%s\" in %s)" % (
                        p, m.group(1), os.path.relpath(path, self.source_dir)))
        return problems

    def check_sources(self):
        problems = []
        for folder, owners in sorted(self.owners.items()):
            for entry in sorted(os.listdir(folder)):
                if not entry.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(folder, entry)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                # A file is fine when one of the targets of its folder may include what it does.
                found = [self.check_text(o, path, text) for o in sorted(owners)]
                if all(found):
                    problems.extend(found[0])
        return problems


def check_includes(build_dir, source_dir, compiles, targets_path, errors):
    targets = read_targets(targets_path)
    if not targets:
        errors.append("no targets read from %s" % targets_path)
        return 0
    rules = IncludeRules(build_dir, source_dir, compiles, targets)
    # Proof that the rules can fail: the wire layer's headers planted in the store's compile line,
    # and a chart header planted in a framework source, must both be refused.
    planted = []
    for st in rules.compiles.get("marketdata", [])[:1]:
        planted += rules.check_compile(st, [os.path.join(source_dir, "core/network/wire")])
    chart_headers = sorted(e for e in os.listdir(os.path.join(source_dir, "charts/core")) if e.endswith(".h"))
    if chart_headers:
        planted += rules.check_text("framework", os.path.join(source_dir, "core/framework/planted.cpp"),
                                    '#include "../../charts/core/%s"\n' % chart_headers[0])
    if len(planted) < 2:
        errors.append("planted upward includes not refused: the include check itself is broken")
    problems = []
    for st in compiles:
        problems += rules.check_compile(st)
    problems += rules.check_sources()
    for p in sorted(set(problems)):
        errors.append(p)
    return len(rules.owners)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build-dir", required=True)
    ap.add_argument("--tessel", required=True)
    ap.add_argument("--tessel-part", action="append", default=[], help="archive inside libTessel.so")
    ap.add_argument("--updater-archive", action="append", default=[])
    ap.add_argument("--updater-user", action="append", default=[], help="target allowed to link them")
    ap.add_argument("--qt-free", action="append", default=[], help="target that must not see Qt")
    ap.add_argument("--qt-sample", required=True, help="a target that uses Qt, to prove detection")
    ap.add_argument("--source-dir", required=True)
    ap.add_argument("--targets", required=True, help="targets.tsv: each target's folder and links")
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

    # Include direction.
    folders = check_includes(build_dir, os.path.realpath(a.source_dir), compiles, a.targets, errors)

    for e in errors:
        print("FAIL:", e)
    if not errors:
        print("dependency rules hold: %d link lines, %d compile steps, %d Qt-free targets, %d source folders"
              % (len(links), len(compiles), len(a.qt_free), folders))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
