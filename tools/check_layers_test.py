#!/usr/bin/env python3
"""Proves tools/check_layers.py catches what it is for: it runs the check, as
CTest does, on small trees of its own with the real layer table, and expects
each breach named by file and line with exit status 1, and a clean or fully
listed tree to pass. Run by CTest as Architecture.LayerCheckCatchesABreach:
    python3 tools/check_layers_test.py [--table build/layers.json]
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, 'check_layers.py')

ALLOWED = {
    'src/audio/Mixer.cpp': '#include "audio/Mixer.h"\n#include "platform/Sha256.h"\n',
    'src/ui/Panel.cpp': '#include "ui/Panel.h"\n#include "app/PluginProcessor.h"\n#include <vector>\n'
                        '#include <juce_gui_basics/juce_gui_basics.h>\n',
    'src/app/Processor.h': '#include "align/Sheet.h"\n#include <juce_audio_processors/juce_audio_processors.h>\n',
    'tests/audio/MixerTest.cpp': '#include "audio/Mixer.h"\n#include "support/TestAudio.h"\n#include "Local.h"\n'
                                 '#include <juce_audio_formats/juce_audio_formats.h>\n',
    'tools/cli/Main.cpp': '#include "persistence/Session.h"\n#include "CliCommands.h"\n#include <juce_core/juce_core.h>\n',
}
UI_IN_DOCUMENT = {'src/document/Song.h': '// A song.\n#include "document/Lyric.h"\n#include "ui/editor/PluginEditor.h"\n'}
UI_BREACH = 'src/document/Song.h:3: includes "ui/editor/PluginEditor.h" but document may include only document'

# name, files beside the clean ones, known list, exit status, lines the output must hold
CASES = [
    ('a clean tree passes', {}, None, 0, []),
    ('a core folder including the user interface', UI_IN_DOCUMENT, None, 1, [UI_BREACH]),
    ('a folder including one above it',
     {'src/analysis/Chords.cpp': '#include "analysis/Chords.h"\n#include "align/Sheet.h"\n'}, None, 1,
     ['src/analysis/Chords.cpp:2: includes "align/Sheet.h" but analysis may include only analysis, platform, audio, document']),
    ('a test reaching above its folder',
     {'tests/lyricio/ImportTest.cpp': '#include "support/TestAudio.h"\n#include "app/PluginProcessor.h"\n'}, None, 1,
     ['tests/lyricio/ImportTest.cpp:2: includes "app/PluginProcessor.h" but tests/lyricio may include only']),
    ('the command-line tool including the user interface',
     {'tools/cli/Render.cpp': '#include "ui/editor/PluginEditor.h"\n'}, None, 1,
     ['tools/cli/Render.cpp:1: includes "ui/editor/PluginEditor.h" but tools/cli may include only']),
    ('the command-line tool including the processor',
     {'tools/cli/Session.cpp': '#include "app/PluginProcessor.h"\n'}, None, 1,
     ['tools/cli/Session.cpp:1: includes "app/PluginProcessor.h" but tools/cli may include only']),
    ('a headless folder including a JUCE GUI module',
     {'src/presentation/Colours.h': '#include "document/Lyric.h"\n#include <juce_graphics/juce_graphics.h>\n'}, None, 1,
     ['src/presentation/Colours.h:2: includes <juce_graphics/juce_graphics.h> but presentation is headless: '
      'it may include only the JUCE modules juce_core,']),
    ('a core test or test helper including a JUCE GUI module',
     {'tests/support/Host.h': '#include <juce_audio_processors/juce_audio_processors.h>\n',
      'tests/document/SongTest.cpp': '#include "document/Song.h"\n#include <juce_gui_extra/juce_gui_extra.h>\n'},
     None, 1,
     ['tests/document/SongTest.cpp:2: includes <juce_gui_extra/juce_gui_extra.h> but tests/document is headless',
      'tests/support/Host.h:1: includes <juce_audio_processors/juce_audio_processors.h> but tests/support is headless']),
    ('the command-line tool including a JUCE GUI module',
     {'tools/cli/Paint.cpp': '#include <juce_gui_basics/juce_gui_basics.h>\n'}, None, 1,
     ['tools/cli/Paint.cpp:1: includes <juce_gui_basics/juce_gui_basics.h> but tools/cli is headless']),
    ('a folder the table does not name', {'src/gadgets/Gadget.cpp': '#include "gadgets/Gadget.h"\n'}, None, 1,
     ['src/gadgets: a folder the layer table in cmake/Layers.cmake does not name']),
    ('a listed breach is tolerated', UI_IN_DOCUMENT, 'src/document/Song.h:ui/editor/PluginEditor.h\n', 0, []),
    ('a listed breach that is gone fails', {}, '# fixed since\nsrc/document/Song.h:ui/editor/PluginEditor.h\n', 1,
     ['known.txt:2: src/document/Song.h:ui/editor/PluginEditor.h no longer breaks the layer table; delete this line']),
]

BREACH_LINE = re.compile(r'^(src|tests|bench|tools)/[^ ]*:\d+: includes ')


def run_case(table, files, known):
    with tempfile.TemporaryDirectory() as root:
        for rel, text in {**ALLOWED, **files}.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'w', encoding='utf-8') as f:
                f.write(text)
        command = [sys.executable, CHECK, '--root', root]
        if table:
            command += ['--table', table]
        else:
            command += ['--table', write_table(root)]
        if known is not None:
            with open(os.path.join(root, 'known.txt'), 'w', encoding='utf-8') as f:
                f.write(known)
            command += ['--known', 'known.txt']
        done = subprocess.run(command, cwd=root, capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr


def write_table(root):
    out = os.path.join(root, 'layers.json')
    subprocess.run(['cmake', '-DTUNEWRIGHT_LAYERS_JSON=' + out, '-P',
                    os.path.join(os.path.dirname(HERE), 'cmake', 'Layers.cmake')], check=True)
    return out


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument('--table', help='layers.json as CMake wrote it (default: ask CMake for it now)')
    table = parser.parse_args(argv).table
    table = os.path.abspath(table) if table else None

    failures = 0
    for name, files, known, status, expected in CASES:
        code, output = run_case(table, files, known)
        named = [line for line in output.splitlines() if BREACH_LINE.match(line)]
        problems = []
        if code != status:
            problems.append(f'exit status {code}, expected {status}')
        for line in expected:
            if not any(out.startswith(line) for out in output.splitlines()):
                problems.append(f'no line starting "{line}"')
        # Nothing the clean files include may be reported alongside.
        if len(named) != sum(1 for line in expected if BREACH_LINE.match(line)):
            problems.append(f'{len(named)} breaches reported')
        if problems:
            failures += 1
            print(f'FAIL {name}: ' + '; '.join(problems) + '\n' + output)
        else:
            print(f'ok   {name}')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
