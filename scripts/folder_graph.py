#!/usr/bin/env python3
"""Prints the include graph of the folders under a root (default: patch): one line per folder
with the folders it includes and how often, then the cycles. Exit status 1 when there is a
cycle, so that a check can run it.

With --layers SPEC (e.g. "base<device,adapter<run<."), the folders are layers from the bottom
up, folders of one layer separated by commas: a folder may include the folders below its layer
and, without forming a cycle, those of its own. Each include that goes up is printed, and the
exit status is 1 when there is one or a cycle. A folder that SPEC does not name is an error.

Usage: scripts/folder_graph.py [ROOT] [--tests] [--layers SPEC]
       (test files are left out unless --tests)
"""
import os
import re
import sys
from collections import defaultdict

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(path, root):
    rel = os.path.relpath(path, root)
    return rel.split(os.sep)[0] if os.sep in rel else "."


def edges(root, with_tests, examples=None):
    graph = defaultdict(lambda: defaultdict(int))
    for folder, _, files in os.walk(root):
        for name in files:
            if not name.endswith((".h", ".cpp")):
                continue
            if not with_tests and (name.endswith("_test.cpp") or "test_support" in name):
                continue
            path = os.path.join(folder, name)
            source = folder_of(path, root)
            with open(path, encoding="utf-8", errors="replace") as text:
                for line in text:
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target = match.group(1)
                    prefix = os.path.normpath(root) + "/"
                    if not target.startswith(prefix):
                        continue
                    parts = target[len(prefix):].split("/")
                    dest = parts[0] if len(parts) > 1 else "."
                    if dest != source:
                        graph[source][dest] += 1
                        if examples is not None:
                            examples[(source, dest)].append(f"{path} includes {target}")
    return graph


def cycles(graph):
    found = []
    nodes = sorted(set(graph) | {d for s in graph for d in graph[s]})
    index = {}
    low = {}
    stack = []
    on_stack = set()
    counter = [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for dest in graph.get(node, {}):
            if dest not in index:
                visit(dest)
                low[node] = min(low[node], low[dest])
            elif dest in on_stack:
                low[node] = min(low[node], index[dest])
        if low[node] == index[node]:
            component = []
            while True:
                top = stack.pop()
                on_stack.discard(top)
                component.append(top)
                if top == node:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    for node in nodes:
        if node not in index:
            visit(node)
    return found


def layer_of(spec):
    layers = {}
    for rank, group in enumerate(spec.split("<")):
        for folder in group.split(","):
            layers[folder.strip()] = rank
    return layers


def upward_includes(graph, examples, layers):
    wrong = []
    for source in sorted(graph):
        for dest in sorted(graph[source]):
            if source not in layers or dest not in layers:
                missing = source if source not in layers else dest
                wrong.append(f"folder {missing} is in no layer")
            elif layers[dest] > layers[source]:
                wrong += [f"upward include: {e}" for e in examples[(source, dest)]]
    return sorted(set(wrong))


def main():
    argv = sys.argv[1:]
    spec = None
    if "--layers" in argv:
        at = argv.index("--layers")
        spec = argv[at + 1] if at + 1 < len(argv) else ""
        del argv[at:at + 2]
    args = [a for a in argv if not a.startswith("--")]
    root = args[0] if args else "patch"
    examples = defaultdict(list)
    graph = edges(root, "--tests" in argv, examples)
    for source in sorted(graph):
        targets = ", ".join(f"{d} ({n})" for d, n in sorted(graph[source].items()))
        print(f"{source:10} -> {targets}")
    loops = cycles(graph)
    for loop in loops:
        print("cycle: " + " <-> ".join(loop))
    if not loops:
        print("no cycle")
    if spec is not None:
        wrong = upward_includes(graph, examples, layer_of(spec))
        for line in wrong:
            print(line)
        return 1 if wrong or loops else 0
    return 1 if loops else 0


if __name__ == "__main__":
    sys.exit(main())
