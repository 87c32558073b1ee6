#!/usr/bin/python3
"""Makes the built-in vocabulary's asset files from tools/vocabulary/.

    build_vocabulary.py --check [--packages DIR]      validate only, write nothing
    build_vocabulary.py [--packages DIR]              validate, then write the asset files
                                                      (and the SVG sources, when DIR is given)

DIR holds the unpacked npm packages of the artwork sets (SETS: @iconify-json/fluent-emoji-flat,
fluent-emoji-high-contrast, openmoji, noto, healthicons; tools/extract_pictograms.sh fetches them).
Without it, every set artwork and composed picture must already have its SVG source in
art/pictograms/; our drawings (art/own/) are copied there either way.

A picture is named "set:artwork" ("openmoji:glass-of-milk"); a bare name is a Fluent Emoji (flat)
artwork. The set "kivoru" holds our own pictures: those composed of set artworks
(tools/vocabulary/compositions.json: an object with a small badge, an object with an arrow, a
pair with the meant one marked, a row of artworks, a sequence (this, then that) with the meant
one marked, or an object in or on an open box), and those we drew ourselves, art/own/<name>.svg
(flat shapes on a 32 x 32 canvas, no text), which need no package.

Spelling is checked with Debian's hunspell dictionaries (he_IL, ar, en_US) when hunspell is
installed; unknown words are listed, and tools/vocabulary/spelling_accepted.json lists the real
words the dictionaries lack (names, loanwords, full spellings), each with the reviewer's reason.

Reviewed lists beside the topics: no_vowel_marks.json (the Hebrew words shown without vowel
marks, each with its reason), core_words.json (the core vocabulary every language must hold,
each word with a picture) and shared_pictures.json (the words of one meaning that may show one
picture; any other picture serves one meaning).
"""

import argparse
import json
import re
import shutil
import subprocess
import sys
import unicodedata
import xml.etree.ElementTree as ElementTree
from collections import OrderedDict
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
VOCAB = ROOT / "tools" / "vocabulary"
DATA = ROOT / "assets" / "data"
ART = ROOT / "art" / "pictograms"
# Our own drawings, "kivoru:<name>" -> art/own/<name>.svg.
OWN = ROOT / "art" / "own"

# Own numbers start here; the map lists an artwork without an ARASAAC counterpart under its own
# number, which lies above every ARASAAC number.
FIRST_OWN_ID = 100001
# One alias group of the program uses these three; no artwork of ours takes them.
RESERVED_IDS = {23, 12847, 13372}

SETS = {"flat": "fluent-emoji-flat", "high-contrast": "fluent-emoji-high-contrast",
        "openmoji": "openmoji", "noto": "noto", "healthicons": "healthicons"}
# The licence of each set's artworks (SPDX) and the file of assets/images/kivoru/ that holds its
# text; assets/licences.json names every picture that is not under the first one.
SET_LICENCES = {
    "flat": ("MIT", "LICENSE-fluent-emoji.txt"),
    "high-contrast": ("MIT", "LICENSE-fluent-emoji.txt"),
    "openmoji": ("CC-BY-SA-4.0", "LICENSE-openmoji.txt"),
    "noto": ("Apache-2.0", "LICENSE-noto-emoji.txt"),
    "healthicons": ("MIT", "LICENSE-healthicons.txt"),
}
# Our own pictures: composed of set artworks, or drawn by us.
COMPOSED = "kivoru"
# The licence of our own drawings: the project's own assets are CC0 (no licence text to ship).
OWN_LICENCE = ("CC0-1.0", None)
# What an own drawing may hold: flat shapes, groups and their paint, nothing that draws text or
# reaches outside the file.
OWN_ELEMENTS = {"svg", "g", "path", "rect", "circle", "ellipse", "line", "polyline", "polygon", "defs",
                "linearGradient", "radialGradient", "stop", "title"}
# How the parts of a composed picture are placed on its 100 x 100 canvas.
BADGE_BOX = (54, 54, 44, 44)
ARROWS = {"right", "left", "up", "down"}
# Where a placed object sits against the open box we draw: inside it or on its top.
PLACES = {"in", "on"}
KINDS = ("badge", "arrow", "pair", "row", "sequence", "place")

CATEGORIES = {"noun", "verb", "adjective", "person", "emotion", "functionWord", "social", "question"}
STYLES = {"realistic", "stick", "adult"}
DEPICTIONS = {"male", "female", "ungendered", "not_applicable", "mixed", "unknown"}

# Topic file -> the search categories of its words, per language.
TOPICS = OrderedDict([
    ("core", {"he": ["מילים בסיסיות"], "ar": ["كلمات أساسية"], "en": ["core words"]}),
    ("pronouns", {"he": ["אנשים"], "ar": ["أشخاص"], "en": ["people"]}),
    ("questions", {"he": ["שאלות"], "ar": ["أسئلة"], "en": ["questions"]}),
    ("social", {"he": ["חברה"], "ar": ["تواصل"], "en": ["social"]}),
    ("function_words", {"he": ["מילות קישור"], "ar": ["أدوات"], "en": ["little words"]}),
    ("adjectives", {"he": ["תארים"], "ar": ["صفات"], "en": ["describing"]}),
    ("emotions", {"he": ["רגשות"], "ar": ["مشاعر"], "en": ["feelings"]}),
    ("verbs", {"he": ["פעלים"], "ar": ["أفعال"], "en": ["actions"]}),
    ("food", {"he": ["אוכל"], "ar": ["طعام"], "en": ["food"]}),
    ("drinks", {"he": ["שתייה"], "ar": ["مشروبات"], "en": ["drinks"]}),
    ("people", {"he": ["אנשים", "משפחה"], "ar": ["أشخاص", "عائلة"], "en": ["people", "family"]}),
    ("body", {"he": ["גוף"], "ar": ["جسم"], "en": ["body"]}),
    ("health", {"he": ["בריאות"], "ar": ["صحة"], "en": ["health"]}),
    ("clothes", {"he": ["בגדים"], "ar": ["ملابس"], "en": ["clothes"]}),
    ("home", {"he": ["בית"], "ar": ["بيت"], "en": ["home"]}),
    ("school", {"he": ["בית ספר"], "ar": ["مدرسة"], "en": ["school"]}),
    ("toys", {"he": ["צעצועים", "משחקים"], "ar": ["ألعاب"], "en": ["toys", "play"]}),
    ("sports", {"he": ["ספורט"], "ar": ["رياضة"], "en": ["sports"]}),
    ("music", {"he": ["מוזיקה"], "ar": ["موسيقى"], "en": ["music"]}),
    ("animals", {"he": ["בעלי חיים"], "ar": ["حيوانات"], "en": ["animals"]}),
    ("nature", {"he": ["טבע"], "ar": ["طبيعة"], "en": ["nature"]}),
    ("transport", {"he": ["תחבורה"], "ar": ["مواصلات"], "en": ["transport"]}),
    ("places", {"he": ["מקומות"], "ar": ["أماكن"], "en": ["places"]}),
    ("weather", {"he": ["מזג אוויר"], "ar": ["طقس"], "en": ["weather"]}),
    ("time", {"he": ["זמן"], "ar": ["وقت"], "en": ["time"]}),
    ("colours", {"he": ["צבעים"], "ar": ["ألوان"], "en": ["colors"]}),
    ("numbers", {"he": ["מספרים"], "ar": ["أرقام"], "en": ["numbers"]}),
    ("shapes", {"he": ["צורות"], "ar": ["أشكال"], "en": ["shapes"]}),
    ("holidays", {"he": ["חגים"], "ar": ["أعياد"], "en": ["holidays"]}),
])

# The words people type that the program leads to another catalogue word; each target must be
# in the list, written exactly so.
REDIRECT_TARGETS = [
    "לשמוע", "לראות", "ללכת", "לאהוב", "לאכול", "לשתות", "לישון", "לבכות", "צחוק", "לרקוד",
    "לקרוא", "לכתוב", "לצייר", "לרחוץ", "להתלבש", "לעמוד", "לשבת", "לשכב", "לדבר", "לחשוב",
    "לזכור", "לדעת", "להבין", "לרוץ", "לשחות", "לטוס", "לנסוע", "לפתוח", "לסגור", "לתת", "לקחת",
    "לעזור", "לעשות", "לגעת", "להרגיש", "לחפש", "לחכות", "לשחק", "לשיר", "ילד קטן", "את",
    "לעצור", "לכלוך", "חנות צעצועים", "לצלם", "טוב", "להיכנס",
]

TILE_CATEGORY = {"social": "functionWord", "question": "functionWord"}

# The tags that mark a gendered form, per language; each such entry has the other gender's form
# beside it (same category, picture and English word).
GENDER_TAGS = {
    "male": {"he": "זכר", "ar": "مذكر", "en": "male"},
    "female": {"he": "נקבה", "ar": "مؤنث", "en": "female"},
}

SVG_NS = "http://www.w3.org/2000/svg"

NIKUD = re.compile("[\u0591-\u05C7]")
HEBREW_LETTER = re.compile("[\u05D0-\u05EA]")
ARABIC_LETTER = re.compile("[\u0621-\u064A]")
TASHKEEL = re.compile("[\u064B-\u0652\u0670]")


class Problems:
    def __init__(self):
        self.errors = []
        self.warnings = []

    def error(self, where, text):
        self.errors.append(f"{where}: {text}")

    def warn(self, where, text):
        self.warnings.append(f"{where}: {text}")


def strip_nikud(text):
    return NIKUD.sub("", text)


def normalize_hebrew(text):
    return strip_nikud(text.strip()).lower()


def read_json(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def write_json(path, value, compact=False):
    path.parent.mkdir(parents=True, exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        if compact:
            json.dump(value, f, ensure_ascii=False, separators=(",", ":"))
        else:
            json.dump(value, f, ensure_ascii=False, indent=1)
        f.write("\n")


def picture_key(picture):
    """The "set:artwork" key of a picture name; a bare name is a Fluent Emoji (flat) artwork."""
    return picture if ":" in picture else f"flat:{picture}"


def prefixed_ids(body, prefix):
    """`body` with every id it defines, and every reference to one, given `prefix`, so that two
    artworks drawn into one picture never share an id."""
    ids = set(re.findall(r'\bid="([^"]+)"', body))
    if not ids:
        return body
    body = re.sub(r'\bid="([^"]+)"', lambda m: f'id="{prefix}{m.group(1)}"', body)
    body = re.sub(r'url\(#([^)]+)\)', lambda m: f"url(#{prefix}{m.group(1)})" if m.group(1) in ids else m.group(0), body)
    return re.sub(r'href="#([^"]+)"', lambda m: f'href="#{prefix}{m.group(1)}"' if m.group(1) in ids else m.group(0), body)


def arrow_path(direction, box):
    """A thick arrow pointing `direction` across `box` (x, y, w, h)."""
    x, y, w, h = box
    if direction in ("left", "right"):
        tail, head = (x, x + w) if direction == "right" else (x + w, x)
        cy = y + h / 2
        back = head - 14 if direction == "right" else head + 14
        return (f"M{tail:g} {cy:g}H{back:g}M{back:g} {cy - 11:g}L{head:g} {cy:g}L{back:g} {cy + 11:g}Z")
    tail, head = (y, y + h) if direction == "down" else (y + h, y)
    cx = x + w / 2
    back = head - 14 if direction == "down" else head + 14
    return f"M{cx:g} {tail:g}V{back:g}M{cx - 11:g} {back:g}L{cx:g} {head:g}L{cx + 11:g} {back:g}Z"


class Artworks:
    """The artworks available: from the npm packages, else from the stored SVG sources; our
    pictures composed of them (compositions.json); and our drawings (art/own/)."""

    def __init__(self, packages, ids, compositions=None, own=None):
        self.icons = {}
        if packages:
            for set_name, package in SETS.items():
                matches = sorted(Path(packages).glob(f"*-{package}-[0-9]*/package/icons.json"))
                if not matches:
                    sys.exit(f"No {package} package under {packages}")
                self.icons[set_name] = read_json(matches[-1])
        self.ids = ids
        self.compositions = compositions or {}
        # Our drawings, name -> SVG text (load_own_drawings).
        self.own = own or {}

    def _icon(self, set_name, name):
        data = self.icons[set_name]
        seen = set()
        while name not in data["icons"]:
            alias = data.get("aliases", {}).get(name)
            if not alias or name in seen:
                return None
            seen.add(name)
            name = alias["parent"]
        return data["icons"][name]

    def exists(self, set_name, name):
        if set_name == COMPOSED and name in self.own:
            return True
        if set_name == COMPOSED and self.icons:
            return name in self.compositions and all(
                self.exists(*part.split(":", 1)) for part in composition_parts(self.compositions[name]))
        if self.icons:
            return set_name in self.icons and self._icon(set_name, name) is not None
        key = f"{set_name}:{name}"
        return key in self.ids and (ART / f"{self.ids[key]}.svg").is_file()

    def _size(self, set_name, name):
        data = self.icons[set_name]
        icon = self._icon(set_name, name)
        return icon.get("width", data.get("width", 16)), icon.get("height", data.get("height", 16))

    def svg(self, set_name, name):
        if set_name == COMPOSED and name in self.own:
            return self.own[name]
        if set_name == COMPOSED:
            return self.composed_svg(self.compositions[name])
        width, height = self._size(set_name, name)
        return (f'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 {width} {height}" '
                f'width="{width}" height="{height}">{self._icon(set_name, name)["body"]}</svg>\n')

    def placed(self, key, box, prefix, extra=""):
        """The artwork `key` drawn into `box` (x, y, w, h) of the 100 x 100 canvas, centred."""
        set_name, name = key.split(":", 1)
        width, height = self._size(set_name, name)
        x, y, w, h = box
        scale = min(w / width, h / height)
        dx = x + (w - width * scale) / 2
        dy = y + (h - height * scale) / 2
        body = prefixed_ids(self._icon(set_name, name)["body"], prefix)
        return f'<g transform="translate({dx:.3f} {dy:.3f}) scale({scale:.5f})"{extra}>{body}</g>'

    def composed_svg(self, c):
        parts = []
        if "badge" in c:
            parts.append(self.placed(c["main"], (2, 2, 80, 80), "m"))
            x, y, w, h = BADGE_BOX
            parts.append(f'<circle cx="{x + w / 2:g}" cy="{y + h / 2:g}" r="{w / 2:g}" fill="#ffffff" '
                         f'stroke="#9e9e9e" stroke-width="1.5"/>')
            parts.append(self.placed(c["badge"], (x + 7, y + 7, w - 14, h - 14), "b"))
        elif "arrow" in c:
            direction = c["arrow"]
            if direction in ("left", "right"):
                parts.append(self.placed(c["main"], (12, 2, 76, 76), "m"))
                box = (14, 80, 72, 18)
            else:
                parts.append(self.placed(c["main"], (2, 12, 76, 76), "m"))
                box = (80, 14, 18, 72)
            path = arrow_path(direction, box)
            parts.append(f'<path d="{path}" fill="#ffffff" stroke="#ffffff" stroke-width="14" '
                         f'stroke-linecap="round" stroke-linejoin="round"/>')
            parts.append(f'<path d="{path}" fill="#1565c0" stroke="#1565c0" stroke-width="7" '
                         f'stroke-linecap="round" stroke-linejoin="round"/>')
        elif "row" in c and c.get("struck"):
            # Two things with a "not equal" sign between them.
            for index, key in enumerate(c["row"]):
                parts.append(self.placed(key, (2 + 60 * index, 32, 36, 36), f"r{index}"))
            parts.append('<path d="M41 45H59M41 55H59M54 38L46 62" fill="none" stroke="#c62828" stroke-width="4.5" '
                         'stroke-linecap="round"/>')
        elif "row" in c:
            count = len(c["row"])
            # A large row fills the width: two things that make one scene (someone coming to someone).
            side = min(48 if c.get("large") else 30, 96 / count)
            left = (100 - side * count) / 2
            if c.get("framed"):
                parts.append(f'<rect x="{left - 3:g}" y="{50 - side / 2 - 5:g}" width="{side * count + 6:g}" '
                             f'height="{side + 10:g}" rx="7" fill="#e8f5e9" stroke="#2e7d32" stroke-width="3"/>')
                parts.append('<path d="M41 83l6 6l12 -12" fill="none" stroke="#2e7d32" stroke-width="5" '
                             'stroke-linecap="round" stroke-linejoin="round"/>')
            for index, key in enumerate(c["row"]):
                parts.append(self.placed(key, (left + side * index + 1, 50 - side / 2 + 1, side - 2, side - 2), f"r{index}"))
        elif "sequence" in c:
            marked = c["marked"]
            x = 4 + 58 * marked
            parts.append(f'<rect x="{x - 3}" y="24" width="44" height="52" rx="7" fill="#e8f5e9" '
                         f'stroke="#2e7d32" stroke-width="3"/>')
            for index, key in enumerate(c["sequence"]):
                meant = index == marked
                parts.append(self.placed(key, (4 + 58 * index, 31, 38, 38), f"s{index}", "" if meant else ' opacity="0.45"'))
            path = arrow_path("right", (43, 41, 15, 18))
            parts.append(f'<path d="{path}" fill="#1565c0" stroke="#1565c0" stroke-width="5" '
                         f'stroke-linecap="round" stroke-linejoin="round"/>')
            tick = 20 + 58 * marked
            parts.append(f'<path d="M{tick - 9:g} 89l6 6l12 -12" fill="none" stroke="#2e7d32" stroke-width="5" '
                         f'stroke-linecap="round" stroke-linejoin="round"/>')
        elif "place" in c:
            # An open box seen from the front, its inside darker; the object sits in it or on its lid.
            if c["place"] == "in":
                parts.append('<path d="M14 50L26 38H74L86 50Z" fill="#8d6e63"/>')
                parts.append(self.placed(c["object"], (30, 22, 40, 40), "o"))
                parts.append('<rect x="14" y="50" width="72" height="44" rx="3" fill="#d7a86e" '
                             'stroke="#795548" stroke-width="3"/>')
            else:
                parts.append('<rect x="14" y="58" width="72" height="38" rx="3" fill="#d7a86e" '
                             'stroke="#795548" stroke-width="3"/>')
                parts.append(self.placed(c["object"], (28, 14, 44, 44), "o"))
        else:
            sizes = c.get("sizes", [1, 1])
            for index, (key, size) in enumerate(zip(c["pair"], sizes)):
                side = 44 * size
                box = (3 + 50 * index + (44 - side) / 2, 75 - side, side, side)
                marked = index == c["marked"]
                if marked:
                    parts.append(f'<rect x="{1 + 50 * index}" y="18" width="48" height="62" rx="7" '
                                 f'fill="#e8f5e9" stroke="#2e7d32" stroke-width="3"/>')
                parts.append(self.placed(key, box, f"p{index}", "" if marked else ' opacity="0.45"'))
            # A tick under the meant one.
            x = 25 + 50 * c["marked"]
            parts.append(f'<path d="M{x - 9:g} 89l6 6l12 -12" fill="none" stroke="#2e7d32" stroke-width="5" '
                         f'stroke-linecap="round" stroke-linejoin="round"/>')
        return ('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
                'viewBox="0 0 100 100" width="100" height="100">' + "".join(parts) + "</svg>\n")


def composition_parts(c):
    for kind in ("pair", "row", "sequence"):
        if kind in c:
            return list(c[kind])
    if "place" in c:
        return [c["object"]]
    return [c["main"]] + ([c["badge"]] if "badge" in c else [])


def load_compositions(problems):
    """compositions.json: {name: {"main", "badge"} | {"main", "arrow"} | {"pair": [a, b],
    "marked": 0 | 1, "sizes"?: [a, b]} | {"row": [2 to 4 parts], "framed"?: bool, "large"?: bool, "struck"?: bool} |
    {"sequence": [a, b],
    "marked": 0 | 1} | {"place": "in" | "on", "object"}}, each part a "set:artwork" of a set (never
    composed)."""
    path = VOCAB / "compositions.json"
    return check_compositions(read_json(path), problems) if path.is_file() else {}


def check_compositions(compositions, problems):
    """The valid compositions of `compositions`; each invalid one is reported and left out."""
    if not isinstance(compositions, dict):
        problems.error("compositions.json", "must map each name to its parts")
        return {}
    valid = {}
    for name, c in compositions.items():
        where = f"compositions.json {name}"
        kinds = [k for k in KINDS if k in c] if isinstance(c, dict) else []
        if len(kinds) != 1:
            problems.error(where, f"needs exactly one of {', '.join(KINDS)}")
            continue
        kind = kinds[0]
        if kind == "pair":
            sizes = c.get("sizes", [1, 1])
            if not (isinstance(c["pair"], list) and len(c["pair"]) == 2 and c.get("marked") in (0, 1)):
                problems.error(where, "a pair is two artworks with the meant one marked (0 or 1)")
                continue
            if not (isinstance(sizes, list) and len(sizes) == 2
                    and all(isinstance(v, (int, float)) and 0.2 <= v <= 1 for v in sizes)):
                problems.error(where, "sizes are two numbers from 0.2 to 1")
                continue
        elif kind == "arrow" and c["arrow"] not in ARROWS:
            problems.error(where, f"arrow {c['arrow']} is not one of {sorted(ARROWS)}")
            continue
        elif kind == "row" and not (isinstance(c["row"], list) and 2 <= len(c["row"]) <= 4
                                    and isinstance(c.get("framed", False), bool)
                                    and isinstance(c.get("struck", False), bool)
                                    and isinstance(c.get("large", False), bool)
                                    and not (c.get("struck") and (c.get("framed") or c.get("large")
                                                                  or len(c["row"]) != 2))):
            problems.error(where, "a row is 2 to 4 artworks, framed (true) or not, large (true) or not; struck "
                           "(unequal) only of two, neither framed nor large")
            continue
        elif kind == "sequence" and not (isinstance(c["sequence"], list) and len(c["sequence"]) == 2
                                         and c.get("marked") in (0, 1)):
            problems.error(where, "a sequence is two artworks, the one before and the one after, with the meant one "
                           "marked (0 or 1)")
            continue
        elif kind == "place" and c["place"] not in PLACES:
            problems.error(where, f"place {c['place']} is not one of {sorted(PLACES)}")
            continue
        if kind in ("pair", "row", "sequence"):
            wanted = c[kind]
        elif kind == "place":
            wanted = [c.get("object")]
        else:
            wanted = [c.get("main")] + ([c["badge"]] if kind == "badge" else [])
        bad = [part for part in wanted
               if not is_text(part) or ":" not in part or part.split(":", 1)[0] not in SETS]
        if bad:
            problems.error(where, f"parts {bad} must each be set:artwork of one of {sorted(SETS)}")
            continue
        valid[name] = c
    return valid


def check_own_drawing(name, text, problems):
    """Whether `text` is a drawing fit to ship as "kivoru:<name>": one SVG on the 32 x 32 canvas
    of flat shapes; no text (a picture a child cannot read shows nothing), no image or link."""
    where = f"art/own/{name}.svg"
    try:
        root = ElementTree.fromstring(text)
    except ElementTree.ParseError as e:
        problems.error(where, f"not well-formed: {e}")
        return False
    ok = True
    if root.tag != f"{{{SVG_NS}}}svg":
        problems.error(where, "is not an SVG drawing (an svg element in the SVG namespace)")
        return False
    if " ".join(root.get("viewBox", "").replace(",", " ").split()) != "0 0 32 32":
        problems.error(where, "needs viewBox=\"0 0 32 32\"")
        ok = False
    for element in root.iter():
        tag = element.tag.split("}", 1)[-1]
        if not element.tag.startswith(f"{{{SVG_NS}}}") or tag not in OWN_ELEMENTS:
            problems.error(where, f"holds <{tag}>: only flat shapes ({', '.join(sorted(OWN_ELEMENTS))})")
            ok = False
        if any(key.endswith("href") for key in element.attrib):
            problems.error(where, f"<{tag}> links to something; a drawing holds all it shows")
            ok = False
    return ok


def load_own_drawings(compositions, problems, folder=None):
    """art/own/<name>.svg: our drawings, name -> SVG text. A name is composed or drawn, not both."""
    folder = folder or OWN
    drawings = {}
    for path in sorted(folder.glob("*.svg")) if folder.is_dir() else []:
        name = path.stem
        text = path.read_text(encoding="utf-8")
        if name in compositions:
            problems.error(f"art/own/{path.name}", f"kivoru:{name} is also composed in compositions.json")
        elif check_own_drawing(name, text, problems):
            drawings[name] = text
    return drawings


def check_drawings_used(own, artworks_by_id, problems):
    """Every drawing of art/own/ is shown by a word: a drawing no word shows is one a reviewer
    dropped, and its file goes too."""
    shown = {key.split(":", 1)[1] for key in artworks_by_id.values() if key.startswith(f"{COMPOSED}:")}
    for name in sorted(set(own) - shown):
        problems.error(f"art/own/{name}.svg", "no word shows this drawing")


def load_topics(problems):
    entries = []
    files = sorted((VOCAB / "topics").glob("*.json"))
    known = set(TOPICS)
    first_seen = {}
    for path in files:
        topic = path.stem
        if topic not in known:
            problems.error(path.name, f"topic {topic} is not in TOPICS")
            continue
        try:
            items = read_json(path)
        except (OSError, ValueError) as e:
            problems.error(path.name, f"unreadable: {e}")
            continue
        if not isinstance(items, list):
            problems.error(path.name, "not an array")
            continue
        seen = set()
        for index, item in enumerate(items):
            where = f"{path.name}[{index}]"
            if not isinstance(item, dict):
                problems.error(where, "not an object")
                continue
            item = dict(item)
            item["_topic"] = topic
            item["_where"] = where
            if check_entry(item, where, problems):
                key = (item["he"], item["category"])
                if key in seen:
                    problems.error(where, f"{item['he']} ({item['category']}) twice in this topic")
                elif key in first_seen:
                    problems.error(where, f"{item['he']} ({item['category']}) is already in {first_seen[key]}")
                seen.add(key)
                first_seen.setdefault(key, where)
                entries.append(item)
    return entries


def is_text(value):
    return isinstance(value, str) and value.strip() == value and value != ""


def check_entry(item, where, problems):
    allowed = {"he", "nikud", "category", "ar", "en", "plural", "tags", "picture", "meaning",
               "_topic", "_where"}
    for key in item:
        if key not in allowed:
            problems.error(where, f"unknown key {key}")
    ok = True
    for key in ("he", "ar", "en"):
        if not is_text(item.get(key)):
            problems.error(where, f"{key} must be a trimmed, non-empty text")
            ok = False
    if not ok:
        return False
    he, ar, en = item["he"], item["ar"], item["en"]
    if NIKUD.search(he) or not HEBREW_LETTER.search(he):
        problems.error(where, f"he {he} must be Hebrew letters without marks")
    if TASHKEEL.search(ar) or not ARABIC_LETTER.search(ar):
        problems.error(where, f"ar {ar} must be Arabic letters without harakat")
    if HEBREW_LETTER.search(en) or ARABIC_LETTER.search(en):
        problems.error(where, f"en {en} is not English")
    if item.get("category") not in CATEGORIES:
        problems.error(where, f"category {item.get('category')} is not one of {sorted(CATEGORIES)}")
        ok = False
    nikud = item.get("nikud")
    if nikud is not None:
        if not isinstance(nikud, str) or not NIKUD.search(nikud):
            problems.error(where, "nikud must hold vowel marks")
        elif " ".join(strip_nikud(nikud).split()) != " ".join(he.split()):
            problems.error(where, f"nikud {nikud} does not strip back to {he}")
    plural = item.get("plural")
    if item.get("category") == "noun":
        if not isinstance(plural, dict) or any(not is_text(plural.get(k)) for k in ("he", "ar", "en")):
            problems.error(where, "a noun needs plural he, ar and en")
    elif plural is not None:
        problems.error(where, "only nouns have a plural")
    tags = item.get("tags", {})
    if not isinstance(tags, dict) or any(k not in ("he", "ar", "en") for k in tags):
        problems.error(where, "tags must be an object of he, ar, en lists")
    else:
        for lang, words in tags.items():
            if not isinstance(words, list) or any(not is_text(w) for w in words):
                problems.error(where, f"tags.{lang} must be a list of trimmed texts")
            elif item[lang] in words:
                problems.error(where, f"tags.{lang} repeats the word")
    picture = item.get("picture")
    if picture is not None and not is_text(picture):
        problems.error(where, "picture must be an artwork name or null")
    if "meaning" in item and not is_text(item["meaning"]):
        problems.error(where, "meaning must be text")
    return ok


def load_concepts(problems, artworks):
    """concepts.json: [{"id", "word" (Hebrew word of the concept), "images": [{"picture",
    "set" ("flat" default, or another of SETS), "style", "depiction", "priority"?,
    "accessible"?}]}]."""
    path = VOCAB / "concepts.json"
    if not path.is_file():
        return []
    concepts = read_json(path)
    seen = set()
    used = {}
    for index, concept in enumerate(concepts):
        where = f"concepts.json[{index}]"
        cid = concept.get("id")
        if not is_text(cid) or cid in seen:
            problems.error(where, f"concept id {cid!r} missing or repeated")
        seen.add(cid)
        images = concept.get("images")
        if not isinstance(images, list):
            problems.error(where, "images must be an array")
            continue
        for j, image in enumerate(images):
            w = f"{where}.images[{j}]"
            set_name = image.get("set", "flat")
            name = image.get("picture")
            if set_name not in SETS or not is_text(name) or not artworks.exists(set_name, name):
                problems.error(w, f"no artwork {set_name}:{name}")
                continue
            key = f"{set_name}:{name}"
            if key in used:
                problems.error(w, f"{key} already belongs to {used[key]}")
            used[key] = cid
            if image.get("style") not in STYLES:
                problems.error(w, f"style {image.get('style')} is not one of {sorted(STYLES)}")
            if image.get("depiction") not in DEPICTIONS:
                problems.error(w, f"depiction {image.get('depiction')} is not one of {sorted(DEPICTIONS)}")
            if not isinstance(image.get("priority", 0), int):
                problems.error(w, "priority must be an integer")
            if not isinstance(image.get("accessible", False), bool):
                problems.error(w, "accessible must be true or false")
    return concepts


def check_concept_pictures(entries, concepts, problems):
    """A word whose picture belongs to a concept shows the concept's artwork that suits the
    user's settings. That must not change what the word means: a word other than the concept's
    own may not show an adult artwork (other users would see another object), nor a man or a
    woman where the concept also has the other (the word would change gender)."""
    artwork = {}
    for c in concepts:
        depictions = {i["depiction"] for i in c.get("images", [])}
        for image in c.get("images", []):
            artwork[f"{image.get('set', 'flat')}:{image['picture']}"] = (c, image, depictions)
    for e in entries:
        if not e.get("picture"):
            continue
        found = artwork.get(picture_key(e["picture"]))
        if not found:
            continue
        c, image, depictions = found
        if c.get("word") == e["he"]:
            continue
        if image["style"] == "adult":
            problems.error(e["_where"], f"{e['he']} shows {e['picture']}, an adult artwork of concept {c['id']}")
        other = {"male": "female", "female": "male"}.get(image["depiction"])
        if other and other in depictions:
            problems.error(e["_where"], f"{e['he']} shows {e['picture']}, which concept {c['id']} swaps for a {other} artwork")


def spelling_words(entries, lang):
    """Every word hunspell sees in one language: the word and its plural, split into words."""
    words = {}
    for e in entries:
        texts = [e[lang]]
        if isinstance(e.get("plural"), dict):
            texts.append(e["plural"][lang])
        for text in texts:
            for word in re.findall(r"[\w'\u05F3\u05F4\"]+", text):
                words.setdefault(word, e["_where"])
    return words


def check_spelling_acceptances(entries, accepted, problems):
    """spelling_accepted.json: {"he"|"ar"|"en": {word: reason}}. A word is accepted only with a
    reason, and only while the list still uses it."""
    if not isinstance(accepted, dict) or any(k not in ("he", "ar", "en") for k in accepted):
        problems.error("spelling_accepted.json", "must be an object of he, ar, en word lists")
        return {}
    ok = {}
    for lang, words in accepted.items():
        if not isinstance(words, dict):
            problems.error("spelling_accepted.json", f"{lang} must map each word to its reason")
            continue
        used = spelling_words(entries, lang)
        for word, reason in words.items():
            if not is_text(reason):
                problems.error("spelling_accepted.json", f"{lang} {word} has no reason")
            elif word not in used:
                problems.error("spelling_accepted.json", f"{lang} {word} is accepted but no entry uses it")
        ok[lang] = set(words)
    return ok


def spelling(entries, accepted, problems):
    if not shutil.which("hunspell"):
        problems.warn("spelling", "hunspell is not installed; spelling not checked")
        return
    dictionaries = {"he": "he_IL", "ar": "ar", "en": "en_US"}
    for lang, dictionary in dictionaries.items():
        words = spelling_words(entries, lang)
        text = "\n".join(words) + "\n"
        try:
            out = subprocess.run(["hunspell", "-d", dictionary, "-l"], input=text, text=True,
                                 capture_output=True, check=True).stdout
        except (OSError, subprocess.CalledProcessError) as e:
            problems.warn("spelling", f"hunspell {dictionary} failed: {e}")
            continue
        ok = accepted.get(lang, set())
        for word in sorted(set(out.split())):
            if word not in ok and not word.isdigit():
                problems.warn(words.get(word, "spelling"), f"hunspell {dictionary} does not know {word}")


def check_vowel_marks(entries, reviewed, problems):
    """Every Hebrew word a child reads carries its vowel marks, unless no_vowel_marks.json lists
    it with the reason ({word: reason}: an abbreviation, a name, two readings, or unsure)."""
    if not isinstance(reviewed, dict):
        problems.error("no_vowel_marks.json", "must map each word to its reason")
        return
    unmarked = {e["he"] for e in entries if not e.get("nikud")}
    for word, reason in reviewed.items():
        if not is_text(reason):
            problems.error("no_vowel_marks.json", f"{word} has no reason")
        if word not in unmarked:
            problems.error("no_vowel_marks.json", f"{word} is listed but no entry shows it without marks")
    for e in entries:
        if not e.get("nikud") and e["he"] not in reviewed:
            problems.error(e["_where"], f"{e['he']} has no vowel marks and is not in no_vowel_marks.json")


def gender_of(entry, problems=None):
    """The gender an entry's tags give it, or None. Tagged in one language means tagged in all."""
    found = set()
    for gender, tags in GENDER_TAGS.items():
        languages = [lang for lang, tag in tags.items() if tag in entry.get("tags", {}).get(lang, [])]
        if languages:
            found.add(gender)
            if problems is not None and len(languages) != len(tags):
                problems.error(entry["_where"], f"{entry['he']} is tagged {gender} in {', '.join(languages)} only")
    if len(found) > 1:
        if problems is not None:
            problems.error(entry["_where"], f"{entry['he']} is tagged both male and female")
        return None
    return found.pop() if found else None


def check_gender_pairs(entries, problems):
    """A gendered form never stands alone: the other gender's form has the same category,
    picture and English word."""
    forms = {}
    for e in entries:
        gender = gender_of(e, problems)
        if gender:
            forms.setdefault((e["category"], e.get("picture"), e["en"]), {}).setdefault(gender, []).append(e)
    for (category, picture, en), by_gender in forms.items():
        for gender, other in (("male", "female"), ("female", "male")):
            for e in by_gender.get(gender, []):
                if other not in by_gender:
                    problems.error(e["_where"], f"{e['he']} ({gender}) has no {other} form with category "
                                   f"{category}, picture {picture} and English {en}")


def check_core_words(entries, core, problems):
    """core_words.json: {"source", "words": [{"en", "he", "ar"}]}; each form is a word of the
    list in its language (a tag is not enough: a child finds the word on its own tile), and a
    word with a picture: a core word is on every first board."""
    if not isinstance(core, dict) or not is_text(core.get("source")) or not isinstance(core.get("words"), list):
        problems.error("core_words.json", "needs a source and a list of words")
        return
    present = {lang: {e[lang] for e in entries} for lang in ("he", "ar", "en")}
    pictured = {lang: {e[lang] for e in entries if e.get("picture")} for lang in ("he", "ar", "en")}
    for index, word in enumerate(core["words"]):
        where = f"core_words.json[{index}]"
        if not isinstance(word, dict):
            problems.error(where, "not an object")
            continue
        for lang in ("en", "he", "ar"):
            if not is_text(word.get(lang)):
                problems.error(where, f"{lang} must be a trimmed, non-empty text")
            elif word[lang] not in present[lang]:
                problems.error(where, f"core word {word[lang]} ({lang}) is not a word of the list")
            elif word[lang] not in pictured[lang]:
                problems.error(where, f"core word {word[lang]} ({lang}) has no picture")


def meaning_of(entry, plural_owner):
    """What an entry means, for telling whether two words may share a picture: the two gendered
    forms of one phrase mean one thing (same category and English word), and so does a word that
    is another entry's plural."""
    if gender_of(entry):
        return ("gendered", entry["category"], entry["en"])
    owner = plural_owner.get(entry["he"])
    if owner is not None and owner is not entry:
        return ("word", owner["he"], owner["category"])
    return ("word", entry["he"], entry["category"])


def check_shared_pictures(entries, shared, problems):
    """shared_pictures.json: [{"words": [Hebrew words], "reason"}]: the reviewed groups of words
    of one meaning (a thing and the act it is for, a quality and the thing that has it most,
    synonyms) that may show one picture. A picture that serves words of different meanings
    outside one group misleads on all but one of them."""
    if not isinstance(shared, list):
        problems.error("shared_pictures.json", "must be a list of groups")
        return
    words = {e["he"] for e in entries}
    group_of = {}
    for index, group in enumerate(shared):
        where = f"shared_pictures.json[{index}]"
        if not isinstance(group, dict) or not isinstance(group.get("words"), list) or not group["words"]:
            problems.error(where, "a group is a list of words (one word: that word in each of its categories) "
                           "with the reason they may share a picture")
            continue
        if not is_text(group.get("reason")):
            problems.error(where, "has no reason")
        for word in group["words"]:
            if word not in words:
                problems.error(where, f"{word} is not a Hebrew word of the list")
            elif word in group_of:
                problems.error(where, f"{word} is already in group {group_of[word]}")
            else:
                group_of[word] = index
    plural_owner = {}
    for e in entries:
        if isinstance(e.get("plural"), dict) and e["plural"]["he"] != e["he"]:
            plural_owner.setdefault(e["plural"]["he"], e)
    by_picture = OrderedDict()
    for e in entries:
        if e.get("picture"):
            by_picture.setdefault(picture_key(e["picture"]), []).append(e)
    needed = set()
    for key, users in by_picture.items():
        meanings = OrderedDict()
        for e in users:
            meanings.setdefault(meaning_of(e, plural_owner), []).append(e)
        if len(meanings) < 2:
            continue
        for index in {group_of.get(e["he"]) for e in users} - {None}:
            if len({meaning_of(e, plural_owner) for e in users if group_of.get(e["he"]) == index}) > 1:
                needed.add(index)
        groups = {group_of.get(e["he"]) for e in users}
        if len(groups) == 1 and None not in groups:
            continue
        names = ", ".join(f"{e['he']} ({e['en']})" for e in users)
        problems.error(users[0]["_where"], f"{key} serves words of different meanings outside one group of "
                       f"shared_pictures.json: {names}")
    for index in sorted(set(group_of.values()) - needed):
        problems.error(f"shared_pictures.json[{index}]", "its words share no picture any more")


def artwork_licence(key, compositions):
    """(SPDX licence, licence text file or None) of an artwork; a composed picture takes the
    licence of its parts, which come from Fluent Emoji and at most one other set; a picture we
    drew is our own work."""
    set_name, name = key.split(":", 1)
    if set_name != COMPOSED:
        return SET_LICENCES[set_name]
    if name not in compositions:
        return OWN_LICENCE
    others = {SET_LICENCES[part.split(":", 1)[0]] for part in composition_parts(compositions[name])} - {SET_LICENCES["flat"]}
    if len(others) > 1:
        return None
    return others.pop() if others else SET_LICENCES["flat"]


def licence_entries(artworks_by_id, compositions, problems):
    """The assets/licences.json entries of the pictures whose licence is not Fluent Emoji's (the
    folder's pattern entry, which follows them, covers the rest)."""
    entries = []
    for pid, key in sorted(artworks_by_id.items()):
        licence = artwork_licence(key, compositions)
        if licence is None:
            problems.error("compositions.json", f"{key} mixes more than one set besides Fluent Emoji")
            continue
        if licence != SET_LICENCES["flat"]:
            row = OrderedDict([("files", f"images/kivoru/{pid}.png"), ("licence", licence[0])])
            if licence[1]:
                row["licence_text"] = f"images/kivoru/{licence[1]}"
            row["source"] = "images/kivoru/SOURCES.md"
            entries.append(row)
    return entries


def write_licences(path, picture_entries):
    """Rewrites the per-picture entries of assets/licences.json, just before the pattern entry of
    the own pictograms: the first entry that matches a file gives its licence."""
    own = re.compile(r"^images/kivoru/[0-9]+\.png$")
    kept = [e for e in read_json(path) if not own.match(e["files"])]
    at = next(i for i, e in enumerate(kept) if e["files"] == "images/kivoru/*.png")
    rows = kept[:at] + picture_entries + kept[at:]
    with open(path, "w", encoding="utf-8") as f:
        f.write("[\n" + ",\n".join(" " + json.dumps(e, ensure_ascii=False, separators=(", ", ": ")) for e in rows)
                + "\n]\n")


def assign_ids(keys, ids):
    next_id = max([FIRST_OWN_ID - 1] + list(ids.values())) + 1
    for key in keys:
        if key not in ids:
            while next_id in RESERVED_IDS:
                next_id += 1
            ids[key] = next_id
            next_id += 1


def build(entries, concepts, artworks, ids, problems):
    # Every artwork used, in first-use order.
    keys = []
    for e in entries:
        if e.get("picture"):
            key = picture_key(e["picture"])
            set_name, name = key.split(":", 1)
            if (set_name not in SETS and set_name != COMPOSED) or not artworks.exists(set_name, name):
                problems.error(e["_where"], f"no artwork {key}")
                continue
            keys.append(key)
    for c in concepts:
        for image in c.get("images", []):
            keys.append(f"{image.get('set', 'flat')}:{image['picture']}")
    keys = list(OrderedDict.fromkeys(keys))
    assign_ids(keys, ids)

    check_concept_pictures(entries, concepts, problems)

    words_by_he = {}
    for e in entries:
        words_by_he.setdefault(e["he"], e)
    for target in REDIRECT_TARGETS:
        if target not in words_by_he:
            problems.error("redirects", f"target {target} is not a Hebrew word of the list")

    arasaac = read_json(VOCAB / "arasaac_numbers.json") if (VOCAB / "arasaac_numbers.json").is_file() else {}
    arasaac_of_word = {}
    for number, word in arasaac.items():
        if word not in words_by_he:
            problems.error("arasaac_numbers.json", f"{number}: {word} is not a word of the list")
            continue
        if not words_by_he[word].get("picture"):
            # Boards that carry this number keep their own picture number.
            continue
        arasaac_of_word.setdefault(word, int(number))

    lists = {"he": [], "ar": [], "en": []}
    nikud = {}
    for e in entries:
        pid = ids.get(picture_key(e["picture"])) if e.get("picture") else None
        aid = arasaac_of_word.get(e["he"]) if words_by_he.get(e["he"]) is e else None
        path = f"assets/images/kivoru/{pid}.png" if pid else ""
        for lang in ("he", "ar", "en"):
            row = OrderedDict()
            if lang != "he":
                row["word"] = e[lang]
            row["word_hebrew"] = e["he"]
            row["word_category"] = e["category"]
            row["kivoru_id"] = pid
            row["arasaac_id"] = aid
            row["image_path"] = path
            tags = list(e.get("tags", {}).get(lang, []))
            if lang != "he" and e["he"] not in tags:
                tags.append(e["he"])
            row["tags"] = tags
            row["categories"] = list(TOPICS[e["_topic"]][lang])
            if isinstance(e.get("plural"), dict):
                row["plural"] = e["plural"][lang]
            if e.get("meaning") and lang == "he":
                row["meaning"] = e["meaning"]
            lists[lang].append(row)
        if e.get("nikud"):
            # Tiles hold a category of the program's own; social and question words are
            # function words there.
            tile_category = TILE_CATEGORY.get(e["category"], e["category"])
            nikud.setdefault(normalize_hebrew(e["he"]), OrderedDict()).setdefault(tile_category, e["nikud"])

    id_map = OrderedDict()
    used_ids = sorted(set(ids[k] for k in keys))
    with_arasaac = {}
    for number, word in sorted(arasaac.items(), key=lambda kv: int(kv[0])):
        e = words_by_he.get(word)
        if e and e.get("picture"):
            with_arasaac.setdefault(ids[picture_key(e["picture"])], []).append(int(number))
    for pid in used_ids:
        if pid not in with_arasaac:
            id_map[str(pid)] = pid
    for pid, numbers in sorted(with_arasaac.items()):
        for number in numbers:
            id_map[str(number)] = pid

    concept_json = {"schema_version": 1, "concepts": []}
    for c in concepts:
        images = []
        for image in c["images"]:
            art = OrderedDict()
            art["kivoru_id"] = ids[f"{image.get('set', 'flat')}:{image['picture']}"]
            art["style"] = image["style"]
            art["depiction"] = image["depiction"]
            if image.get("priority"):
                art["priority"] = image["priority"]
            if image.get("accessible"):
                art["accessible"] = True
            images.append(art)
        concept_json["concepts"].append(OrderedDict([("id", c["id"]), ("images", images)]))

    return {
        "words": lists,
        "nikud": nikud,
        "id_map": id_map,
        "pictograms": used_ids,
        "concepts": concept_json,
        "artworks": {ids[k]: k for k in keys},
    }


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--check", action="store_true", help="validate only")
    parser.add_argument("--packages", help="folder holding the unpacked emoji npm packages")
    parser.add_argument("--strict", action="store_true", help="spelling warnings fail too")
    parser.add_argument("--out", help="write the data files into this folder instead of assets/data "
                        "(nothing else is written)")
    args = parser.parse_args()

    problems = Problems()
    ids_path = VOCAB / "picture_ids.json"
    ids = read_json(ids_path) if ids_path.is_file() else {}
    compositions = load_compositions(problems)
    artworks = Artworks(args.packages, ids, compositions, load_own_drawings(compositions, problems))
    entries = load_topics(problems)
    concepts = load_concepts(problems, artworks)
    accepted_path = VOCAB / "spelling_accepted.json"
    accepted = check_spelling_acceptances(entries, read_json(accepted_path) if accepted_path.is_file() else {},
                                          problems)
    spelling(entries, accepted, problems)
    marks_path = VOCAB / "no_vowel_marks.json"
    check_vowel_marks(entries, read_json(marks_path) if marks_path.is_file() else {}, problems)
    check_gender_pairs(entries, problems)
    core_path = VOCAB / "core_words.json"
    check_core_words(entries, read_json(core_path) if core_path.is_file() else None, problems)
    shared_path = VOCAB / "shared_pictures.json"
    check_shared_pictures(entries, read_json(shared_path) if shared_path.is_file() else [], problems)
    out = build(entries, concepts, artworks, ids, problems)
    check_drawings_used(artworks.own, out["artworks"], problems)
    licences = licence_entries(out["artworks"], artworks.compositions, problems)

    for w in problems.warnings:
        print("warning:", w)
    for e in problems.errors:
        print("error:", e)
    counts = {k: len(v) for k, v in out["words"].items()}
    print(f"{counts['he']} words, {len(out['pictograms'])} artworks, "
          f"{sum(1 for r in out['words']['he'] if r['kivoru_id'])} words with a picture, "
          f"{len(out['concepts']['concepts'])} concepts, {len(out['nikud'])} vowel-marked words")
    if problems.errors or (args.strict and problems.warnings):
        return 1
    if args.check:
        return 0

    data = Path(args.out) if args.out else DATA
    if not args.out:
        write_json(ids_path, OrderedDict(sorted(ids.items(), key=lambda kv: kv[1])))
    write_json(data / "words.json", out["words"]["he"])
    write_json(data / "words.ar.json", out["words"]["ar"])
    write_json(data / "words.en.json", out["words"]["en"])
    write_json(data / "nikud_dictionary.json", out["nikud"])
    write_json(data / "kivoru_id_map.json", out["id_map"])
    write_json(data / "kivoru_pictograms.json", out["pictograms"], compact=True)
    write_json(data / "kivoru_concepts.json", out["concepts"])
    if args.out:
        return 0
    write_licences(ROOT / "assets" / "licences.json", licences)
    for name in ("word_overrides.json", "word_replacements.json"):
        if not (DATA / name).is_file():
            write_json(DATA / name, [])
    # Our drawings are copied to their numbers with or without the packages.
    for pid, key in out["artworks"].items():
        set_name, name = key.split(":", 1)
        if set_name == COMPOSED and name in artworks.own:
            svg = ART / f"{pid}.svg"
            if not svg.is_file() or svg.read_text(encoding="utf-8") != artworks.own[name]:
                svg.write_text(artworks.own[name], encoding="utf-8")
    if artworks.icons:
        ART.mkdir(parents=True, exist_ok=True)
        wanted = set()
        for pid, key in out["artworks"].items():
            set_name, name = key.split(":", 1)
            svg = ART / f"{pid}.svg"
            text = artworks.svg(set_name, name)
            # An unchanged source keeps its time, so the renderer leaves its PNG alone.
            if not svg.is_file() or svg.read_text(encoding="utf-8") != text:
                svg.write_text(text, encoding="utf-8")
            wanted.add(f"{pid}.svg")
        for old in ART.glob("*.svg"):
            if old.name not in wanted:
                old.unlink()
    write_json(ART / "artworks.json", OrderedDict((str(k), v) for k, v in sorted(out["artworks"].items())))
    return 0


if __name__ == "__main__":
    sys.exit(main())
