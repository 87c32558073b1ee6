/*
 * Checks the line of words a person builds by tapping tiles and typing letters. Steps call the
 * notifier, which changes the entries and a separate set of space marks, and the tests read the
 * entries back from the container and count how often the line was published. The same rules meet
 * in several tests: prefixes join the next word, letters extend the last one, and entries follow
 * later edits of their tiles. Most tests run a table on one notifier, so each case clears the line
 * first and resets the count after that.
 */
#include "presentation/board/reading_line_notifier.h"

#include "board_tiles.h"
#include "core/uuid.h"
#include "domain/tile_speech.h"
#include "presentation/board/board_providers.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace kivoru {
namespace {

using test::changed;
using test::tile;
using test::tileIds;
using test::tileWords;
using Step = std::function<void(ReadingLineNotifier &)>;

// The step keeps its own pointer to the tile, so a table of steps can be built now and run later.
Step word(const TileEntityPtr &t)
{
    return [t](ReadingLineNotifier &line) { line.addWord(t); };
}
Step letter(const char *text)
{
    // Only the pointer is captured, so the text must outlive the step, as a string literal does.
    return [text](ReadingLineNotifier &line) { line.addLetter(QString::fromUtf8(text)); };
}
const Step space = [](ReadingLineNotifier &line) { line.addSpace(); };
const Step backspace = [](ReadingLineNotifier &line) { line.backspaceLetter(); };
const Step clear = [](ReadingLineNotifier &line) { line.clear(); };

// The application-wide reading line of a container, with the publications it made.
class ReadingLineTest : public testing::Test {
protected:
    void run(const std::vector<Step> &steps)
    {
        for (const Step &step : steps)
            step(*line);
    }
    // Returns the current list as a copy, so a test can keep it and compare it with a later one.
    std::vector<TileEntityPtr> entries() { return container.read(readingLineProvider); }

    ProviderContainer container;
    std::shared_ptr<ReadingLineNotifier> line = container.read(readingLineProvider.notifier());
    // Declared before the subscription, whose callback writes to it, and so destroyed after it.
    int publications = 0;
    ProviderSubscription listening =
        container.listen(readingLineProvider, [this](const auto &, const auto &) { ++publications; });
};

const TileEntityPtr vav = tile(QStringLiteral("vav"), QStringLiteral("ו"));
// The same tile as vav, id included, with a vowel mark of its own.
const TileEntityPtr markedVav = changed(vav, {.nikudText = QStringLiteral("וְ")});
const TileEntityPtr he = tile(QStringLiteral("he"), QStringLiteral("ה"));
const TileEntityPtr kesh = tile(QStringLiteral("kesh"), QStringLiteral("כש"));
const TileEntityPtr im = tile(QStringLiteral("im"), QStringLiteral("אם"));
const TileEntityPtr ani = tile(QStringLiteral("ani"), QStringLiteral("אני"));
const TileEntityPtr dog =
    changed(tile(QStringLiteral("dog"), QStringLiteral("כלב")), {.nikudText = QStringLiteral("כֶּלֶב")});
const TileEntityPtr cat = tile(QStringLiteral("cat"), QStringLiteral("חתול"));
const TileEntityPtr seven = tile(QStringLiteral("seven"), QStringLiteral("7"));
const TileEntityPtr englishDog = tile(QStringLiteral("dog-en"), QStringLiteral("dog"));
// Starts with the vowel mark U+05B0 in front of the first letter, so its first character is not a
// letter.
const TileEntityPtr pointedFirst = tile(QStringLiteral("pointed"), QString::fromUtf8("\u05B0\u05DB\u05DC\u05D1"));
// Here soundPath names a file. In customDog below it holds the text to be spoken.
const TileEntityPtr recordedDog = changed(dog, {.id = QStringLiteral("recorded"),
                                                .soundSource = SoundSource::recorded,
                                                .soundPath = QStringLiteral("media/audio/dog.wav")});
const TileEntityPtr customDog = changed(tile(QStringLiteral("custom"), QStringLiteral("כלב")),
                                        {.soundSource = SoundSource::custom, .soundPath = QStringLiteral("כלב גדול")});

TEST_F(ReadingLineTest, AOneLetterPrefixOrKeshJoinsTheHebrewWordAfterIt)
{
    // Joining leaves one entry. It has the id, picture, category and sound source of the word, not
    // of the prefix, and only its texts change: vav and then dog give a single entry "dog" whose
    // word and marks both start with the vav.
    struct Case {
        const char *what;
        std::vector<Step> steps;
        QStringList words;
        QStringList ids;
        // The last entry, when one was joined, and the tile it was joined with.
        std::optional<QString> nikud = std::nullopt;
        std::optional<QString> soundPath = std::nullopt;
        QString spoken = QString();
        // Left null when nothing was joined; the expectations for marks, sound and speech are then
        // skipped.
        TileEntityPtr source = nullptr;
    };
    // Besides single letters only kesh joins: im has two letters as well and stays apart. When he
    // takes vav, the result is a two-letter entry that no longer joins, so dog after it stands
    // alone. A recording cannot be changed, so the joined form goes to the marks, while a custom
    // text is itself extended and the marks are dropped.
    const std::vector<Case> cases = {
        {"prefix and word",
         {word(vav), word(dog)},
         {"וכלב"},
         {"dog"},
         QStringLiteral("וכֶּלֶב"),
         std::nullopt,
         QStringLiteral("וכֶּלֶב"),
         dog},
        {"kesh and word",
         {word(kesh), word(ani)},
         {"כשאני"},
         {"ani"},
         QStringLiteral("כשאני"),
         std::nullopt,
         QStringLiteral("כשאני"),
         ani},
        {"a prefix with its own marks",
         {word(markedVav), word(dog)},
         {"וכלב"},
         {"dog"},
         QStringLiteral("וְכֶּלֶב"),
         std::nullopt,
         QStringLiteral("וְכֶּלֶב"),
         dog},
        {"a recording stays the word's, the joined form goes to the marks",
         {word(vav), word(recordedDog)},
         {"וכלב"},
         {"recorded"},
         QStringLiteral("וכֶּלֶב"),
         QStringLiteral("media/audio/dog.wav"),
         QStringLiteral("וכֶּלֶב"),
         recordedDog},
        {"a custom text takes the joined spoken text and loses the marks",
         {word(vav), word(customDog)},
         {"וכלב"},
         {"custom"},
         std::nullopt,
         QStringLiteral("וכלב גדול"),
         QStringLiteral("וכלב גדול"),
         customDog},
        {"two prefixes join each other, the word after them stays apart",
         {word(vav), word(he), word(dog)},
         {"וה", "כלב"},
         {"he", "dog"}},
        {"a typed space closes the prefix", {word(vav), space, word(dog)}, {"ו", "כלב"}, {"vav", "dog"}},
        {"a digit does not join", {word(vav), word(seven)}, {"ו", "7"}, {"vav", "seven"}},
        {"a Latin word does not join", {word(vav), word(englishDog)}, {"ו", "dog"}, {"vav", "dog-en"}},
        {"a word that starts with a vowel mark does not join",
         {word(vav), word(pointedFirst)},
         {"ו", QString::fromUtf8("\u05B0\u05DB\u05DC\u05D1")},
         {"vav", "pointed"}},
        {"a two-letter word is no prefix", {word(im), word(dog)}, {"אם", "כלב"}, {"im", "dog"}},
        {"a word before a prefix stays apart", {word(cat), word(vav)}, {"חתול", "ו"}, {"cat", "vav"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The prefix or space a case leaves behind would otherwise act on the first word of the
        // next one.
        line->clear();
        run(c.steps);
        const std::vector<TileEntityPtr> result = entries();
        EXPECT_EQ(tileWords(result), c.words);
        EXPECT_EQ(tileIds(result), c.ids);
        if (!c.source)
            continue;
        // The reference points into an entry that `result` keeps alive.
        const TileEntity &joined = *result.back();
        EXPECT_EQ(joined.nikudText, c.nikud);
        EXPECT_EQ(joined.soundPath, c.soundPath);
        EXPECT_EQ(spokenTextOf(joined), c.spoken);
        EXPECT_EQ(joined.imagePath, c.source->imagePath) << "the picture is the word's";
        EXPECT_EQ(joined.soundSource, c.source->soundSource);
        EXPECT_EQ(joined.wordCategory, c.source->wordCategory);
    }
}

TEST_F(ReadingLineTest, LettersExtendTheLastWordUntilASpaceAndSpacesAreMarksBesideTheList)
{
    struct Case {
        const char *what;
        std::vector<Step> steps;
        QStringList words;
        // A mark is the index of the entry that the space follows: {0} is a space after the first
        // word.
        std::set<int> marks;
        // True when the last entry has a mark. In dog, space, letter the mark stays on 0 while the
        // last entry is 1, so this is false again.
        bool trailingSpace;
        int publications;
    };
    // Publications count calls that took effect, not changes in the list. A second space publishes
    // although the mark was already there, and clear publishes on an empty line, but a space on an
    // empty line does not. In the last case all five steps publish.
    const std::vector<Case> cases = {
        {"letters extend the tapped word", {word(dog), letter("י"), letter("ם")}, {"כלבים"}, {}, false, 3},
        {"after a space a letter starts an entry", {word(dog), space, letter("א")}, {"כלב", "א"}, {0}, false, 3},
        {"letters on an empty line make one entry", {letter("ש"), letter("ל")}, {"של"}, {}, false, 2},
        {"a space on an empty line publishes nothing", {space}, {}, {}, false, 0},
        {"a second space publishes again and keeps one mark", {word(dog), space, space}, {"כלב"}, {0}, true, 3},
        {"a space after the last entry", {word(dog), word(cat), space}, {"כלב", "חתול"}, {1}, true, 3},
        {"clearing an empty line publishes an empty line", {clear}, {}, {}, false, 1},
        {"clearing drops the marks", {word(dog), space, word(cat), space, clear}, {}, {}, false, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        line->clear();
        // Reset after clear, because clear publishes even when there is nothing to remove.
        publications = 0;
        run(c.steps);
        EXPECT_EQ(tileWords(entries()), c.words);
        EXPECT_EQ(line->spaceMarks(), c.marks);
        EXPECT_EQ(line->hasTrailingSpace(), c.trailingSpace);
        EXPECT_EQ(publications, c.publications);
    }
}

TEST_F(ReadingLineTest, ATypedLetterIsAnEntryOfItsOwnKind)
{
    run({word(dog), space, letter("א")});
    // The reference is good only while the line still holds this entry. The next run removes it,
    // so all checks of it come before.
    const TileEntity &typed = *entries().back();
    EXPECT_TRUE(isUuidV4(typed.id));
    EXPECT_EQ(typed.boardId, QString());
    EXPECT_EQ(typed.wordHebrew, QStringLiteral("א"));
    EXPECT_EQ(typed.wordCategory, WordCategory::functionWord);
    EXPECT_EQ(typed.imageSource, ImageSource::arasaac);
    EXPECT_EQ(typed.imagePath, QString());
    EXPECT_EQ(typed.soundSource, SoundSource::tts);
    EXPECT_EQ(typed.tileAction, TileAction::addWord);
    EXPECT_EQ(typed.nikudText, std::nullopt);
    // Both times come from one moment, so a new entry does not look edited.
    EXPECT_EQ(typed.createdAt, typed.updatedAt);

    // Letters typed onto a word keep the rest of the entry, its stale marks included.
    run({backspace, backspace, letter("י")});
    const TileEntity &extended = *entries().back();
    EXPECT_EQ(extended.wordHebrew, QStringLiteral("כלבי"));
    EXPECT_EQ(extended.id, dog->id);
    // The marks still spell the old word. They stay stored, but the speech falls back to the plain
    // word because the two no longer agree.
    EXPECT_EQ(extended.nikudText, dog->nikudText);
    EXPECT_EQ(spokenTextOf(extended), QStringLiteral("כלבי")) << "marks of the old word are not spoken";
}

TEST_F(ReadingLineTest, BackspaceTakesTheSpaceThenOneCharacterThenTheEntry)
{
    run({word(tile(QStringLiteral("ab"), QStringLiteral("אב"))), space});
    publications = 0;
    struct After {
        QStringList words;
        std::set<int> marks;
        // Counted over all the presses so far. The fourth press finds an empty line and publishes
        // nothing, so the count stays at 3.
        int publications;
    };
    // The line starts as a two-letter word and a space. The presses take the space, the second
    // letter, then the first letter together with its entry, and then nothing.
    const std::vector<After> afterEach = {
        {{"אב"}, {}, 1},
        {{"א"}, {}, 2},
        {{}, {}, 3},
        {{}, {}, 3},
    };
    for (std::size_t i = 0; i < afterEach.size(); ++i) {
        SCOPED_TRACE(i + 1);
        line->backspaceLetter();
        EXPECT_EQ(tileWords(entries()), afterEach[i].words);
        EXPECT_EQ(line->spaceMarks(), afterEach[i].marks);
        EXPECT_EQ(publications, afterEach[i].publications);
    }
}

TEST_F(ReadingLineTest, BackspaceTakesAWholeCharacterAndLeavesEarlierMarks)
{
    struct Case {
        const char *what;
        std::vector<Step> steps;
        QStringList words;
        std::set<int> marks;
    };
    // The emoji takes two UTF-16 units in a QString. Removing a single unit would leave half a
    // character, so "a" plus the emoji, three units long, must shrink to one.
    const std::vector<Case> cases = {
        {"the last letter of the last word", {word(dog), space, word(ani), backspace}, {"כלב", "אנ"}, {0}},
        {"an emoji goes whole", {word(tile(QStringLiteral("e"), QStringLiteral("a🙂"))), backspace}, {"a"}, {}},
        {"a word of one emoji goes with its entry",
         {word(cat), word(tile(QStringLiteral("e"), QStringLiteral("🙂"))), backspace},
         {"חתול"},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        line->clear();
        run(c.steps);
        EXPECT_EQ(tileWords(entries()), c.words);
        EXPECT_EQ(line->spaceMarks(), c.marks);
    }
}

TEST_F(ReadingLineTest, RemovingAnEntryMovesTheLaterMarksWithTheirEntries)
{
    struct Case {
        const char *what;
        std::function<void(ReadingLineNotifier &)> remove;
        QStringList words;
        std::set<int> marks;
        bool publishes;
    };
    // All three entries have a mark, {0, 1, 2}. Removing entry 1 drops its own mark and moves the
    // 2 down to 1, which gives {0, 1}; removing the first moves both later marks down. The valid
    // indexes are 0 to 2, and anything else leaves the line as it was and publishes nothing.
    const std::vector<Case> cases = {
        {"the middle one", [](ReadingLineNotifier &l) { l.removeAt(1); }, {"כלב", "אני"}, {0, 1}, true},
        {"the first one", [](ReadingLineNotifier &l) { l.removeAt(0); }, {"חתול", "אני"}, {0, 1}, true},
        {"the last one by index", [](ReadingLineNotifier &l) { l.removeAt(2); }, {"כלב", "חתול"}, {0, 1}, true},
        {"the last one", [](ReadingLineNotifier &l) { l.removeLast(); }, {"כלב", "חתול"}, {0, 1}, true},
        {"an index past the end",
         [](ReadingLineNotifier &l) { l.removeAt(3); },
         {"כלב", "חתול", "אני"},
         {0, 1, 2},
         false},
        {"a negative index", [](ReadingLineNotifier &l) { l.removeAt(-1); }, {"כלב", "חתול", "אני"}, {0, 1, 2}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        line->clear();
        run({word(dog), space, word(cat), space, word(ani), space});
        // Building the line published six times, so the count restarts here to see the removal
        // alone.
        publications = 0;
        c.remove(*line);
        EXPECT_EQ(tileWords(entries()), c.words);
        EXPECT_EQ(line->spaceMarks(), c.marks);
        EXPECT_EQ(publications, c.publishes ? 1 : 0);
    }
    line->clear();
    publications = 0;
    // The line is empty here, so there is no last entry and nothing is published.
    line->removeLast();
    EXPECT_EQ(publications, 0) << "nothing to remove";
}

TEST_F(ReadingLineTest, EntriesFollowEditsOfTheirTilesThatShowOrSound)
{
    struct Case {
        const char *what;
        // The board's tiles as they are after the edit, built anew for each case.
        std::function<std::vector<TileEntityPtr>()> boardTiles;
        bool refreshed;
    };
    // Gives the board a changed copy of dog next to the untouched cat. dog itself stays as it was,
    // so every case starts from the same tile.
    const auto edited = [](const TileEntityChanges &changes) {
        return [changes] { return std::vector<TileEntityPtr>{changed(dog, changes), cat}; };
    };
    // An entry is replaced when something the line shows or speaks has changed. Two things prevent
    // it: a different word, even if the picture changed with it, and changes only to scale, shape,
    // action or place. A deleted tile leaves its entries in the line.
    const std::vector<Case> cases = {
        {"the picture", edited({.imagePath = QStringLiteral("media/images/new.png")}), true},
        {"the picture source", edited({.imageSource = ImageSource::pixabay}), true},
        {"the vowel marks", edited({.nikudText = QStringLiteral("כְּלַב")}), true},
        {"the category", edited({.wordCategory = WordCategory::verb}), true},
        {"the sound source", edited({.soundSource = SoundSource::recorded}), true},
        {"the sound", edited({.soundPath = QStringLiteral("media/audio/new.wav")}), true},
        {"the background", edited({.backgroundColor = QStringLiteral("#FFEEAA")}), true},
        {"the text colour", edited({.textColor = QStringLiteral("#112233")}), true},
        {"the word, with the picture",
         edited({.wordHebrew = QStringLiteral("כלבלב"), .imagePath = QStringLiteral("x.png")}), false},
        {"only scales, shape, action and place",
         edited({.tileShape = TileShape::circle,
                 .tileAction = TileAction::navigate,
                 .textScale = 1.5,
                 .gridColumn = 4,
                 .gridRow = 2}),
         false},
        {"nothing",
         [] {
             return std::vector<TileEntityPtr>{dog, cat};
         },
         false},
        {"the tile was deleted", [] { return std::vector<TileEntityPtr>{cat}; }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        line->clear();
        // dog stands at 0 and 2, so one edited tile has to replace two entries, and still with a
        // single publication.
        run({word(dog), space, word(cat), word(dog)});
        publications = 0;
        const std::vector<TileEntityPtr> fresh = c.boardTiles();
        line->refreshFromTiles(fresh);
        const std::vector<TileEntityPtr> after = entries();
        EXPECT_EQ(tileWords(after), (QStringList{"כלב", "חתול", "כלב"}));
        EXPECT_EQ(publications, c.refreshed ? 1 : 0);
        EXPECT_EQ(line->spaceMarks(), std::set<int>{0});
        // These compare pointers: a refreshed entry is the board's own new tile, and any other is
        // still the very tile that was tapped.
        const TileEntityPtr expectedDog = c.refreshed ? fresh.front() : dog;
        EXPECT_EQ(after[0], expectedDog);
        EXPECT_EQ(after[2], expectedDog);
        EXPECT_EQ(after[1], cat);
    }
}

TEST_F(ReadingLineTest, JoinedAndTypedEntriesAreNeverRefreshed)
{
    // Makes two entries: vav joined to dog, and cat with a typed letter at its end. They keep the
    // ids dog and cat, but their words differ from those of the tiles, so the new pictures must
    // not reach them.
    run({word(vav), word(dog), word(cat), letter("ה")});
    const std::vector<TileEntityPtr> before = entries();
    publications = 0;
    line->refreshFromTiles(
        {changed(dog, {.imagePath = QStringLiteral("x.png")}), changed(cat, {.imagePath = QStringLiteral("y.png")})});
    // Pointer by pointer the same list, so no entry was even replaced by an equal copy.
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(publications, 0);

    line->clear();
    publications = 0;
    line->refreshFromTiles({dog});
    EXPECT_EQ(publications, 0) << "an empty line";
}

} // namespace
} // namespace kivoru
