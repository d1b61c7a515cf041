#!/usr/bin/env python3
"""Proves that the headless programs (tunewright-cli and the test programs of
the core folders) are built and linked without any JUCE GUI module, three ways:

  compile  no compile command of a headless source (src/ of a core folder, its
           tests, the test helpers, tools/cli) makes a GUI module available
           (JUCE_MODULE_AVAILABLE_juce_gui_basics and the like);
  link     no headless program links the GUI library or a library above core;
  symbols  no headless program defines code of juce::Graphics, juce::Component,
           juce::CodeEditorComponent, juce::AudioProcessor or juce::AudioThumbnail.

The application is checked the other way round for each (its sources, its link
and its code must have them), so a check that stops matching fails instead of
passing quietly. Run by CTest as Architecture.HeadlessProgramsLinkNoGui:
    python3 tools/check_headless_link.py --build build
"""

import argparse
import json
import os
import re
import shlex
import subprocess
import sys

GUI_CLASSES = ['Graphics', 'Component', 'CodeEditorComponent', 'AudioProcessor', 'AudioThumbnail']
DEFINED = re.compile(r'^[0-9a-f]+ [TtWw] juce::(' + '|'.join(GUI_CLASSES) + r')::')
ABOVE_CORE = ('libtunewright_juce_gui.a', 'libtunewright_app.a', 'libtunewright_ui.a', 'libtunewright_shell.a')


def gui_classes_defined(binary):
    listing = subprocess.run(['nm', '--demangle', '--defined-only', binary],
                             capture_output=True, text=True, check=True).stdout
    return sorted({match.group(1) for match in map(DEFINED.match, listing.splitlines()) if match})


def libraries_linked(build, program):
    inputs = subprocess.run(['ninja', '-C', build, '-t', 'inputs', program],
                            capture_output=True, text=True, check=True).stdout
    return sorted({os.path.basename(line) for line in inputs.split() if line.endswith('.a')})


def gui_modules_available(command, gui_modules):
    words = shlex.split(command.get('command') or ' '.join(command.get('arguments', [])))
    return sorted({m for m in gui_modules for w in words if w.startswith(f'-DJUCE_MODULE_AVAILABLE_{m}=')})


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split('\n', 1)[0])
    parser.add_argument('--build', required=True, help='the configured and built build tree')
    parser.add_argument('--source', default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    args = parser.parse_args(argv)
    build, source = os.path.abspath(args.build), os.path.abspath(args.source)

    with open(os.path.join(build, 'layers.json'), encoding='utf-8') as f:
        table = json.load(f)
    gui_modules = table['juce']['gui']
    core = [row['folder'] for row in table['layers'] if row['library'] in table['juce']['headless_libraries']]
    headless_dirs = ([os.path.join(source, 'src', folder) for folder in core]
                     + [os.path.join(source, 'tests', folder) for folder in core + ['support']]
                     + [os.path.join(source, 'tools', 'cli')])
    programs = ['tunewright-cli'] + [f'tunewright_tests_{folder}' for folder in core
                                     if os.path.exists(os.path.join(build, 'bin', f'tunewright_tests_{folder}'))]
    problems = []

    # compile
    with open(os.path.join(build, 'compile_commands.json'), encoding='utf-8') as f:
        commands = json.load(f)
    headless_sources = gui_sources = 0
    for command in commands:
        path = os.path.abspath(os.path.join(command['directory'], command['file']))
        available = gui_modules_available(command, gui_modules)
        if any(path.startswith(d + os.sep) for d in headless_dirs):
            headless_sources += 1
            if available:
                problems.append(f'compile: {os.path.relpath(path, source)} is compiled with {", ".join(available)}')
        elif path.startswith(os.path.join(source, 'src', 'ui') + os.sep) and set(available) == set(gui_modules):
            gui_sources += 1
    if headless_sources == 0 or gui_sources == 0:
        problems.append(f'compile: {headless_sources} headless and {gui_sources} user-interface sources found; '
                        'the check matches nothing, fix it')

    # link
    if not set(ABOVE_CORE[:2]) <= set(libraries_linked(build, 'Tunewright')):
        problems.append('link: Tunewright links neither the GUI library nor the processor; fix the check')
    for program in programs:
        above = sorted(set(libraries_linked(build, program)) & set(ABOVE_CORE))
        if above:
            problems.append(f'link: {program} links {", ".join(above)} but is headless')

    # symbols
    missing = sorted(set(GUI_CLASSES) - set(gui_classes_defined(os.path.join(build, 'bin', 'Tunewright'))))
    if missing:
        problems.append(f'symbols: Tunewright defines no code of juce::{", juce::".join(missing)}; fix the check')
    for program in programs:
        found = gui_classes_defined(os.path.join(build, 'bin', program))
        if found:
            problems.append(f'symbols: {program} defines code of juce::{", juce::".join(found)} but is headless')

    for line in problems:
        print(line)
    if not problems:
        print(f'{headless_sources} headless sources and {len(programs)} programs ({", ".join(programs)}) '
              'are built without any JUCE GUI module.')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
