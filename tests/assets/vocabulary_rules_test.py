#!/usr/bin/python3
"""The rules tools/build_vocabulary.py enforces on the reviewed lists, each on a small fixture:
a rule that lets a bad source through would ship it."""

import importlib.util
import shutil
import unittest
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
    entries = [entry("רוצה", en="want", ar="أريد"), entry("שלי", en="my", ar="لي", tags={"en": ["mine"]})]

    def test_cases(self):
        source = "a named list"
        cases = [
            ("every form a word", {"source": source, "words": [{"en": "want", "he": "רוצה", "ar": "أريد"}]}, 0),
            ("a Hebrew form missing", {"source": source, "words": [{"en": "want", "he": "צריך", "ar": "أريد"}]}, 1),
            ("an English form only a tag", {"source": source, "words": [{"en": "mine", "he": "שלי", "ar": "لي"}]}, 1),
            ("a form left out", {"source": source, "words": [{"en": "want", "he": "רוצה"}]}, 1),
            ("no source named", {"words": []}, 1),
            ("no list at all", None, 1),
        ]
        for name, core, expected in cases:
            with self.subTest(name):
                self.assertEqual(len(errors(vocabulary.check_core_words, self.entries, core)), expected)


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
        self.assertEqual(problems.errors, [])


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
