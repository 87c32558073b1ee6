#!/usr/bin/python3
"""The rules tools/build_vocabulary.py enforces on the reviewed lists, each on a small fixture:
a rule that lets a bad source through would ship it."""

import importlib.util
import json
import re
import shutil
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
from pathlib import Path

SCRIPT = Path(__file__).resolve().parent.parent.parent / "tools" / "build_vocabulary.py"
spec = importlib.util.spec_from_file_location("build_vocabulary", SCRIPT)
vocabulary = importlib.util.module_from_spec(spec)
spec.loader.exec_module(vocabulary)


def entry(he, en="x", ar="س", category="social", nikud="מַ", picture=None, tags=None, where=None):
    e = {"he": he, "ar": ar, "en": en, "category": category, "picture": picture, "_topic": "core",
         "_where": where or he}
    if nikud:
        e["nikud"] = nikud
    if tags:
        e["tags"] = tags
    return e


def gendered(he, gender, en="happy", category="emotion", picture="grinning-face", languages=("he", "ar", "en")):
    tags = {lang: [vocabulary.GENDER_TAGS[gender][lang]] for lang in languages}
    return entry(he, en=en, category=category, picture=picture, tags=tags)


def errors(check, *args):
    problems = vocabulary.Problems()
    check(*args, problems)
    return problems.errors


class SpellingAcceptances(unittest.TestCase):
    entries = [entry("במבה", en="Bamba", ar="بامبا")]

    def test_cases(self):
        cases = [
            ("a used word with its reason", {"he": {"במבה": "brand name"}}, 0),
            ("a word without a reason", {"he": {"במבה": ""}}, 1),
            ("a word no entry uses any more", {"he": {"במבה": "brand name", "כדורמים": "water polo"}}, 1),
            ("a plain list, no reasons", {"he": ["במבה"]}, 1),
            ("an unknown language", {"fr": {}}, 1),
        ]
        for name, accepted, expected in cases:
            with self.subTest(name):
                self.assertEqual(len(errors(vocabulary.check_spelling_acceptances, self.entries, accepted)), expected)

    def test_a_plural_counts_as_use(self):
        e = entry("עז", en="goat", ar="ماعز", category="noun")
        e["plural"] = {"he": "עיזים", "ar": "ماعز", "en": "goats"}
        self.assertEqual(errors(vocabulary.check_spelling_acceptances, [e], {"he": {"עיזים": "full spelling"}}), [])


class VowelMarks(unittest.TestCase):
    def test_cases(self):
        marked = entry("שמח", nikud="שָׂמֵחַ")
        unmarked = entry("מורה", nikud=None)
        cases = [
            ("every word marked", [marked], {}, 0),
            ("an unmarked word, not reviewed", [marked, unmarked], {}, 1),
            ("an unmarked word with its reason", [unmarked], {"מורה": "two readings"}, 0),
            ("an unmarked word with an empty reason", [unmarked], {"מורה": ""}, 1),
            ("a reviewed word that has its marks now", [marked], {"שמח": "unsure"}, 1),
            ("a reviewed word no entry has", [marked], {"כדורמים": "unsure"}, 1),
        ]
        for name, entries, reviewed, expected in cases:
            with self.subTest(name):
                self.assertEqual(len(errors(vocabulary.check_vowel_marks, entries, reviewed)), expected)


class GenderPairs(unittest.TestCase):
    def test_cases(self):
        cases = [
            ("both forms", [gendered("שמח", "male"), gendered("שמחה", "female")], 0),
            ("a masculine form alone", [gendered("שמח", "male")], 1),
            ("a feminine form alone", [gendered("שמחה", "female")], 1),
            ("the counterpart shows another picture",
             [gendered("שמח", "male"), gendered("שמחה", "female", picture="smiling-face")], 2),
            ("the counterpart has another category",
             [gendered("שמח", "male"), gendered("שמחה", "female", category="adjective")], 2),
            ("the counterpart has another English word",
             [gendered("שמח", "male"), gendered("שמחה", "female", en="glad")], 2),
            ("the gender tagged in Hebrew only",
             [gendered("שמח", "male", languages=("he",)), gendered("שמחה", "female")], 1),
            ("both genders on one entry",
             [entry("שמח", tags={lang: [vocabulary.GENDER_TAGS["male"][lang], vocabulary.GENDER_TAGS["female"][lang]]
                                 for lang in ("he", "ar", "en")})], 1),
            ("no gender at all", [entry("שלום")], 0),
            ("pictureless forms pair too", [gendered("צריך", "male", en="need", picture=None),
                                            gendered("צריכה", "female", en="need", picture=None)], 0),
        ]
        for name, entries, expected in cases:
            with self.subTest(name):
                self.assertEqual(len(errors(vocabulary.check_gender_pairs, entries)), expected)


class CoreWords(unittest.TestCase):
    entries = [entry("רוצה", en="want", ar="أريد", picture="palms-up-together"),
               entry("שלי", en="my", ar="لي", tags={"en": ["mine"]}, picture="kivoru:mine"),
               entry("ה", en="the", ar="ال")]

    def test_cases(self):
        source = "a named list"
        cases = [
            ("every form a word", {"source": source, "words": [{"en": "want", "he": "רוצה", "ar": "أريد"}]}, 0),
            ("a Hebrew form missing", {"source": source, "words": [{"en": "want", "he": "צריך", "ar": "أريد"}]}, 1),
            ("an English form only a tag", {"source": source, "words": [{"en": "mine", "he": "שלי", "ar": "لي"}]}, 1),
            ("a form left out", {"source": source, "words": [{"en": "want", "he": "רוצה"}]}, 1),
            ("a word without a picture, in every language", {"source": source, "words": [{"en": "the", "he": "ה", "ar": "ال"}]}, 3),
            ("one form only on a pictureless entry", {"source": source, "words": [{"en": "the", "he": "רוצה", "ar": "أريد"}]}, 1),
            ("no source named", {"words": []}, 1),
            ("no list at all", None, 1),
        ]
        for name, core, expected in cases:
            with self.subTest(name):
                self.assertEqual(len(errors(vocabulary.check_core_words, self.entries, core)), expected)


# Two artworks that define the same id, as artworks of different sets often do.
GRADIENT_BODY = '<defs><linearGradient id="g"><stop offset="0"/></linearGradient></defs><path fill="url(#g)" d="M0 0h8v8z"/>'
USE_BODY = '<defs><path id="g" d="M0 0h4v4z"/></defs><use href="#g"/><path fill="url(#elsewhere)" d="M1 1h2v2z"/>'


def fake_artworks(compositions=None):
    """Artworks of two sets held in memory, as the unpacked packages give them."""
    artworks = vocabulary.Artworks(None, {}, compositions or {})
    artworks.icons = {
        "flat": {"width": 32, "height": 32, "icons": {"cup": {"body": GRADIENT_BODY}, "ball": {"body": USE_BODY}},
                 "aliases": {"mug": {"parent": "cup"}}},
        "openmoji": {"width": 72, "height": 72, "icons": {"cup": {"body": USE_BODY}}},
        "noto": {"width": 128, "height": 128, "icons": {"splat": {"body": GRADIENT_BODY}}},
    }
    return artworks


def parsed(svg):
    return ElementTree.fromstring(svg)


class Compositions(unittest.TestCase):
    def test_cases(self):
        cases = [
            ("an object with a badge", {"main": "flat:cup", "badge": "openmoji:cup"}, 0),
            ("an object with an arrow", {"main": "flat:cup", "arrow": "down"}, 0),
            ("a pair with sizes", {"pair": ["flat:ball", "flat:ball"], "sizes": [0.5, 1], "marked": 1}, 0),
            ("a badge and an arrow", {"main": "flat:cup", "badge": "flat:ball", "arrow": "up"}, 1),
            ("nothing to compose", {"main": "flat:cup"}, 1),
            ("an arrow that points nowhere known", {"main": "flat:cup", "arrow": "sideways"}, 1),
            ("a pair of three", {"pair": ["flat:a", "flat:b", "flat:c"], "marked": 0}, 1),
            ("a pair with none marked", {"pair": ["flat:a", "flat:b"]}, 1),
            ("a pair marked past its end", {"pair": ["flat:a", "flat:b"], "marked": 2}, 1),
            ("a size too small to see", {"pair": ["flat:a", "flat:b"], "sizes": [0.1, 1], "marked": 0}, 1),
            ("a part without its set", {"main": "cup", "badge": "flat:ball"}, 1),
            ("a part of an unknown set", {"main": "flat:cup", "badge": "emojione:ball"}, 1),
            ("a composed picture as a part", {"main": "kivoru:other", "arrow": "up"}, 1),
            ("not an object", ["flat:cup", "flat:ball"], 1),
            ("a row of three", {"row": ["flat:cup", "flat:ball", "flat:cup"], "framed": True}, 0),
            ("a row of one", {"row": ["flat:cup"]}, 1),
            ("a row of five", {"row": ["flat:cup"] * 5}, 1),
            ("two unequal things", {"row": ["flat:cup", "flat:ball"], "struck": True}, 0),
            ("three unequal things", {"row": ["flat:cup", "flat:ball", "flat:cup"], "struck": True}, 1),
            ("a row framed and struck", {"row": ["flat:cup", "flat:ball"], "struck": True, "framed": True}, 1),
            ("a large row of two", {"row": ["flat:cup", "flat:ball"], "large": True}, 0),
            ("a row large in words", {"row": ["flat:cup", "flat:ball"], "large": "yes"}, 1),
            ("a large row struck", {"row": ["flat:cup", "flat:ball"], "struck": True, "large": True}, 1),
            ("a sequence, the first meant", {"sequence": ["flat:cup", "flat:ball"], "marked": 0}, 0),
            ("a sequence with none meant", {"sequence": ["flat:cup", "flat:ball"]}, 1),
            ("a sequence of three", {"sequence": ["flat:cup", "flat:ball", "flat:cup"], "marked": 1}, 1),
            ("an object in a box", {"place": "in", "object": "flat:ball"}, 0),
            ("an object on a box", {"place": "on", "object": "openmoji:cup"}, 0),
            ("an object somewhere unknown", {"place": "behind", "object": "flat:ball"}, 1),
            ("a place without its object", {"place": "in"}, 1),
        ]
        for name, composition, expected in cases:
            with self.subTest(name):
                problems = vocabulary.Problems()
                valid = vocabulary.check_compositions({"x": composition}, problems)
                self.assertEqual(len(problems.errors), expected)
                self.assertEqual("x" in valid, expected == 0)


class ComposedPictures(unittest.TestCase):
    def test_ids_are_given_a_prefix_with_their_references(self):
        cases = [
            ("a gradient and its url", GRADIENT_BODY, ['id="pg"', "url(#pg)"], ['id="g"', "url(#g)"]),
            ("a shape and its use", USE_BODY, ['id="pg"', 'href="#pg"'], ['id="g"', 'href="#g"']),
            ("a url to an id defined elsewhere stays", USE_BODY, ["url(#elsewhere)"], ["url(#pelsewhere)"]),
            ("no ids", '<path d="M0 0h1v1z"/>', ['<path d="M0 0h1v1z"/>'], []),
        ]
        for name, body, present, absent in cases:
            with self.subTest(name):
                out = vocabulary.prefixed_ids(body, "p")
                for text in present:
                    self.assertIn(text, out)
                for text in absent:
                    self.assertNotIn(text, out)

    def test_two_parts_with_one_id_keep_their_own(self):
        svg = fake_artworks().composed_svg({"main": "flat:cup", "badge": "noto:splat"})
        ids = [element.get("id") for element in parsed(svg).iter() if element.get("id")]
        self.assertEqual(len(ids), 2)
        self.assertEqual(len(set(ids)), 2)
        for pid in ids:
            self.assertIn(f"url(#{pid})", svg)

    def test_every_kind_fits_the_canvas(self):
        cases = [
            ("badge", {"main": "flat:cup", "badge": "openmoji:cup"}),
            ("arrow", {"main": "flat:mug", "arrow": "left"}),
            ("pair", {"pair": ["flat:ball", "openmoji:cup"], "sizes": [0.4, 1], "marked": 0}),
            ("row of four, framed", {"row": ["flat:cup", "flat:ball", "openmoji:cup", "flat:cup"], "framed": True}),
            ("two unequal things", {"row": ["flat:cup", "openmoji:cup"], "struck": True}),
            ("large row of two", {"row": ["flat:cup", "openmoji:cup"], "large": True}),
            ("large row of four", {"row": ["flat:cup", "flat:ball", "openmoji:cup", "flat:cup"], "large": True}),
            ("sequence", {"sequence": ["flat:cup", "openmoji:cup"], "marked": 1}),
            ("in a box", {"place": "in", "object": "flat:ball"}),
            ("on a box", {"place": "on", "object": "noto:splat"}),
        ]
        for name, composition in cases:
            with self.subTest(name):
                root = parsed(fake_artworks().composed_svg(composition))
                self.assertEqual(root.get("viewBox"), "0 0 100 100")
                for group in root.iter("{http://www.w3.org/2000/svg}g"):
                    match = re.fullmatch(r"translate\(([-0-9.]+) ([-0-9.]+)\) scale\(([0-9.]+)\)", group.get("transform"))
                    self.assertIsNotNone(match)
                    x, y, scale = map(float, match.groups())
                    self.assertTrue(0 <= x < 100 and 0 <= y < 100 and scale > 0, group.get("transform"))

    def test_a_large_row_draws_its_parts_larger_and_side_by_side(self):
        def boxes(composition):
            root = parsed(fake_artworks().composed_svg(composition))
            found = []
            for group in root.iter("{http://www.w3.org/2000/svg}g"):
                x, _, scale = map(float, re.fullmatch(r"translate\(([-0-9.]+) ([-0-9.]+)\) scale\(([0-9.]+)\)",
                                                      group.get("transform")).groups())
                found.append((x, x + 32 * scale))
            return found
        plain = boxes({"row": ["flat:cup", "flat:ball"]})
        large = boxes({"row": ["flat:cup", "flat:ball"], "large": True})
        self.assertEqual(len(large), 2)
        for (left, right), (plain_left, plain_right) in zip(large, plain):
            self.assertGreater(right - left, 1.5 * (plain_right - plain_left))
        self.assertLessEqual(large[0][1], large[1][0])
        self.assertTrue(0 <= large[0][0] and large[1][1] <= 100, large)

    def test_a_sequence_fades_the_one_not_meant_and_ticks_the_other(self):
        for marked in (0, 1):
            with self.subTest(marked=marked):
                svg = fake_artworks().composed_svg({"sequence": ["flat:cup", "flat:ball"], "marked": marked})
                groups = list(parsed(svg).iter("{http://www.w3.org/2000/svg}g"))
                self.assertEqual(len(groups), 2)
                faded = [g for g in groups if g.get("opacity")]
                self.assertEqual(len(faded), 1)
                x = float(re.match(r"translate\(([-0-9.]+)", faded[0].get("transform")).group(1))
                self.assertEqual(x >= 50, marked == 0)
                tick = [e for e in parsed(svg).iter("{http://www.w3.org/2000/svg}path") if e.get("d", "").startswith("M") and "l6 6" in e.get("d")]
                self.assertEqual(len(tick), 1)
                self.assertEqual(float(re.match(r"M([-0-9.]+)", tick[0].get("d")).group(1)) >= 50, marked == 1)

    def test_an_object_in_the_box_is_drawn_before_its_front_and_on_it_after(self):
        for place, object_first in (("in", True), ("on", False)):
            with self.subTest(place):
                root = parsed(fake_artworks().composed_svg({"place": place, "object": "flat:ball"}))
                order = [e.tag.split("}")[1] for e in root if e.tag.split("}")[1] in ("g", "rect")]
                self.assertEqual(order.index("g") < order.index("rect"), object_first)

    def test_a_pair_fades_the_one_not_meant(self):
        for marked in (0, 1):
            with self.subTest(marked=marked):
                svg = fake_artworks().composed_svg({"pair": ["flat:cup", "flat:ball"], "marked": marked})
                groups = list(parsed(svg).iter("{http://www.w3.org/2000/svg}g"))
                faded = [g for g in groups if g.get("opacity")]
                self.assertEqual(len(faded), 1)
                x = float(re.match(r"translate\(([-0-9.]+)", faded[0].get("transform")).group(1))
                # The meant one stays at full strength on its side; the other half is faded.
                self.assertEqual(x >= 50, marked == 0)


class PictureNames(unittest.TestCase):
    """A topic file names an artwork "set:artwork", a bare name is a Fluent (flat) one, and
    "kivoru:" one of our composed pictures; each keeps its number, new ones come after."""

    def test_cases(self):
        artworks = fake_artworks({"juice": {"main": "flat:cup", "badge": "noto:splat"}})
        entries = [entry("כוס", picture="cup"), entry("ספל", picture="flat:cup"), entry("כוס2", picture="openmoji:cup"),
                   entry("מיץ", picture="kivoru:juice"), entry("כתם", picture="noto:nothing"),
                   entry("כדור", picture="healthicons:ball"), entry("שום", picture="kivoru:unknown")]
        ids = {"flat:cup": 100500}
        problems = vocabulary.Problems()
        out = vocabulary.build(entries, [], artworks, ids, problems)
        numbers = {row["word_hebrew"]: row["kivoru_id"] for row in out["words"]["he"]}
        self.assertEqual(numbers["כוס"], 100500)
        self.assertEqual(numbers["ספל"], 100500)
        self.assertEqual(numbers["כוס2"], 100501)
        self.assertEqual(numbers["מיץ"], 100502)
        missing = [e for e in problems.errors if "no artwork" in e]
        self.assertEqual(len(missing), 3, missing)
        for word in ("כתם", "כדור", "שום"):
            self.assertIsNone(numbers[word])
        self.assertEqual(out["artworks"], {100500: "flat:cup", 100501: "openmoji:cup", 100502: "kivoru:juice"})


DRAWING = ('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 32 32" width="32" height="32">'
           '<circle cx="16" cy="16" r="12" fill="#e53935"/></svg>\n')


class OwnDrawings(unittest.TestCase):
    """Our drawings ship as "kivoru:<name>" from art/own/<name>.svg: flat shapes on the 32 x 32
    canvas, never text, an image or a link, and never a name that is also composed."""

    def test_what_a_drawing_may_hold(self):
        svg = '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" viewBox="{}">{}</svg>'
        shapes = '<g><rect x="1" y="1" width="4" height="4"/><path d="M1 1H5"/><ellipse cx="3" cy="3" rx="1" ry="2"/></g>'
        cases = [
            ("flat shapes", svg.format("0 0 32 32", shapes), 0),
            ("the canvas written with commas", svg.format("0,0,32,32", shapes), 0),
            ("another canvas", svg.format("0 0 36 36", shapes), 1),
            ("text in the picture", svg.format("0 0 32 32", '<text x="2" y="20">A</text>'), 1),
            ("an embedded image", svg.format("0 0 32 32", '<image href="photo.png" width="32" height="32"/>'), 2),
            ("a shape reused by link", svg.format("0 0 32 32", '<use xlink:href="#a"/>'), 2),
            ("a gradient that borrows another's stops",
             svg.format("0 0 32 32", '<linearGradient id="b" href="#a"/>'), 1),
            ("not in the SVG namespace", '<svg viewBox="0 0 32 32"><rect width="4" height="4"/></svg>', 1),
            ("not an SVG", '<html xmlns="http://www.w3.org/2000/svg"/>', 1),
            ("not well-formed", '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 32 32"><rect>', 1),
        ]
        for name, text, expected in cases:
            with self.subTest(name):
                found = errors(vocabulary.check_own_drawing, "x", text)
                self.assertEqual(len(found), expected, found)

    def test_the_folder_is_read_and_a_composed_name_refused(self):
        with tempfile.TemporaryDirectory() as folder:
            for name, text in (("cup", DRAWING), ("juice", DRAWING), ("broken", "<svg")):
                (Path(folder) / f"{name}.svg").write_text(text, encoding="utf-8")
            problems = vocabulary.Problems()
            own = vocabulary.load_own_drawings({"juice": {"main": "flat:cup", "badge": "noto:splat"}}, problems,
                                               Path(folder))
        self.assertEqual(own, {"cup": DRAWING})
        self.assertEqual(len(problems.errors), 2, problems.errors)
        self.assertTrue(any("juice" in e and "compositions.json" in e for e in problems.errors))

    def test_a_drawing_is_numbered_and_drawn_as_it_stands(self):
        artworks = fake_artworks({"juice": {"main": "flat:cup", "badge": "noto:splat"}})
        artworks.own = {"towel": DRAWING}
        ids = {"flat:cup": 100500}
        problems = vocabulary.Problems()
        out = vocabulary.build([entry("כוס", picture="cup"), entry("מגבת", picture="kivoru:towel"),
                                entry("מיץ", picture="kivoru:juice"), entry("סבון", picture="kivoru:soap")],
                               [], artworks, ids, problems)
        self.assertEqual(out["artworks"], {100500: "flat:cup", 100501: "kivoru:towel", 100502: "kivoru:juice"})
        self.assertEqual([e for e in problems.errors if "no artwork" in e], ["סבון: no artwork kivoru:soap"])
        self.assertEqual(artworks.svg("kivoru", "towel"), DRAWING)
        self.assertIn('<g transform=', artworks.svg("kivoru", "juice"))

    def test_a_drawing_no_word_shows_is_reported(self):
        cases = [
            ("every drawing shown", {"towel": DRAWING}, {5: "kivoru:towel", 6: "kivoru:juice"}, 0),
            ("a drawing left over", {"towel": DRAWING, "rug": DRAWING}, {5: "kivoru:towel"}, 1),
            ("a set artwork of the same name does not count", {"cup": DRAWING}, {5: "flat:cup"}, 1),
        ]
        for name, own, artworks_by_id, expected in cases:
            with self.subTest(name):
                self.assertEqual(len(errors(vocabulary.check_drawings_used, own, artworks_by_id)), expected)


class PictureLicences(unittest.TestCase):
    compositions = {
        "juice": {"main": "flat:cup", "badge": "noto:splat"},
        "plain": {"main": "flat:cup", "arrow": "up"},
        "mixed": {"main": "openmoji:cup", "badge": "noto:splat"},
    }

    def test_cases(self):
        cases = [
            ("a Fluent artwork is under the folder's entry", "flat:cup", None),
            ("a high-contrast one too", "high-contrast:cup", None),
            ("an OpenMoji artwork", "openmoji:cup", "CC-BY-SA-4.0"),
            ("a Health Icons artwork: MIT with its own notice", "healthicons:cup", "MIT"),
            ("composed of Fluent and Noto", "kivoru:juice", "Apache-2.0"),
            ("composed of Fluent alone", "kivoru:plain", None),
            ("drawn by us: our own work, no notice to ship", "kivoru:drawn-cup", "CC0-1.0"),
        ]
        for name, key, licence in cases:
            with self.subTest(name):
                problems = vocabulary.Problems()
                rows = vocabulary.licence_entries({7: key}, self.compositions, problems)
                self.assertEqual(problems.errors, [])
                self.assertEqual([r["licence"] for r in rows], [licence] if licence else [])
                for row in rows:
                    self.assertEqual(row["files"], "images/kivoru/7.png")
                    self.assertEqual(row["source"], "images/kivoru/SOURCES.md")
                    if row["licence"] == "CC0-1.0":
                        self.assertNotIn("licence_text", row)
                    else:
                        self.assertTrue((vocabulary.ROOT / "assets" / row["licence_text"]).is_file(), row["licence_text"])

    def test_two_sets_besides_fluent_are_refused(self):
        problems = vocabulary.Problems()
        self.assertEqual(vocabulary.licence_entries({7: "kivoru:mixed"}, self.compositions, problems), [])
        self.assertEqual(len(problems.errors), 1)

    def test_the_pictures_entries_are_replaced_before_the_folders(self):
        with tempfile.TemporaryDirectory() as folder:
            path = Path(folder) / "licences.json"
            path.write_text(json.dumps([
                {"files": "data/*.json", "licence": "CC0-1.0", "source": "x"},
                {"files": "images/kivoru/5.png", "licence": "CC-BY-SA-4.0", "source": "old"},
                {"files": "images/kivoru/*.png", "licence": "MIT", "source": "y"},
                {"files": "images/kivoru/LICENSE-fluent-emoji.txt", "licence": "MIT", "source": "z"},
            ]), encoding="utf-8")
            vocabulary.write_licences(path, [{"files": "images/kivoru/9.png", "licence": "Apache-2.0", "source": "new"}])
            files = [e["files"] for e in json.loads(path.read_text(encoding="utf-8"))]
        self.assertEqual(files, ["data/*.json", "images/kivoru/9.png", "images/kivoru/*.png",
                                 "images/kivoru/LICENSE-fluent-emoji.txt"])


def plural(e, he, en):
    e["plural"] = {"he": he, "ar": "س", "en": en}
    return e


class SharedPictures(unittest.TestCase):
    """A picture serves one meaning, or the words of one reviewed group."""

    def test_cases(self):
        eye, look = entry("עין", en="eye", category="noun", picture="eye"), entry("להסתכל", en="look", category="verb", picture="eye")
        hand = entry("יד", en="hand", category="noun", picture="raised-hand")
        group = [{"words": ["עין", "להסתכל"], "reason": "the eye and looking"}]
        cases = [
            ("each picture its own meaning", [eye, hand], [], 0),
            ("two meanings, no group", [eye, look], [], 1),
            ("two meanings in one group", [eye, look], group, 0),
            ("a third word beside the group", [eye, look, entry("לראות", en="see", category="verb", picture="eye")], group, 1),
            ("two meanings split over two groups", [eye, look],
             [{"words": ["עין"], "reason": "a"}, {"words": ["להסתכל"], "reason": "b"}], 1 + 2),
            ("the gendered forms of one phrase", [gendered("שמח", "male"), gendered("שמחה", "female")], [], 0),
            ("gendered forms beside another word", [gendered("שמח", "male"), gendered("שמחה", "female"),
                                                     entry("לשמוח", en="be happy", category="verb", picture="grinning-face")], [], 1),
            ("a word and an entry that is its plural",
             [plural(entry("ילד", en="child", category="noun", picture="child"), "ילדים", "children"),
              plural(entry("ילדים", en="children", category="noun", picture="child"), "ילדים", "children")], [], 0),
            ("one word in two categories, its group of one",
             [entry("לא", en="no", picture="cross-mark"), entry("לא", en="not", category="functionWord", picture="cross-mark")],
             [{"words": ["לא"], "reason": "no and not: one word"}], 0),
            ("a group without a reason", [eye, look], [{"words": ["עין", "להסתכל"], "reason": ""}], 1),
            ("a group naming a word the list lacks", [eye, look], [{"words": ["עין", "להסתכל", "כדורמים"], "reason": "x"}], 1),
            ("a word in two groups", [eye, look, hand],
             [group[0], {"words": ["עין", "יד"], "reason": "x"}], 2),
            ("a group whose words share no picture any more",
             [eye, entry("להסתכל", en="look", category="verb", picture="eyes")], group, 1),
            ("not a list", [eye], {"עין": "x"}, 1),
        ]
        for name, entries, shared, expected in cases:
            with self.subTest(name):
                self.assertEqual(len(errors(vocabulary.check_shared_pictures, entries, shared)), expected)


class ShippedSources(unittest.TestCase):
    """The sources in the tree pass every rule above."""

    def test_the_sources_pass(self):
        problems = vocabulary.Problems()
        entries = vocabulary.load_topics(problems)
        vocabulary.check_spelling_acceptances(entries, vocabulary.read_json(vocabulary.VOCAB / "spelling_accepted.json"),
                                              problems)
        vocabulary.check_vowel_marks(entries, vocabulary.read_json(vocabulary.VOCAB / "no_vowel_marks.json"), problems)
        vocabulary.check_gender_pairs(entries, problems)
        vocabulary.check_core_words(entries, vocabulary.read_json(vocabulary.VOCAB / "core_words.json"), problems)
        vocabulary.check_shared_pictures(entries, vocabulary.read_json(vocabulary.VOCAB / "shared_pictures.json"), problems)
        self.assertEqual(problems.errors, [])

    def test_every_drawing_passes_and_ships_as_drawn(self):
        problems = vocabulary.Problems()
        compositions = vocabulary.check_compositions(vocabulary.read_json(vocabulary.VOCAB / "compositions.json"),
                                                     problems)
        own = vocabulary.load_own_drawings(compositions, problems)
        artworks = vocabulary.read_json(vocabulary.ART / "artworks.json")
        vocabulary.check_drawings_used(own, artworks, problems)
        self.assertEqual(problems.errors, [])
        self.assertGreater(len(own), 0)
        numbers = {key.split(":", 1)[1]: number for number, key in artworks.items() if key.startswith("kivoru:")}
        for name, text in own.items():
            with self.subTest(name):
                self.assertEqual((vocabulary.ART / f"{numbers[name]}.svg").read_text(encoding="utf-8"), text)

    def test_every_picture_has_the_licence_of_its_set(self):
        """The first entry of assets/licences.json that matches a shipped picture gives the
        licence of the set its artwork comes from."""
        licences = vocabulary.read_json(vocabulary.ROOT / "assets" / "licences.json")
        patterns = [(re.compile("^" + re.escape(e["files"]).replace(r"\*", "[^/]*") + "$"), e["licence"]) for e in licences]
        compositions = vocabulary.check_compositions(vocabulary.read_json(vocabulary.VOCAB / "compositions.json"),
                                                     vocabulary.Problems())
        artworks = vocabulary.read_json(vocabulary.ART / "artworks.json")
        self.assertGreater(len(artworks), 1000)
        for number, key in artworks.items():
            with self.subTest(key):
                shipped = f"images/kivoru/{number}.png"
                first = next((licence for pattern, licence in patterns if pattern.match(shipped)), None)
                self.assertEqual(first, vocabulary.artwork_licence(key, compositions)[0])


DICTIONARIES = Path("/usr/share/hunspell")


@unittest.skipUnless(shutil.which("hunspell") and all((DICTIONARIES / f"{name}.dic").is_file()
                                                       for name in ("he_IL", "ar", "en_US")),
                     "hunspell with he_IL, ar and en_US is not installed")
class Spelling(unittest.TestCase):
    """Every word of the list is one the dictionary knows or a reviewer accepted with a reason."""

    def test_every_word_is_known_or_accepted(self):
        problems = vocabulary.Problems()
        entries = vocabulary.load_topics(problems)
        accepted = vocabulary.check_spelling_acceptances(
            entries, vocabulary.read_json(vocabulary.VOCAB / "spelling_accepted.json"), problems)
        vocabulary.spelling(entries, accepted, problems)
        self.assertEqual(problems.errors + problems.warnings, [])

    def test_a_misspelling_is_reported(self):
        problems = vocabulary.Problems()
        vocabulary.spelling([entry("להכנס", en="go in", ar="دخول")], {}, problems)
        self.assertEqual(len(problems.warnings), 1)
        self.assertIn("להכנס", problems.warnings[0])


if __name__ == "__main__":
    unittest.main()
