#!/usr/bin/env python3
"""Checks that the includes of src/ keep to the module graph.

Both forms of include are read ("fileio/Status.h" and <fileio/Status.h>); a
module's public headers are those in its include folder (FOLDER/include/).

The graph comes from the build: CMake writes, at configure time, the layer
order of the modules (bottom to top) and each module target's PUBLIC and
PRIVATE links to other modules (module-graph.txt in the build folder).

A file of module M may include headers of M itself and of the modules M
links, which must all lie below M; a public header of M may include only
modules M links PUBLIC (a program's headers count as its sources). "core",
the ostravel_core target the programs link, stands for every module of the
core. Headers in a detail/ folder, and those a module's CMake file lists as
internal, belong to their module alone; outside src/ only that module's own
tests (tests/MODULE/) may include them. Every module link must be used by an
include, and a PUBLIC one by a public header.

The module graph of docs/architecture.md is made from the same facts; the check fails when
it differs from what --print-table prints.

usage: check-module-graph.py GRAPH SOURCE_DIR
       check-module-graph.py --print-table GRAPH SOURCE_DIR
"""

import os
import re
import sys

# Both forms: "fileio/Status.h" and <fileio/Status.h>. An include in angle
# brackets whose first folder is no module is a system or library header.
INCLUDE = re.compile(r'^\s*#\s*include\s+(?:"([^"]+)"|<([^>]+)>)')
GRAPH_BEGIN = "<!-- module graph: from tools/check-module-graph.py --print-table -->"
GRAPH_END = "<!-- end of module graph -->"


class Module:
    def __init__(self, name, folder, kind):
        self.name = name
        self.folder = folder
        self.program = kind == "EXECUTABLE"  # its headers serve only itself
        self.public = []
        self.private = []
        self.internal = set()  # header names as included, e.g. trackio/ByteCursor.h

    def links(self, core):
        return expand(self.public, core) + expand(self.private, core)


def expand(links, core):
    out = []
    for link in links:
        out.extend(core if link == "core" else [link])
    return out


def read_graph(path):
    order, core, modules = [], [], {}
    with open(path) as f:
        for line in f:
            words = line.split()
            if not words:
                continue
            kind, rest = words[0], words[1:]
            if kind == "order":
                order = rest
            elif kind == "core":
                core = rest
            elif kind == "module":
                modules[rest[0]] = Module(rest[0], rest[1], rest[2])
            elif kind in ("public", "private"):
                getattr(modules[rest[0]], kind).extend(rest[1:])
            elif kind == "internal":
                modules[rest[0]].internal.update(rest[0] + "/" + h for h in rest[1:])
    return order, core, modules


def is_internal(header, modules):
    top = header.split("/", 1)[0]
    return "/detail/" in header or (top in modules and header in modules[top].internal)


def module_files(source_dir, module):
    """Every source and header of a module: its path, its path from the
    source folder, and for a header in the module's include folder
    (FOLDER/include/) the name it is included by, else None."""
    root = os.path.join(source_dir, module.folder)
    include_root = os.path.join(root, "include")
    for folder, subfolders, names in os.walk(root):
        subfolders.sort()
        for name in sorted(names):
            if name.endswith((".h", ".cpp")):
                path = os.path.join(folder, name)
                header = None
                if name.endswith(".h") and path.startswith(include_root + os.sep):
                    header = os.path.relpath(path, include_root).replace(os.sep, "/")
                yield path, os.path.relpath(path, source_dir), header


def included_header(line):
    """The header a line includes, when it may be one of a module's."""
    match = INCLUDE.match(line)
    if not match:
        return None, False
    quoted = match.group(1) is not None
    return (match.group(1) if quoted else match.group(2)), quoted


def check(order, core, modules, source_dir):
    rank = {name: i for i, name in enumerate(order)}
    errors = []
    for name in order:
        if name not in modules:
            errors.append(f"{name}: in the layer order but no such target is built")
    used_public, used_any = {m: set() for m in modules}, {m: set() for m in modules}
    for m in modules.values():
        for link in m.links(core):
            if link not in rank or rank[link] >= rank[m.name]:
                errors.append(f"{m.name}: links {link}, which is not a module below it")
        for path, rel, name in module_files(source_dir, m):
            public_header = name is not None and not m.program and not is_internal(name, modules)
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    header, quoted = included_header(line)
                    if header is None:
                        continue
                    where = f"{rel}:{number}: \"{header}\""
                    if "/" not in header:
                        continue  # a file beside it (generated Qt files and the like)
                    if header.startswith("ostravel/"):
                        continue  # written by CMake at configure time (the version)
                    target = header.split("/", 1)[0]
                    if target not in modules:
                        if quoted:
                            errors.append(f"{where}: not a header of any module")
                        continue
                    if target == m.name:
                        continue
                    if is_internal(header, modules):
                        errors.append(f"{where}: internal to {target}")
                    if rank[target] >= rank[m.name]:
                        errors.append(f"{where}: {target} is not below {m.name}")
                    elif public_header and target not in expand(m.public, core):
                        errors.append(f"{where}: a public header of {m.name} uses {target}, "
                                      f"which {m.name} does not link PUBLIC")
                    elif target not in m.links(core):
                        errors.append(f"{where}: {m.name} does not link {target}")
                    used_any[m.name].add(target)
                    if public_header:
                        used_public[m.name].add(target)
    for m in modules.values():
        for link in m.public:
            if link != "core" and link not in used_public[m.name]:
                errors.append(f"{m.name}: links {link} PUBLIC, but no public header of it includes {link}")
        for link in m.private:
            if link != "core" and link not in used_any[m.name]:
                errors.append(f"{m.name}: links {link}, but no file of it includes {link}")
    return errors


def check_internal_use_outside(modules, source_dir):
    """Internal headers included by tests, benchmarks or fuzz targets other
    than the module's own tests."""
    errors = []
    for top in ("tests", "bench", "fuzz", "tools"):
        root = os.path.join(source_dir, top)
        for folder, _, names in os.walk(root):
            for name in sorted(names):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, source_dir)
                area = rel.split(os.sep)[1] if top == "tests" and rel.count(os.sep) >= 2 else None
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        header, _ = included_header(line)
                        if header is None:
                            continue
                        owner = header.split("/", 1)[0]
                        if owner in modules and is_internal(header, modules) and owner != area:
                            errors.append(f"{rel}:{number}: \"{header}\": internal to {owner}")
    return errors


def graph_table(order, modules, source_dir):
    rank = {name: i for i, name in enumerate(order)}

    def names(links):
        ordered = sorted(links, key=lambda x: rank.get(x, len(order)))
        return ", ".join("the core" if x == "core" else x for x in ordered) or "—"

    lines = ["| module | layer | uses (PUBLIC) | uses (PRIVATE) | internal headers |",
             "|---|---|---|---|---|"]
    for i, name in enumerate(order):
        m = modules[name]
        internal = sorted(m.internal | {name for _, _, name in module_files(source_dir, m)
                                         if name is not None and is_internal(name, modules)})
        public, private = names(m.public), names(m.private)
        headers = ", ".join(f"`{h}`" for h in internal) or "—"
        lines.append(f"| `{m.folder}` | {i + 1} | {public} | {private} | {headers} |")
    return "\n".join(lines) + "\n"


def check_document(order, modules, source_dir):
    with open(os.path.join(source_dir, "docs", "architecture.md"), encoding="utf-8") as f:
        text = f.read()
    if GRAPH_BEGIN not in text or GRAPH_END not in text:
        return [f"docs/architecture.md: no module graph between \"{GRAPH_BEGIN}\" and \"{GRAPH_END}\""]
    shown = text.split(GRAPH_BEGIN, 1)[1].split(GRAPH_END, 1)[0].strip("\n") + "\n"
    expected = graph_table(order, modules, source_dir)
    if shown != expected:
        return ["docs/architecture.md: the module graph differs from the build's; it should read:\n\n" + expected]
    return []


def main(argv):
    if len(argv) == 4 and argv[1] == "--print-table":
        order, _, modules = read_graph(argv[2])
        sys.stdout.write(graph_table(order, modules, argv[3]))
        return 0
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    order, core, modules = read_graph(argv[1])
    errors = check(order, core, modules, argv[2]) + check_internal_use_outside(modules, argv[2])
    if not errors:
        errors = check_document(order, modules, argv[2])
    for e in errors:
        print(e)
    if errors:
        print(f"module graph: {len(errors)} problem(s)")
        return 1
    print(f"module graph: {len(modules)} modules, every include keeps to the graph")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
