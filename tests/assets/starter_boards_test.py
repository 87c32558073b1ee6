#!/usr/bin/python3
"""The server's starter boards (server/starter-boards/) against the vocabulary they are made
from, against each other across the languages, and against tools/starter_boards/ that makes them;
and the tool's refusals, each on a small plan."""

import copy
import importlib.util
import json
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent.parent
SET = ROOT / "server" / "starter-boards"
SCRIPT = ROOT / "tools" / "starter_boards" / "make_starter_boards.py"
located = importlib.util.spec_from_file_location("make_starter_boards", SCRIPT)
tool = importlib.util.module_from_spec(located)
located.loader.exec_module(tool)

LANGUAGES = ("he", "ar", "en")
KEYBOARD = "builtin:keyboard"


def read(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def shipped():
    """{lang: {stem: push item}} of the files in the tree."""
    return {lang: {p.stem: read(p) for p in sorted((SET / lang).glob("*.json"))} for lang in LANGUAGES}


def cells_of(item):
    return {(t["gridColumn"], t["gridRow"]) for t in item["payload"]["tiles"]}


class ShippedSet(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.items = shipped()
        cls.plan = read(tool.PLAN)
        cls.lists = tool.load_vocabulary()

    def test_the_set_is_not_empty(self):
        self.assertEqual(read(SET / "set.json"), {"version": 1})
        for lang in LANGUAGES:
            self.assertIn("core", self.items[lang], lang)
            self.assertGreater(len(self.items[lang]), 1, lang)

    def test_word_tiles_are_vocabulary_words_with_their_pictures(self):
        for lang in LANGUAGES:
            # One word and picture may be two entries (the masculine and feminine form of one
            # English word); the tile must match one of them.
            words = {}
            for e in self.lists[lang]:
                words.setdefault((tool.word_of(e, lang), e["kivoru_id"]), []).append(e)
            for stem, item in self.items[lang].items():
                for tile in item["payload"]["tiles"]:
                    with self.subTest(tile=tile["id"]):
                        self.assertTrue((ROOT / tile["imagePath"]).is_file(), tile["imagePath"])
                        if tile["tileAction"] == "navigate":
                            continue
                        entries = words.get((tile["wordHebrew"], tile["kivoruId"]), [])
                        self.assertTrue(entries, "not a word of the vocabulary with this picture")
                        self.assertIn((tile["imagePath"], tile["arasaacId"], tile["wordCategory"]),
                                      [(e["image_path"], e["arasaac_id"],
                                        tool.tile_category(e["word_category"], tile["id"])) for e in entries])

    def test_links_open_a_board_of_the_same_language_named_as_it(self):
        keyboard_names = self.plan["keyboard"]["name"]
        for lang in LANGUAGES:
            names = {item["id"]: item["name"] for item in self.items[lang].values()}
            for item in self.items[lang].values():
                for tile in item["payload"]["tiles"]:
                    target = tile["navigationBoardId"]
                    if target is None:
                        self.assertEqual(tile["tileAction"], "addWord", tile["id"])
                        continue
                    with self.subTest(tile=tile["id"]):
                        self.assertEqual(tile["tileAction"], "navigate")
                        if target == KEYBOARD:
                            self.assertEqual(tile["wordHebrew"], keyboard_names[lang])
                        else:
                            self.assertIn(target, names, "the link leads outside the language's set")
                            self.assertNotEqual(target, item["id"])
                            self.assertEqual(tile["wordHebrew"], names[target])

    def test_core_reaches_every_board_and_every_board_leads_back(self):
        for lang in LANGUAGES:
            core = self.items[lang]["core"]
            core_id = core["id"]
            reached = {t["navigationBoardId"] for t in core["payload"]["tiles"]}
            others = {item["id"] for stem, item in self.items[lang].items() if stem != "core"}
            self.assertLessEqual(others | {KEYBOARD}, reached, lang)
            back_cells = set()
            for stem, item in self.items[lang].items():
                if stem == "core":
                    continue
                back = [t for t in item["payload"]["tiles"] if t["navigationBoardId"] == core_id]
                self.assertEqual(len(back), 1, item["id"])
                back_cells.add((back[0]["gridColumn"], back[0]["gridRow"]))
            self.assertEqual(len(back_cells), 1, f"{lang}: the way back moves between boards")

    def test_core_words_keep_their_cell_on_every_board(self):
        for lang in LANGUAGES:
            # A word may sit twice on the core board when two English words share it ("no" and
            # "not" are both לא); then either cell will do.
            # The planned cells of the core board, also those a language leaves empty because
            # the word shows in another of its cells.
            core = {}
            for cell in next(b for b in self.plan["boards"] if b["stem"] == "core")["cells"]:
                if "link" in cell:
                    continue
                entry = self.lists[lang][tool.find_entry(self.lists, cell["concept"], cell.get("key"),
                                                         cell.get("category"), "core")]
                core.setdefault((tool.word_of(entry, lang), entry["kivoru_id"]), set()).add((cell["col"], cell["row"]))
            repeated = 0
            for stem, item in self.items[lang].items():
                for tile in item["payload"]["tiles"]:
                    places = core.get((tile["wordHebrew"], tile["kivoruId"]))
                    if places and tile["tileAction"] == "addWord" and stem != "core":
                        self.assertIn((tile["gridColumn"], tile["gridRow"]), places, tile["id"])
                        repeated += 1
            self.assertGreater(repeated, 0, lang)

    def test_tiles_fit_the_grid_one_to_a_cell(self):
        for lang in LANGUAGES:
            for item in self.items[lang].values():
                board = item["payload"]["board"]
                taken = set()
                for tile in item["payload"]["tiles"]:
                    with self.subTest(tile=tile["id"]):
                        self.assertEqual(tile["boardId"], board["id"])
                        for start, span, size in (("gridColumn", "gridColumnSpan", "gridColumns"),
                                                  ("gridRow", "gridRowSpan", "gridRows")):
                            self.assertGreaterEqual(tile[start], 0)
                            self.assertGreaterEqual(tile[span], 1)
                            self.assertLessEqual(tile[start] + tile[span], board[size])
                        cells = {(tile["gridColumn"] + c, tile["gridRow"] + r)
                                 for c in range(tile["gridColumnSpan"]) for r in range(tile["gridRowSpan"])}
                        self.assertFalse(cells & taken, "two tiles in one cell")
                        taken |= cells

    def test_the_languages_hold_the_same_boards_and_cells(self):
        stems = {lang: set(self.items[lang]) for lang in LANGUAGES}
        self.assertEqual(stems["he"], stems["ar"])
        self.assertEqual(stems["he"], stems["en"])
        for stem in stems["he"]:
            he = self.items["he"][stem]
            for lang in ("ar", "en"):
                other = self.items[lang][stem]
                with self.subTest(board=stem, lang=lang):
                    for key in ("gridColumns", "gridRows", "sortOrder"):
                        self.assertEqual(other["payload"]["board"][key], he["payload"]["board"][key])

    def test_a_language_leaves_a_planned_cell_empty_only_for_a_word_it_shows_already(self):
        for board in self.plan["boards"]:
            for lang in LANGUAGES:
                item = self.items[lang][board["stem"]]
                shown = {t["wordHebrew"] for t in item["payload"]["tiles"]}
                for cell in board["cells"]:
                    if "link" in cell or (cell["col"], cell["row"]) in cells_of(item):
                        continue
                    with self.subTest(board=board["stem"], lang=lang, cell=(cell["col"], cell["row"])):
                        entry = tool.find_entry(self.lists, cell["concept"], cell.get("key"), cell.get("category"),
                                                board["stem"])
                        self.assertIn(tool.word_of(self.lists[lang][entry], lang), shown)

    def test_no_board_shows_a_word_twice(self):
        for lang in LANGUAGES:
            for item in self.items[lang].values():
                words = [t["wordHebrew"] for t in item["payload"]["tiles"] if t["tileAction"] == "addWord"]
                self.assertEqual(len(words), len(set(words)), item["id"])

    def test_ids_are_unique_across_the_set(self):
        seen = set()
        for lang in LANGUAGES:
            for stem, item in self.items[lang].items():
                self.assertEqual(item["id"], f"starter-{lang}-{stem}")
                self.assertEqual(item["payload"]["board"]["id"], item["id"])
                self.assertEqual(item["payload"]["board"]["name"], item["name"])
                for id_ in [item["id"]] + [t["id"] for t in item["payload"]["tiles"]]:
                    self.assertNotIn(id_, seen)
                    seen.add(id_)

    def test_times_are_utc(self):
        for lang in LANGUAGES:
            for item in self.items[lang].values():
                stamps = [item["client_updated_at"], item["payload"]["board"]["createdAt"],
                          item["payload"]["board"]["updatedAt"]]
                stamps += [t[k] for t in item["payload"]["tiles"] for k in ("createdAt", "updatedAt")]
                for stamp in stamps:
                    self.assertRegex(stamp, r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$", item["id"])
                self.assertIsNone(item["deleted_at"])

    def test_the_tool_makes_the_shipped_files(self):
        with tempfile.TemporaryDirectory() as out:
            subprocess.run(["/usr/bin/python3", str(SCRIPT), "--out", out], check=True)
            made = sorted(p.relative_to(out) for p in Path(out).rglob("*.json"))
            kept = sorted(p.relative_to(SET) for p in SET.rglob("*.json"))
            self.assertEqual(made, kept)
            for relative in made:
                self.assertEqual((Path(out) / relative).read_bytes(), (SET / relative).read_bytes(), str(relative))


class PlanNames(unittest.TestCase):
    """Board names are words the vocabulary holds or the spelling dictionaries know."""

    DICTIONARIES = {"he": "he_IL", "ar": "ar", "en": "en_US"}

    def test_every_name_is_spelled_right(self):
        if shutil.which("hunspell") is None:
            self.skipTest("hunspell is not installed")
        plan = read(tool.PLAN)
        lists = tool.load_vocabulary()
        names = [b["name"] for b in plan["boards"]] + [plan["keyboard"]["name"]]
        for lang in LANGUAGES:
            known = {tool.word_of(e, lang) for e in lists[lang]}
            words = sorted({w for n in names if n[lang] not in known for w in n[lang].split()})
            result = subprocess.run(["hunspell", "-d", self.DICTIONARIES[lang], "-l"], input="\n".join(words),
                                    capture_output=True, text=True, check=True)
            self.assertEqual(result.stdout.split(), [], lang)


class PlanRefusals(unittest.TestCase):
    """The tool stops on a plan it cannot make into a sound set; a small plan over the real lists."""

    @classmethod
    def setUpClass(cls):
        cls.lists = tool.load_vocabulary()
        cls.nikud = tool.load_nikud()

    def base(self):
        name = {"he": "אוכל", "ar": "طعام", "en": "Food"}
        return {
            "keyboard": {"name": {"he": "מקלדת", "ar": "لوحة مفاتيح", "en": "Keyboard"}},
            "boards": [
                {"stem": "core", "name": name, "columns": 2, "rows": 2, "cells": [
                    {"col": 0, "row": 0, "concept": 100220, "key": "אני"},
                    {"col": 1, "row": 0, "link": "food", "picture": 100257},
                    {"col": 1, "row": 1, "link": "keyboard", "picture": 100429}]},
                {"stem": "food", "name": name, "columns": 2, "rows": 2, "cells": [
                    {"col": 0, "row": 0, "link": "core", "picture": 100360},
                    {"col": 1, "row": 0, "concept": 100354, "key": "לא", "category": "social"}]},
            ],
        }

    def test_a_sound_plan_is_made(self):
        files = tool.build(self.base(), self.lists, self.nikud)
        self.assertEqual(len(files), 1 + 2 * 3)
        tiles = files["en/food.json"]["payload"]["tiles"]
        self.assertEqual([t["wordHebrew"] for t in tiles], ["Food", "no"])
        self.assertEqual(tiles[0]["navigationBoardId"], "starter-en-core")
        self.assertEqual(files["he/core.json"]["payload"]["tiles"][2]["navigationBoardId"], KEYBOARD)

    def test_cases(self):
        def cell(board, index):
            return lambda plan: plan["boards"][board]["cells"][index]

        cases = [
            ("two cells in one place", lambda p: cell(0, 1)(p).update(col=0)),
            ("a cell outside the grid", lambda p: cell(0, 0)(p).update(row=2)),
            ("a link to no board", lambda p: cell(0, 1)(p).update(link="drinks")),
            ("a link to its own board", lambda p: cell(1, 0)(p).update(link="food")),
            ("a word and picture of no entry", lambda p: cell(0, 0)(p).update(key="אתה")),
            ("a word two entries share", lambda p: cell(1, 1)(p).pop("category")),
            ("a picture the vocabulary lacks", lambda p: cell(0, 1)(p).update(picture=1)),
            ("a board planned twice", lambda p: p["boards"].append(copy.deepcopy(p["boards"][1]))),
        ]
        for name, spoil in cases:
            with self.subTest(name):
                plan = self.base()
                spoil(plan)
                with self.assertRaises(tool.PlanError):
                    tool.build(plan, self.lists, self.nikud)


if __name__ == "__main__":
    unittest.main()
