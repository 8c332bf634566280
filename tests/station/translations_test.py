#!/usr/bin/python3
"""Every translation of Station complete: lupdate run over the texts' sources into a copy of
each .ts file finds nothing new, lrelease reports no unfinished or untranslated text, and
each translation keeps its text's placeholders (%1 …) and accelerator (&).

    translations_test.py LUPDATE LRELEASE TS_FILE… -- SOURCE…
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET


def accelerators(text):
    return len(re.findall(r'&(?!&)', text.replace('&&', '')))


def check(lupdate, lrelease, ts, sources, folder):
    faults = []
    copy = os.path.join(folder, os.path.basename(ts))
    shutil.copy(ts, copy)
    update = subprocess.run([lupdate, '-no-obsolete', '-locations', 'none', *sources, '-ts', copy],
                            capture_output=True, text=True)
    if update.returncode != 0:
        return [f'lupdate failed: {update.stderr}']
    found = re.search(r'Found (\d+) source text\(s\) \((\d+) new', update.stdout)
    if not found or found.group(2) != '0':
        faults.append(f'texts not yet in the file (run the update_translations target): {update.stdout.strip()}')
    release = subprocess.run([lrelease, copy, '-qm', os.path.join(folder, 'check.qm')], capture_output=True, text=True)
    said = release.stdout + release.stderr
    generated = re.search(r'\((\d+) finished and (\d+) unfinished\)', said)
    if release.returncode != 0 or not generated or generated.group(2) != '0' or 'untranslated' in said:
        faults.append(f'lrelease: {said.strip()}')
    for message in ET.parse(copy).getroot().iter('message'):
        source = message.find('source').text or ''
        translation = message.find('translation').text or ''
        if sorted(re.findall(r'%\d+', source)) != sorted(re.findall(r'%\d+', translation)):
            faults.append(f'placeholders differ: "{source}" -> "{translation}"')
        if accelerators(source) != accelerators(translation):
            faults.append(f'accelerator lost or added: "{source}" -> "{translation}"')
    return faults


def main():
    split = sys.argv.index('--')
    lupdate, lrelease, ts_files, sources = sys.argv[1], sys.argv[2], sys.argv[3:split], sys.argv[split + 1:]
    failed = 0
    with tempfile.TemporaryDirectory() as folder:
        for ts in ts_files:
            faults = check(lupdate, lrelease, ts, sources, folder)
            for fault in faults:
                print(f'{os.path.basename(ts)}: {fault}')
            print(f'{os.path.basename(ts)}: {"complete" if not faults else "INCOMPLETE"}')
            failed += bool(faults)
    print(f'{len(ts_files) - failed} passed, {failed} failed')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
