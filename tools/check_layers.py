#!/usr/bin/env python3
"""Holds every project #include to the layer table of cmake/Layers.cmake.

An include "y/Z.h" in a file of src/<folder> is allowed when y is <folder>
itself or a folder the table lets <folder> include. tests/<folder> and
bench/<folder> may include what src/<folder> may plus the test helpers in
support/; the helpers themselves may include any folder of the core library.
The programs the table lists outside src/ (tools/cli) may include what their
row names. Since ui is in no core row, nothing outside ui and shell includes a
ui header.

JUCE's modules are held to the table's "juce" rows: the folders of the
headless libraries (core), their tests and benchmarks, the test helpers and
the programs outside src/ may include only the headless modules, never
<juce_gui_basics/...>, <juce_graphics/...> or the plug-in processor.

Each breach is printed as
    file:line: includes "y/Z.h" but <folder> may include only ...
and the exit status is 1. Breaches listed in a --known file (one "file:include"
a line) are tolerated while they last; a listed one that is gone fails too, so
the list only shrinks. Run by CTest as Architecture.LayersHoldInEveryInclude;
by hand:
    python3 tools/check_layers.py --known tools/layer_breaches_known.txt
"""

import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
JUCE_INCLUDE = re.compile(r'^\s*#\s*include\s*<(juce_[a-z_]+)/')
SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.cc', '.inl', '.mm')
SUPPORT = 'support'


def read_table(root, table_path):
    """The table as CMake wrote it; without a file, CMake writes it now."""
    if table_path:
        with open(table_path, encoding='utf-8') as f:
            return json.load(f)
    layers_cmake = os.path.join(root, 'cmake', 'Layers.cmake')
    if not os.path.isfile(layers_cmake):
        sys.exit(f'{layers_cmake} is missing; give the table with --table build/layers.json')
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, 'layers.json')
        subprocess.run(['cmake', '-DTUNEWRIGHT_LAYERS_JSON=' + out, '-P', layers_cmake], check=True)
        with open(out, encoding='utf-8') as f:
            return json.load(f)


class Rules:
    def __init__(self, table):
        self.order = [row['folder'] for row in table['layers']]
        self.core = [row['folder'] for row in table['layers'] if row['library'] == 'core']
        self.includes = {row['folder']: row['includes'] for row in table['layers']}
        self.users = {row['path']: row['includes'] for row in table.get('users', [])}
        juce = table.get('juce', {})
        self.headless_modules = juce.get('headless', [])
        self.gui_modules = set(juce.get('gui', []))
        headless_libraries = juce.get('headless_libraries', [])
        self.headless = {row['folder'] for row in table['layers'] if row['library'] in headless_libraries}

    def in_order(self, names):
        ranked = self.order + [SUPPORT]
        return sorted(set(names), key=ranked.index)

    def for_layer(self, folder, with_support):
        """The folders a file of this layer may include, its own first."""
        allowed = [folder] + self.in_order(self.includes[folder])
        return allowed + [SUPPORT] if with_support else allowed

    def includers(self, target):
        return [f for f in self.order if f == target or target in self.includes[f]]

    def for_support(self):
        return self.in_order(self.core) + [SUPPORT]

    def is_project_folder(self, name):
        return name in self.includes or name == SUPPORT


def source_files(directory):
    for dirpath, dirnames, filenames in os.walk(directory):
        dirnames.sort()
        for name in sorted(filenames):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(dirpath, name)


def scopes(root, rules):
    """(directory, who, allowed folders) for every place the table governs,
    and a sentence for each folder the table does not know."""
    found, unknown = [], []
    for top in ('src', 'tests', 'bench'):
        base = os.path.join(root, top)
        if not os.path.isdir(base):
            continue
        for folder in sorted(os.listdir(base)):
            directory = os.path.join(base, folder)
            if not os.path.isdir(directory):
                continue
            who = folder if top == 'src' else top + '/' + folder
            if folder in rules.includes:
                found.append((directory, who, rules.for_layer(folder, with_support=top != 'src'),
                              folder in rules.headless))
            elif folder == SUPPORT and top != 'src':
                found.append((directory, who, rules.for_support(), True))
            else:
                unknown.append(f'{top}/{folder}: a folder the layer table in cmake/Layers.cmake does not name; '
                               'add its row there')
    for path, allowed in rules.users.items():
        directory = os.path.join(root, path)
        if os.path.isdir(directory):
            found.append((directory, path, rules.in_order(allowed), True))
    return found, unknown


def breaches(root, rules):
    """Every include that leaves the folders its file may include, as
    (file, line, include, message), and the sentences for unknown folders."""
    found, unknown = scopes(root, rules)
    result = []
    for directory, who, allowed, headless in found:
        for path in source_files(directory):
            rel = os.path.relpath(path, root).replace(os.sep, '/')
            with open(path, encoding='utf-8', errors='replace') as f:
                for number, line in enumerate(f, 1):
                    juce = JUCE_INCLUDE.match(line)
                    if headless and juce and juce.group(1) in rules.gui_modules:
                        header = line.split('<', 1)[1].split('>', 1)[0]
                        result.append((rel, number, f'<{header}>',
                                       f'{rel}:{number}: includes <{header}> but {who} is headless: it may include '
                                       f'only the JUCE modules {", ".join(rules.headless_modules)}'))
                        continue
                    match = INCLUDE.match(line)
                    if not match or '/' not in match.group(1):
                        continue
                    include = match.group(1)
                    target = include.split('/', 1)[0]
                    if not rules.is_project_folder(target) or target in allowed:
                        continue
                    message = f'{rel}:{number}: includes "{include}" but {who} may include only {", ".join(allowed)}'
                    if target in rules.includes and target not in rules.core:
                        message += f' (nothing outside {" and ".join(rules.includers(target))} includes a header of {target})'
                    result.append((rel, number, include, message))
    return result, unknown


def read_known(path):
    """{"file:include": line number in the list}."""
    known = {}
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            entry = line.split('#', 1)[0].strip()
            if entry:
                known[entry] = number
    return known


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description='Check every #include against the layer table.')
    parser.add_argument('--root', default=os.path.dirname(here), help='the source tree (default: this checkout)')
    parser.add_argument('--table', help='layers.json as CMake wrote it (default: ask CMake for it now)')
    parser.add_argument('--known', help='breaches to tolerate, one "file:include" a line')
    args = parser.parse_args(argv)

    rules = Rules(read_table(args.root, args.table))
    found, unknown = breaches(args.root, rules)
    known = read_known(args.known) if args.known else {}

    failed = bool(unknown)
    for sentence in unknown:
        print(sentence)
    still_known = set()
    for rel, _, include, message in found:
        entry = f'{rel}:{include}'
        if entry in known:
            still_known.add(entry)
        else:
            print(message)
            failed = True
    for entry, number in sorted(known.items(), key=lambda item: item[1]):
        if entry not in still_known:
            print(f'{args.known}:{number}: {entry} no longer breaks the layer table; delete this line')
            failed = True

    if still_known:
        print(f'{len(still_known)} known breaches remain in {args.known}; the list is to shrink to empty.')
    if not failed:
        print('Every include holds to the layer table.' if not still_known else 'No new breaches.')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
