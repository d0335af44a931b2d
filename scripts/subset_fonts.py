#!/usr/bin/python3
"""Cuts the web build's fonts down to what the game draws with them (Debian's fontTools).

  subset_fonts.py PACKED_DIR FETCHED_DIR

PACKED_DIR/DejaVuSans.ttf and PACKED_DIR/DejaVuSans-Bold.ttf go into kurvo.data: the interface's
own text, and the scripts a player's name may be typed in that DejaVu covers. FETCHED_DIR holds the
faces the page fetches only when a name needs them; their ranges are the ones the engine asks each
face for (DefaultFallbackFaces in engine/ui/Font.cpp). The rasteriser reads no hinting and no
shaping tables, so those are left out; the pair kerning it does read is kept.
"""
import os
import sys

from fontTools import subset

# Latin, Greek and Cyrillic with their extensions, combining marks, punctuation, currency and the
# replacement character: what the interface and most names need, in both weights.
EUROPEAN = ["0020-007E", "00A0-036F", "0370-03FF", "0400-052F", "1C80-1C8F", "1D00-1DBF", "1E00-1FFF",
            "2000-20CF", "2100-218F", "2C60-2C7F", "2DE0-2DFF", "A640-A69F", "A720-A7FF", "FB00-FB06",
            "FFFD"]
# Only in the regular face (bold text takes them from it): Armenian, Hebrew, Arabic, Georgian.
OTHER_SCRIPTS = ["0530-058F", "0590-05FF", "0600-06FF", "0750-077F", "08A0-08FF", "10A0-10FF",
                 "2D00-2D2F", "FB13-FB4F", "FB50-FDFF", "FE70-FEFF"]

DEJAVU = "/usr/share/fonts/truetype/dejavu"
INTERFACE = [
    (f"{DEJAVU}/DejaVuSans.ttf", "DejaVuSans.ttf", EUROPEAN + OTHER_SCRIPTS),
    (f"{DEJAVU}/DejaVuSans-Bold.ttf", "DejaVuSans-Bold.ttf", EUROPEAN),
]
ON_DEMAND = [
    ("/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf", "DroidSansFallbackFull.ttf",
     ["2E80-2FDF", "3000-30FF", "3100-312F", "31A0-31FF", "3200-4DBF", "4E00-9FFF", "F900-FAFF",
      "FE30-FE4F", "FF00-FFEF", "20000-2FFFF"]),
    ("/usr/share/fonts/truetype/nanum/NanumGothic.ttf", "NanumGothic.ttf",
     ["1100-11FF", "3130-318F", "A960-A97F", "AC00-D7FF"]),
    ("/usr/share/fonts/truetype/lohit-devanagari/Lohit-Devanagari.ttf", "Lohit-Devanagari.ttf",
     ["0900-097F", "A8E0-A8FF"]),
    ("/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf", "Symbola_hint.ttf",
     ["2190-2BFF", "1F000-1FAFF"]),
]


def cut(source, target, ranges, kerning):
    options = subset.Options()
    options.hinting = False
    options.layout_features = ["kern"] if kerning else []
    options.notdef_outline = True
    options.name_IDs = [0, 1, 2, 3, 4, 5, 6]  # the copyright and licence stay with the file
    options.name_languages = ["*"]
    font = subset.load_font(source, options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=subset.parse_unicodes(",".join(ranges)))
    subsetter.subset(font)
    subset.save_font(font, target, options)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: subset_fonts.py PACKED_DIR FETCHED_DIR")
    packed, fetched = sys.argv[1], sys.argv[2]
    for folder in (packed, fetched):
        os.makedirs(folder, exist_ok=True)
    for source, name, ranges in INTERFACE:
        cut(source, os.path.join(packed, name), ranges, kerning=True)
    for source, name, ranges in ON_DEMAND:
        cut(source, os.path.join(fetched, name), ranges, kerning=False)


if __name__ == "__main__":
    main()
