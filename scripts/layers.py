#!/usr/bin/env python3
"""Prints the include graph between the folders of src/ and fails on a cycle or on an
include that src/layers.txt does not allow (an upward or sideways one)."""
import os
import re
import sys
from collections import defaultdict

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([A-Za-z_]+)/[^"]+"', re.M)


def read_layers():
    deps = {}
    with open(os.path.join(ROOT, "layers.txt"), encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            name, _, below = line.partition(":")
            deps[name.strip()] = below.split()
    return deps


def closure(deps):
    seen = {}

    def visit(layer, stack):
        if layer in seen:
            return seen[layer]
        if layer in stack:
            sys.exit(f"layers.txt: cycle through {layer}")
        out = set()
        for d in deps.get(layer, []):
            if d not in deps:
                sys.exit(f"layers.txt: {layer} names unknown layer {d}")
            out |= {d} | visit(d, stack | {layer})
        seen[layer] = out
        return out

    return {layer: visit(layer, frozenset()) for layer in deps}


def scan():
    edges = defaultdict(list)
    folders = set()
    for folder in sorted(os.listdir(ROOT)):
        base = os.path.join(ROOT, folder)
        if not os.path.isdir(base):
            continue
        folders.add(folder)
        for dirpath, _, names in os.walk(base):
            for name in sorted(names):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(dirpath, name)
                with open(path, encoding="utf-8") as f:
                    for target in INCLUDE.findall(f.read()):
                        if target != folder:
                            edges[(folder, target)].append(os.path.relpath(path, ROOT))
    return folders, edges


def find_cycle(nodes, edges):
    graph = defaultdict(set)
    for a, b in edges:
        graph[a].add(b)
    state = {}

    def dfs(n, path):
        state[n] = 1
        for m in sorted(graph[n]):
            if state.get(m) == 1:
                return path[path.index(m):] + [m]
            if m not in state:
                found = dfs(m, path + [m])
                if found:
                    return found
        state[n] = 2
        return None

    for n in sorted(nodes):
        if n not in state:
            found = dfs(n, [n])
            if found:
                return found
    return None


def main():
    deps = read_layers()
    allowed = closure(deps)
    folders, edges = scan()
    problems = []
    for folder in sorted(folders - deps.keys()):
        problems.append(f"src/{folder} is not a layer of layers.txt")
    for folder in sorted(folders):
        outgoing = sorted((b, files) for (a, b), files in edges.items() if a == folder)
        print(f"{folder} -> " + (", ".join(f"{b} ({len(files)})" for b, files in outgoing) or "-"))
    for (a, b), files in sorted(edges.items()):
        if a in allowed and b not in allowed[a]:
            problems.append(f"{a} may not include {b}: " + ", ".join(files))
    cycle = find_cycle(folders, edges)
    if cycle:
        problems.append("cycle: " + " -> ".join(cycle))
    for p in problems:
        print("error: " + p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
