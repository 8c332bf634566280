#!/usr/bin/python3
"""Writes a pseudo-translation of a Qt Linguist file: every text 40% longer and marked at
both ends ("[" … "]"), its placeholders (%1 …) and accelerators (&) kept, so that a window
shown in it tells which texts a longer language would cut off.

    pseudo_translation.py IN.ts OUT.ts
"""
import math
import re
import sys
import xml.etree.ElementTree as ET


def longer(text):
    # Each word 40% longer, its first letters doubled: the spaces, where a label may wrap,
    # stay where they were.
    def word(match):
        w = match.group(0)
        extra = math.ceil(len(w) * 0.4)
        return ''.join(c * 2 if i < extra else c for i, c in enumerate(w))
    return '[' + re.sub(r'(?<![%&])[A-Za-z]+', word, text) + ']'


def main(source, target):
    tree = ET.parse(source)
    root = tree.getroot()
    root.set('language', 'en')
    for message in root.iter('message'):
        translation = message.find('translation')
        translation.attrib.pop('type', None)
        translation.text = longer(message.find('source').text)
    with open(target, 'wb') as out:
        out.write(b'<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n')
        tree.write(out, encoding='utf-8')


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
