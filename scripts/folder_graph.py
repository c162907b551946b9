#!/usr/bin/env python3
"""Prints the include graph of the folders under a root (default: patch): one line per folder
with the folders it includes and how often, then the cycles. Exit status 1 when there is a
cycle, so that a check can run it.

Usage: scripts/folder_graph.py [ROOT] [--tests]   (test files are left out unless --tests)
"""
import os
import re
import sys
from collections import defaultdict

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(path, root):
    rel = os.path.relpath(path, root)
    return rel.split(os.sep)[0] if os.sep in rel else "."


def edges(root, with_tests):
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


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    root = args[0] if args else "patch"
    graph = edges(root, "--tests" in sys.argv)
    for source in sorted(graph):
        targets = ", ".join(f"{d} ({n})" for d, n in sorted(graph[source].items()))
        print(f"{source:10} -> {targets}")
    loops = cycles(graph)
    for loop in loops:
        print("cycle: " + " <-> ".join(loop))
    if not loops:
        print("no cycle")
    return 1 if loops else 0


if __name__ == "__main__":
    sys.exit(main())
