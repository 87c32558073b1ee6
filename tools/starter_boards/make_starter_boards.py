#!/usr/bin/python3
"""Makes the server's built-in starter boards from tools/starter_boards/plan.json.

    make_starter_boards.py [--out DIR]     write DIR/<lang>/<stem>.json and DIR/set.json
                                           (DIR defaults to server/starter-boards)

The plan lays out every board once for all languages: its stem, its name in each language, its
grid, and its cells. One picture may serve several words, so a word cell names its vocabulary
entry by the picture number ("concept", the entry's kivoru_id), the Hebrew word ("key", the
word_hebrew every word list carries) and, where those two still name more than one entry, the
entry's category ("category"); the tile shows that entry's word in each language. A link cell
opens another board of the same language ("link": its stem) or the keyboard ("link":
"keyboard"); it shows the target's name and the vocabulary picture that "picture" numbers.
Hebrew tiles carry the vowel-marked word the program speaks, from nikud_dictionary.json.

Each board file is one push item, the form the program sends when it uploads a board, so the
server can hand it out as it stands. Column numbers are the same in every language: the program
lays right-to-left boards out from the right edge itself. Times are fixed and keys keep the
program's order, so running the tool again writes the same bytes.
"""

import argparse
import json
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent.parent
PLAN = Path(__file__).resolve().parent / "plan.json"
DEFAULT_OUT = ROOT / "server" / "starter-boards"
LANGUAGES = ("he", "ar", "en")
WORD_LISTS = {"he": "words.json", "ar": "words.ar.json", "en": "words.en.json"}
KEYBOARD = "keyboard"
KEYBOARD_BOARD_ID = "builtin:keyboard"
SET_VERSION = 1
SCHEMA_VERSION = 4
# Every board and tile of the set carries this time.
STAMP = "2026-01-01T00:00:00.000Z"
# The vocabulary's categories that the program's tiles read as another category.
TILE_CATEGORY = {"social": "functionWord", "question": "functionWord"}
TILE_CATEGORIES = {"noun", "verb", "adjective", "person", "emotion", "functionWord"}
# Link tiles are nouns drawn as folders, as the program makes them.
LINK_CATEGORY = "noun"
LINK_SHAPE = "folder"


class PlanError(Exception):
    pass


def load_nikud(root=ROOT):
    """The vowel-marked Hebrew words: {word: {tile category: marked word}}."""
    with open(root / "assets" / "data" / "nikud_dictionary.json", encoding="utf-8") as f:
        return json.load(f)


def load_vocabulary(root=ROOT):
    """The three word lists, aligned entry by entry, as {lang: [entry, ...]}."""
    lists = {}
    for lang, name in WORD_LISTS.items():
        with open(root / "assets" / "data" / name, encoding="utf-8") as f:
            lists[lang] = json.load(f)
    count = len(lists["he"])
    for lang in LANGUAGES:
        if len(lists[lang]) != count:
            raise PlanError(f"{WORD_LISTS[lang]} holds {len(lists[lang])} entries, words.json {count}")
    for i in range(count):
        ids = {lists[lang][i]["kivoru_id"] for lang in LANGUAGES}
        keys = {lists[lang][i]["word_hebrew"] for lang in LANGUAGES}
        if len(ids) != 1 or len(keys) != 1:
            raise PlanError(f"the word lists differ at entry {i}")
    return lists


def word_of(entry, lang):
    return entry["word_hebrew"] if lang == "he" else entry["word"]


def find_entry(lists, concept, key, category, where):
    """The index of the one entry with this picture number and Hebrew word (and category, when
    the two alone name more than one entry)."""
    found = [i for i, e in enumerate(lists["he"])
             if e["kivoru_id"] == concept and e["word_hebrew"] == key and category in (None, e["word_category"])]
    if len(found) != 1:
        raise PlanError(f"{where}: {len(found)} vocabulary entries are {concept} {key!r} {category or ''}")
    return found[0]


def picture_of(lists, concept, where, root=ROOT):
    """The image path of a vocabulary picture. A link shows the picture, not a word of it, so it
    takes none of the ARASAAC numbers the picture's words carry."""
    seen = {e["image_path"] for lang in LANGUAGES for e in lists[lang] if e["kivoru_id"] == concept}
    if len(seen) != 1:
        state = "ambiguous in" if seen else "missing from"
        raise PlanError(f"{where}: picture {concept} is {state} the vocabulary")
    image_path = seen.pop()
    if not image_path or not (root / image_path).is_file():
        raise PlanError(f"{where}: picture {concept} has no file ({image_path!r})")
    return image_path


def tile_category(raw, where):
    category = TILE_CATEGORY.get(raw, raw)
    if category not in TILE_CATEGORIES:
        raise PlanError(f"{where}: unknown word category {raw!r}")
    return category


def board_id(lang, stem):
    return f"starter-{lang}-{stem}"


def board_json(lang, board, sort_order):
    return {
        "id": board_id(lang, board["stem"]),
        "name": board["name"][lang],
        "description": None,
        "gridColumns": board["columns"],
        "gridRows": board["rows"],
        "backgroundColor": "#FAF8F5",
        "keepBackgroundOnNavigation": False,
        "showReadingLine": True,
        "readingLinePosition": "top",
        "readingLineDisplayMode": "pictureAndWord",
        "defaultTileShape": "rounded",
        "defaultTextScale": 1.0,
        "defaultImageScale": 1.0,
        "tileDisplayMode": "pictureAndWord",
        "visibleColumns": 0,
        "corePackColumns": 0,
        "dynamicRowEnabled": False,
        "dynamicRowColor": None,
        "creationMethod": "template",
        "isTemplate": False,
        "isLocked": False,
        "sortOrder": sort_order,
        "isFolder": False,
        "folderId": None,
        "folderColor": None,
        "cardBorderColor": None,
        "createdAt": STAMP,
        "updatedAt": STAMP,
        "deletedAt": None,
    }


def tile_json(lang, board, cell, sort_order, content):
    """A tile as the program pushes it; colours stay unset so the category colours apply."""
    stem = board["stem"]
    return {
        "id": f"{board_id(lang, stem)}-{cell['col']}-{cell['row']}",
        "boardId": board_id(lang, stem),
        "wordHebrew": content["word"],
        "wordCategory": content["category"],
        "imageSource": "arasaac",
        "imagePath": content["image_path"],
        "kivoruId": content["kivoru_id"],
        "conceptId": None,
        "imagePinned": False,
        "arasaacId": content["arasaac_id"],
        "source": "template",
        "soundSource": "tts",
        "soundPath": None,
        "backgroundColor": None,
        "textColor": None,
        "borderColor": None,
        "borderWidth": None,
        "tileShape": LINK_SHAPE if content["target"] else None,
        "tileAction": "navigate" if content["target"] else "addWord",
        "navigationBoardId": content["target"],
        "textScale": None,
        "imageScale": None,
        "displayMode": None,
        "speakOnNavigate": False,
        "isAnchored": False,
        "isCorePack": False,
        "isDynamicRow": False,
        "nikudText": content["nikud"],
        "animationPlayMode": None,
        "animationLineMode": None,
        "animationShowBackground": None,
        "gridColumn": cell["col"],
        "gridRow": cell["row"],
        "gridColumnSpan": 1,
        "gridRowSpan": 1,
        "sortOrder": sort_order,
        "createdAt": STAMP,
        "updatedAt": STAMP,
        "deletedAt": None,
    }


def cell_content(plan, boards_by_stem, lists, nikud, lang, board, cell, root=ROOT):
    where = f"{board['stem']} ({cell['col']}, {cell['row']})"
    if "link" in cell:
        target = cell["link"]
        if target == KEYBOARD:
            name, target_id = plan["keyboard"]["name"][lang], KEYBOARD_BOARD_ID
        elif target in boards_by_stem and target != board["stem"]:
            name, target_id = boards_by_stem[target]["name"][lang], board_id(lang, target)
        else:
            raise PlanError(f"{where}: link to unknown board {target!r}")
        return {"word": name, "category": LINK_CATEGORY, "image_path": picture_of(lists, cell["picture"], where, root),
                "kivoru_id": cell["picture"], "arasaac_id": None, "target": target_id,
                "nikud": vowel_marked(nikud, lang, name, LINK_CATEGORY)}
    entry = lists[lang][find_entry(lists, cell["concept"], cell["key"], cell.get("category"), where)]
    image_path = entry["image_path"]
    if not image_path or not (root / image_path).is_file():
        raise PlanError(f"{where}: {cell['key']!r} has no picture file")
    word = word_of(entry, lang)
    category = tile_category(entry["word_category"], where)
    return {"word": word, "category": category, "image_path": image_path, "kivoru_id": entry["kivoru_id"],
            "arasaac_id": entry["arasaac_id"], "target": None, "nikud": vowel_marked(nikud, lang, word, category)}


def vowel_marked(nikud, lang, word, category):
    """The word with vowel marks for speech, as the program finds it for a new Hebrew tile."""
    if lang != "he":
        return None
    return nikud.get(word, {}).get(category)


def check_layout(board):
    taken = set()
    for cell in board["cells"]:
        where = f"{board['stem']} ({cell['col']}, {cell['row']})"
        if not (0 <= cell["col"] < board["columns"] and 0 <= cell["row"] < board["rows"]):
            raise PlanError(f"{where}: outside the {board['columns']} x {board['rows']} grid")
        if (cell["col"], cell["row"]) in taken:
            raise PlanError(f"{where}: two cells in one place")
        taken.add((cell["col"], cell["row"]))


def build(plan, lists, nikud, root=ROOT):
    """{relative path: JSON value} of every file of the set."""
    boards_by_stem = {}
    for board in plan["boards"]:
        if board["stem"] in boards_by_stem:
            raise PlanError(f"board {board['stem']!r} is planned twice")
        check_layout(board)
        boards_by_stem[board["stem"]] = board
    files = {"set.json": {"version": SET_VERSION}}
    for lang in LANGUAGES:
        for index, board in enumerate(plan["boards"]):
            # The home lists boards by descending order: the plan's first board (core) first.
            sort_order = len(plan["boards"]) - 1 - index
            cells = sorted(board["cells"], key=lambda c: (c["row"], c["col"]))
            tiles = []
            shown = set()
            for cell in cells:
                content = cell_content(plan, boards_by_stem, lists, nikud, lang, board, cell, root)
                # Forms that differ in one language can be one word in another (the feminine
                # "you" of Hebrew is "you" in English): a word shows once on a board.
                if "link" not in cell:
                    if content["word"] in shown:
                        continue
                    shown.add(content["word"])
                tiles.append(tile_json(lang, board, cell, len(tiles), content))
            files[f"{lang}/{board['stem']}.json"] = {
                "id": board_id(lang, board["stem"]),
                "name": board["name"][lang],
                "payload": {"board": board_json(lang, board, sort_order), "tiles": tiles},
                "schema_version": SCHEMA_VERSION,
                "client_updated_at": STAMP,
                "deleted_at": None,
                "sort_order": sort_order,
            }
    return files


def file_text(value):
    return json.dumps(value, ensure_ascii=False, indent=1) + "\n"


def write(files, out):
    out = Path(out)
    for lang in LANGUAGES:
        folder = out / lang
        folder.mkdir(parents=True, exist_ok=True)
        # Boards the plan no longer holds leave the set.
        for old in folder.glob("*.json"):
            if f"{lang}/{old.name}" not in files:
                old.unlink()
    for relative, value in files.items():
        (out / relative).write_text(file_text(value), encoding="utf-8")


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=str(DEFAULT_OUT))
    args = parser.parse_args(argv)
    with open(PLAN, encoding="utf-8") as f:
        plan = json.load(f)
    try:
        files = build(plan, load_vocabulary(), load_nikud())
    except PlanError as error:
        print(f"make_starter_boards: {error}", file=sys.stderr)
        return 1
    write(files, args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
