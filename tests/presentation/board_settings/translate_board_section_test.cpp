/*
 * Runs the translation section of a board's settings form against a stub service and checks what
 * reaches the store, the undo history and the screen. openSection() seeds a board with three tiles
 * and opens the form around it; run() taps the button and waits for the run to end; the helpers
 * then read back tiles, name, history entries and toasts. The stub is shared between test and
 * section, so a test steers a run through its word list and flags and afterwards reads the calls
 * it recorded. Whatever service a test wants has to be in `translation` before openSection() is
 * called.
 */
#include "presentation/board_settings/translate_board_section.h"

#include "board_settings_fixture.h"
#include "data/providers/service_providers.h"
#include "domain/services/api_exceptions.h"
#include "domain/services/board_translation_service.h"
#include "domain/services/undo_redo_service.h"
#include "platform/completion.h"
#include "presentation/widgets/app_toast.h"
#include "presentation/widgets/settings_heading.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <map>

namespace kivoru {
namespace {

using test::runWithin;
using test::valueWithin;
using test::waitUntil;

// Translates from a word list, as the service would: blank words and words it does not know
// are left out, the unknown ones counted; Hebrew words get the listed vowel marks. May fail as
// offline and may be held until the test lets it go.
class WordListTranslation : public BoardTranslationService {
public:
    struct Call {
        QString boardName;
        QString targetCode;
        std::vector<TileTranslationInput> tiles;
    };

    // Looked up by exact text, for the board name as well as for the tiles' words.
    std::map<QString, QString> words;
    // Keyed by the translated word, not the source word: for כלב translated as כלבלב the entry has
    // to stand under כלבלב.
    std::map<QString, QString> marks;
    bool offline = false;
    bool hold = false;
    Completion released;
    std::vector<Call> calls;

    QCoro::Task<BoardTranslationResult> translateBoard(QString boardName, QString targetCode,
                                                       std::vector<TileTranslationInput> tiles) override
    {
        // Recorded before the hold and before the offline failure, so a test can see that a run
        // has reached the service while it is still held, and a failed run leaves its call behind
        // too.
        calls.push_back({boardName, targetCode, tiles});
        if (hold) {
            // The test completes the member `released` while this coroutine waits on a copy, so
            // the hold depends on copies of a Completion sharing one state.
            Completion wait = released;
            co_await wait;
        }
        if (offline)
            throw OfflineException(QStringLiteral("no route to host"));
        BoardTranslationResult result;
        // A name missing from the list leaves translatedBoardName unset and is not added to
        // untranslatedCount, which is about tiles.
        if (const auto name = words.find(boardName); name != words.end())
            result.translatedBoardName = name->second;
        for (const TileTranslationInput &tile : tiles) {
            // A blank tile yields neither an update nor a count. With t1 known, t2 unknown and t3
            // blank, the result has one update and an untranslatedCount of 1, not 2.
            if (tile.word.trimmed().isEmpty())
                continue;
            const auto found = words.find(tile.word);
            if (found == words.end()) {
                ++result.untranslatedCount;
                continue;
            }
            std::optional<QString> marked;
            // For a target other than Hebrew, or a Hebrew word without listed marks, `marked`
            // stays empty. The update is still sent, and the tests expect it to clear the marks
            // the tile had.
            if (const auto mark = marks.find(found->second); targetCode == u"he" && mark != marks.end())
                marked = mark->second;
            result.updates.push_back({tile.tileId, found->second, marked});
        }
        co_return result;
    }
};

// Adds the stub service, the seeded Hebrew board and readable snapshots of the stored tiles to the
// common settings fixture.
class TranslateBoardSectionTest : public test::BoardSettingsFixture {
protected:
    const QString id = QStringLiteral("b1");

    // Member initialisers run before this body, so `words` already holds the stub although it is
    // declared at the end of the class.
    TranslateBoardSectionTest() { translation = words; }

    // A Hebrew board "אוכל": a marked dog, a marked house and a tile without a word.
    TranslateBoardSection *openSection()
    {
        add(test::namedBoard(id, QStringLiteral("אוכל")));
        addTile(QStringLiteral("t1"), QStringLiteral("כלב"), QStringLiteral("כֶּלֶב"), 0);
        addTile(QStringLiteral("t2"), QStringLiteral("בית"), QStringLiteral("בַּיִת"), 1);
        addTile(QStringLiteral("t3"), QString(), std::nullopt, 2);
        // gtest's ASSERT macros need a function returning void, so a form that fails to open is
        // passed on as null and the callers assert on it.
        BoardSettingsForm *form = openForm(id);
        if (!form)
            return nullptr;
        EXPECT_TRUE(form->translationSlot()->isVisible());
        // The provider may still be loading, which valueOr({}) turns into a list of size 0.
        // Waiting for all three tiles keeps a test from starting a run on an incomplete board.
        EXPECT_TRUE(waitUntil([&] { return container.read(boardTilesProvider(id)).valueOr({}).size() == 3; }));
        return form->translationSection();
    }
    // `column` also serves as the sort order, so the tiles are ordered t1, t2, t3, as the checks
    // on call.tiles[0] and call.tiles[2] expect.
    void addTile(const QString &tileId, const QString &word, std::optional<QString> marks, int column)
    {
        runWithin(container.read(tileRepositoryProvider)
                      ->createTile(TileEntity{.id = tileId,
                                              .boardId = id,
                                              .wordHebrew = word,
                                              .wordCategory = WordCategory::noun,
                                              .nikudText = std::move(marks),
                                              .gridColumn = column,
                                              .sortOrder = column,
                                              .createdAt = DateTime::fromSecondsSinceEpoch(1),
                                              .updatedAt = DateTime::fromSecondsSinceEpoch(1)}));
    }
    // Word and vowel marks as stored, "word|marks" ("-" for none).
    QString storedTile(const QString &tileId)
    {
        const TileEntityPtr tile = valueWithin(container.read(tileRepositoryProvider)->getTileById(tileId));
        // A lost tile shows up as a readable mismatch in the comparison instead of a null
        // dereference.
        if (!tile)
            return QStringLiteral("missing");
        return tile->wordHebrew + QLatin1Char('|') + tile->nikudText.value_or(QStringLiteral("-"));
    }
    QStringList storedTiles()
    {
        return {storedTile(QStringLiteral("t1")), storedTile(QStringLiteral("t2")), storedTile(QStringLiteral("t3"))};
    }
    // The snapshot storedTiles() gives for the freshly seeded board; undone and failed runs have
    // to match it exactly.
    QStringList untranslated() { return {QStringLiteral("כלב|כֶּלֶב"), QStringLiteral("בית|בַּיִת"), QStringLiteral("|-")}; }
    // Counts matching toasts that are not on their way out. One from an earlier case may still be
    // showing, so the looped tests compare with a count taken before the run instead of expecting
    // 1.
    static int toasts(const QString &message, ToastType type)
    {
        int count = 0;
        for (AppToastView *toast : AppToast::active())
            count += toast->message() == message && toast->type() == type && !toast->isDismissing() ? 1 : 0;
        return count;
    }
    // Taps the button and waits for the run to end.
    bool run(TranslateBoardSection *section)
    {
        section->translateButton()->click();
        // The wait ends as soon as no run is in progress, so it relies on click() having started
        // one already.
        return waitUntil([&] { return !section->isTranslating(); });
    }
    void pick(TranslateBoardSection *section, int index)
    {
        // Qt emits activated() for a choice made by the user, not for setCurrentIndex(). Emitting
        // it by hand makes this count as a pick and not as a change made by the program.
        section->languageList()->setCurrentIndex(index);
        emit section->languageList()->activated(index);
    }
    bool undo() { return valueWithin(container.read(undoRedoServiceProvider)->undo(id)); }

    std::shared_ptr<WordListTranslation> words = std::make_shared<WordListTranslation>();
};

// The cases share one board and one section, so each has to find the original Hebrew content. The
// undo at the end of the loop restores it and is under test itself.
TEST_F(TranslateBoardSectionTest, EachTargetStoresWordsMarksAndNameAsOneStepThatOneUndoRestores)
{
    const QString translated = QStringLiteral("The board was translated");
    struct Case {
        const char *name;
        int pick; // in the list: Hebrew, Arabic, English
        std::map<QString, QString> words;
        QString code;
        QStringList stored;
        QString boardName;
        QString toast;
        ToastType type;
    };
    // In the Hebrew case בית translates to itself but has no listed marks, so the tile keeps its
    // word and loses its marks: "בית|-". In the first English case בית is unknown, so that tile
    // gets no update and keeps both word and marks.
    const std::vector<Case> cases{
        {"Hebrew takes the marks of the result",
         0,
         {{QStringLiteral("כלב"), QStringLiteral("כלבלב")}, {QStringLiteral("בית"), QStringLiteral("בית")}},
         QStringLiteral("he"),
         {QStringLiteral("כלבלב|כְּלַבְלַב"), QStringLiteral("בית|-"), QStringLiteral("|-")},
         QStringLiteral("אוכל"),
         translated,
         ToastType::success},
        {"Arabic clears the marks",
         1,
         {{QStringLiteral("אוכל"), QStringLiteral("طعام")},
          {QStringLiteral("כלב"), QStringLiteral("كلب")},
          {QStringLiteral("בית"), QStringLiteral("بيت")}},
         QStringLiteral("ar"),
         {QStringLiteral("كلب|-"), QStringLiteral("بيت|-"), QStringLiteral("|-")},
         QStringLiteral("طعام"),
         translated,
         ToastType::success},
        {"English with one unknown word counts it",
         2,
         {{QStringLiteral("אוכל"), QStringLiteral("Food")}, {QStringLiteral("כלב"), QStringLiteral("dog")}},
         QStringLiteral("en"),
         {QStringLiteral("dog|-"), QStringLiteral("בית|בַּיִת"), QStringLiteral("|-")},
         QStringLiteral("Food"),
         QStringLiteral("Translation finished. 1 tiles were left untranslated."),
         ToastType::info},
        {"a blank name is not stored",
         2,
         {{QStringLiteral("אוכל"), QStringLiteral("  ")}, {QStringLiteral("בית"), QStringLiteral("house")}},
         QStringLiteral("en"),
         {QStringLiteral("כלב|כֶּלֶב"), QStringLiteral("house|-"), QStringLiteral("|-")},
         QStringLiteral("אוכל"),
         QStringLiteral("Translation finished. 1 tiles were left untranslated."),
         ToastType::info},
    };
    words->marks = {{QStringLiteral("כלבלב"), QStringLiteral("כְּלַבְלַב")}};
    TranslateBoardSection *section = openSection();
    ASSERT_NE(section, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        words->words = c.words;
        words->calls.clear();
        pick(section, c.pick);
        const int before = toasts(c.toast, c.type);
        ASSERT_TRUE(run(section));

        ASSERT_EQ(words->calls.size(), 1u);
        const WordListTranslation::Call &call = words->calls.front();
        // Also shows that the previous case's translated name is gone before this run reads the
        // board.
        EXPECT_EQ(call.boardName, QStringLiteral("אוכל"));
        EXPECT_EQ(call.targetCode, c.code);
        // The section passes blank tiles on and leaves skipping them to the service.
        ASSERT_EQ(call.tiles.size(), 3u) << "one input per tile, the blank one too";
        EXPECT_EQ(call.tiles[0], (TileTranslationInput{.tileId = QStringLiteral("t1"),
                                                       .word = QStringLiteral("כלב"),
                                                       .categoryName = QStringLiteral("noun")}));
        EXPECT_EQ(call.tiles[2].tileId, QStringLiteral("t3"));

        EXPECT_EQ(storedTiles(), c.stored);
        EXPECT_EQ(stored(id)->name, c.boardName);
        // Several tiles and the name change in a run, yet they make one history entry, so a single
        // undo() takes all of it back.
        EXPECT_EQ(entries(id), 1);
        EXPECT_EQ(toasts(c.toast, c.type), before + 1);
        EXPECT_TRUE(section->translateButton()->isEnabled());
        EXPECT_EQ(openDialog(), nullptr);

        ASSERT_TRUE(undo());
        EXPECT_EQ(storedTiles(), untranslated());
        EXPECT_EQ(stored(id)->name, QStringLiteral("אוכל"));
        // storedTiles() reads the repository, while boardTilesProvider may lag behind it. The wait
        // lets the provider show the restored words before the next case starts.
        ASSERT_TRUE(waitUntil([&] {
            const BoardTiles tiles = container.read(boardTilesProvider(id)).valueOr({});
            return tiles.size() == 3 && tiles.front()->wordHebrew == u"כלב";
        }));
        // The next case's entry replaces the undone one.
    }
}

TEST_F(TranslateBoardSectionTest, AFailureStoresNothingShowsTheFailureToastAndEndsTheRun)
{
    const QString failedText = QStringLiteral("Translation failed. Check your internet connection and try again.");
    struct Case {
        const char *name;
        std::function<void()> arrange;
    };
    // With an empty word list the stub counts t1 and t2 as untranslated and returns no update and
    // no name; a result that changes nothing has to end as a failure, not as the "left
    // untranslated" message. The history failure stands last because nothing in the loop takes it
    // back.
    const std::vector<Case> cases{
        {"the service is offline", [&] { words->offline = true; }},
        {"nothing to change (already in the target language)", [&] { words->words.clear(); }},
        {"the store fails", [&] { failHistoryWrites(); }},
    };
    TranslateBoardSection *section = openSection();
    ASSERT_NE(section, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes what the previous case arranged, so that each failure has one cause.
        words->offline = false;
        words->words = {{QStringLiteral("אוכל"), QStringLiteral("Food")},
                        {QStringLiteral("כלב"), QStringLiteral("dog")}};
        c.arrange();
        const int before = toasts(failedText, ToastType::error);
        ASSERT_TRUE(run(section));
        EXPECT_EQ(toasts(failedText, ToastType::error), before + 1);
        // In the store case the service did return "dog" and "Food", so this also checks that
        // tiles and name are not kept when their history entry cannot be written.
        EXPECT_EQ(storedTiles(), untranslated());
        EXPECT_EQ(stored(id)->name, QStringLiteral("אוכל"));
        EXPECT_EQ(entries(id), 0);
        EXPECT_TRUE(section->translateButton()->isEnabled());
        EXPECT_TRUE(section->languageList()->isEnabled());
        EXPECT_EQ(openDialog(), nullptr);
    }
}

TEST_F(TranslateBoardSectionTest, TheInterimServiceFailsAsOffline)
{
    // Replaces the stub set by the constructor, and has to happen before openSection() builds the
    // form.
    translation = nullptr;
    TranslateBoardSection *section = openSection();
    ASSERT_NE(section, nullptr);
    ASSERT_TRUE(run(section));
    EXPECT_EQ(
        toasts(QStringLiteral("Translation failed. Check your internet connection and try again."), ToastType::error),
        1);
    EXPECT_EQ(entries(id), 0);
}

TEST_F(TranslateBoardSectionTest, TheTargetFollowsTheApplicationLanguageUntilOneIsPicked)
{
    TranslateBoardSection *section = openSection();
    ASSERT_NE(section, nullptr);
    // The word list is empty in this test, so these runs fail and store nothing. The stub records
    // the target code before that, and the code is all that is compared; an empty string means the
    // service was not called.
    const auto targetOfARun = [&] {
        words->calls.clear();
        EXPECT_TRUE(run(section));
        return words->calls.empty() ? QString() : words->calls.front().targetCode;
    };
    EXPECT_EQ(section->languageList()->currentText(), QStringLiteral("English"));
    EXPECT_EQ(targetOfARun(), QStringLiteral("en"));

    language = AppLanguage::ar;
    container.invalidate(appLanguageProvider);
    ASSERT_TRUE(waitUntil([&] { return section->languageList()->currentIndex() == 1; }));
    EXPECT_EQ(section->languageList()->currentText(), QStringLiteral("العربية"));
    EXPECT_EQ(targetOfARun(), QStringLiteral("ar"));

    // From here on the target is a choice of the user, so the switch to Hebrew below must leave it
    // at English.
    pick(section, 2);
    language = AppLanguage::he;
    container.invalidate(appLanguageProvider);
    // The interface turns Hebrew too: the form is made again around the same section.
    BoardSettingsForm *form = qobject_cast<BoardSettingsForm *>(section->parentWidget()->parentWidget());
    // The section sits in the form's translation slot, so the form is two parents up.
    ASSERT_NE(form, nullptr);
    // The provider above supplies the application language, while this scope decides the language
    // of the texts. The new heading text shows that the form has been rebuilt.
    setLocalizationScope(&window, QLocale(QStringLiteral("he")));
    ASSERT_TRUE(waitUntil([&] { return section->heading()->titleLabel()->text() == u"תרגום הלוח"; }));
    EXPECT_EQ(form->translationSection(), section);
    EXPECT_EQ(section->parentWidget(), form->translationSlot());
    EXPECT_EQ(section->languageList()->currentText(), QStringLiteral("English"));
    EXPECT_EQ(targetOfARun(), QStringLiteral("en"));
}

TEST_F(TranslateBoardSectionTest, ASecondTapWhileOneRunsDoesNothing)
{
    words->words = {{QStringLiteral("כלב"), QStringLiteral("dog")}, {QStringLiteral("בית"), QStringLiteral("house")}};
    words->hold = true;
    TranslateBoardSection *section = openSection();
    ASSERT_NE(section, nullptr);
    // run() would wait for an end that cannot come while the stub holds the call, so the button is
    // clicked directly.
    section->translateButton()->click();
    ASSERT_TRUE(waitUntil([&] { return words->calls.size() == 1; }));
    EXPECT_TRUE(section->isTranslating());
    EXPECT_FALSE(section->translateButton()->isEnabled());
    EXPECT_FALSE(section->languageList()->isEnabled());
    DialogBarrier *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(dialog->content()->findChild<QLabel *>(), nullptr);
    EXPECT_EQ(dialog->content()->findChild<QLabel *>()->text(), QStringLiteral("Translating the board..."));
    // Escape does not close it.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent() delivers the key before it returns, so the dialog can be checked at once.
    QCoreApplication::sendEvent(dialog, &escape);
    EXPECT_FALSE(dialog->isFinished());

    // Calling translate() directly gets past the disabled button and tests the section's own
    // guard; click() on a disabled button does nothing in Qt.
    section->translate();
    section->translateButton()->click();
    // Gives a second run, had one been started, the chance to reach the service before the calls
    // are counted.
    test::processPendingEvents();
    EXPECT_EQ(words->calls.size(), 1u);

    words->released.complete();
    ASSERT_TRUE(waitUntil([&] { return !section->isTranslating(); }));
    EXPECT_EQ(words->calls.size(), 1u);
    EXPECT_EQ(storedTiles(), (QStringList{QStringLiteral("dog|-"), QStringLiteral("house|-"), QStringLiteral("|-")}));
    EXPECT_EQ(entries(id), 1);
    EXPECT_EQ(openDialog(), nullptr);
}

} // namespace
} // namespace kivoru
