// The editor model's dynamic row: generating it through a scripted generator, and its switch,
// colour and clearing. No widget.
#include "presentation/board_edit/board_edit_screen_model.h"

#include "core/uuid.h"
#include "data/providers/catalog_providers.h"
#include "data/providers/service_providers.h"
#include "data/providers/settings_providers.h"
#include "data/providers/vocabulary_providers.h"
#include "data/services/analytics_service.h"
#include "domain/services/board_generator_service.h"
#include "platform/completion.h"
#include "presentation/board/board_providers.h"
#include "presentation/board/dynamic_row_notifier.h"
#include "presentation/board_edit/scripted_history.h"
#include "support/boards.h"
#include "support/event_loop.h"
#include "support/fake_analytics_client.h"
#include "support/fake_user_settings_repository.h"
#include "support/in_memory_asset_bundle.h"
#include "support/in_memory_preferences.h"
#include "support/scoped_data_directory.h"
#include "support/stream_feed.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

namespace kivoru {
namespace {

using namespace std::chrono_literals;
using test::processPendingEvents;

// A generator that answers what the test scripts: words, or an exception. It may be held open
// until the test lets it go; the test reports words through the callback it was given.
class ScriptedRowGenerator : public BoardGeneratorService {
public:
    // The field order has to match the braced list in generateDynamicRow, which fills a Call by
    // position. Several neighbours share the type QString, so a swapped pair would still compile
    // and the tests would compare the wrong arguments.
    struct Call {
        QString boardName;
        QStringList existingWords;
        QString languageCode;
        WordCallback onWord;
        QString prompt;
        std::optional<QString> userDescription;
        std::optional<UserGender> userGender;
        std::optional<QString> userName;
        int wordCount = 0;
    };

    // The answer to the next call. It need not hold as many words as the call's wordCount asks
    // for: several tests answer one word for three columns.
    std::vector<GeneratedWord> words;
    // Thrown instead of answering, when set.
    std::exception_ptr failure;
    // Read when a call arrives. With it set, the call stays open until `released` completes, which
    // lets a test look at the model in the middle of a generation.
    bool hold = false;
    // A test that holds several generations in turn assigns a new Completion before each one,
    // because the one already completed would let the next call straight through.
    Completion released;
    std::vector<Call> calls;

    QCoro::Task<std::vector<GeneratedWord>> generateDynamicRow(QString boardName, QStringList existingWords,
                                                               QString languageCode, WordCallback onWord,
                                                               QString prompt, std::optional<QString> userDescription,
                                                               std::optional<UserGender> userGender,
                                                               std::optional<QString> userName, int wordCount) override
    {
        // The call is recorded before the coroutine can suspend, so a test sees it in `calls`
        // while the generation is still held, and can report words through the stored onWord.
        calls.push_back({boardName, existingWords, languageCode, std::move(onWord), prompt, userDescription, userGender,
                         userName, wordCount});
        // Answer and failure are copied before the wait, so changing the members while a call is
        // held affects later calls and not this one.
        const std::vector<GeneratedWord> answer = words;
        const std::exception_ptr error = failure;
        if (hold) {
            // Waits on a copy that lives in the coroutine's own frame. If a test assigns a new
            // Completion to `released`, this call still waits for the one it started with.
            Completion wait = released;
            co_await wait;
        }
        // The failure comes after the wait, so it reaches the awaiting model as an exception from
        // co_await, also when the generation was held.
        if (error)
            std::rethrow_exception(error);
        co_return answer;
    }
};

// Pictures by word; a word named in `failing` makes the lookup throw. Every request is kept as
// "word category language".
class RowPictures : public AacImageProvider {
public:
    // A word without an entry is answered with an empty path and no exception, which is how a test
    // scripts a word that has no picture.
    std::map<QString, QString> paths;
    QString failing;
    std::vector<QString> requests;

    QCoro::Task<std::vector<ImageSuggestion>> searchImages(QString) override { co_return {}; }
    QCoro::Task<std::vector<ImageSuggestion>> searchImageChoices(QString, std::optional<QSet<int>>, int) override
    {
        co_return {};
    }
    QCoro::Task<QString> getImagePath(QString word, QString category, QString language) override
    {
        // Noted before the failure check, so a lookup that throws still leaves its request behind.
        requests.push_back(word + QLatin1Char(' ') + category + QLatin1Char(' ') + language);
        if (word == failing)
            throw std::runtime_error("picture catalogue unreadable");
        const auto found = paths.find(word);
        co_return found == paths.end() ? QString() : found->second;
    }
    QCoro::Task<std::vector<ImageSuggestion>> wordsForKivoruId(int, QString) override { co_return {}; }
};

// The defaulted comparison covers text, type and duration together, so one EXPECT_EQ on a vector
// of these checks the number, order and content of the toasts.
struct ShownToast {
    QString message;
    ToastType type;
    std::chrono::milliseconds duration;

    friend bool operator==(const ShownToast &, const ShownToast &) = default;
};

// GoogleTest finds this by argument-dependent lookup when a comparison fails. It has to stay in
// the namespace of ShownToast, or the failure message falls back to a dump of bytes.
void PrintTo(const ShownToast &toast, std::ostream *out)
{
    *out << toast.message.toStdString() << " (" << static_cast<int>(toast.type) << ", " << toast.duration.count()
         << " ms)";
}

// Fields not named here keep TileEntity's defaults. The flag decides whether the tile counts as
// one of the board's own words or as part of the band.
TileEntityPtr rowTile(const QString &id, const QString &word, bool dynamicRow = false)
{
    return std::make_shared<const TileEntity>(
        TileEntity{.id = id, .boardId = QStringLiteral("b1"), .wordHebrew = word, .isDynamicRow = dynamicRow});
}

// Keeps the tile order, so comparing the result checks the order of the row as well as its words.
std::vector<QString> wordsOf(const std::vector<TileEntityPtr> &tiles)
{
    std::vector<QString> words;
    for (const TileEntityPtr &tile : tiles)
        words.push_back(tile->wordHebrew);
    return words;
}

// Runs the real editor model against a container whose services are fakes. The dynamic row's own
// provider is not overridden, so tiles go through the real notifier and outlive a single model. A
// test that loops over cases therefore has to reset the row, the toasts and the recorded calls
// itself.
class BoardEditDynamicRowTest : public testing::Test {
protected:
    BoardEditDynamicRowTest()
    {
        // Gives a vowelled form to one word alone. The first test relies on this: its first tile
        // gets a nikud text and its second, which has no entry, gets none.
        bundle->set(QStringLiteral("assets/data/word_overrides.json"),
                    QStringLiteral(R"([{"word_hebrew": "כלב", "word_category": "noun", "nikud": "כֶּלֶב"}])").toUtf8());
    }
    ~BoardEditDynamicRowTest() override
    {
        // The order matters. Completing first lets a generation that is still held run on instead
        // of staying suspended, then the model goes, and the last round of events runs while the
        // container and the fakes still exist. For some tests this is a second completion of the
        // same object.
        generator->released.complete();
        model.reset();
        processPendingEvents();
    }

    // Opens the editor on board "b1" with its tiles.
    BoardEditScreenModel &open(const BoardEntityChanges &board, const BoardTiles &boardTiles)
    {
        // In a looping test this replaces the model of the previous case. The new one is built
        // before the old one is destroyed, so both exist for a moment on the same container.
        model = std::make_unique<BoardEditScreenModel>(container,
                                                       BoardEditScreenArguments{QStringLiteral("b1"), std::nullopt});
        // The connection has no receiver object, so it lasts as long as the model does. A model
        // that is disposed but not destroyed would still be heard here, which the test about
        // leaving the editor depends on.
        QObject::connect(model.get(), &BoardEditScreenModel::toastRequested,
                         [this](const QString &message, ToastType type, std::chrono::milliseconds duration) {
                             toasts.push_back({message, type, duration});
                         });
        QObject::connect(model.get(), &BoardEditScreenModel::dynamicRowGenerationChanged,
                         [this] { ++generationChanges; });
        // The model exists before the values are pushed, so it goes through loading as the editor
        // does. The round of events below delivers board and tiles, and callers can start a
        // generation at once.
        boards[QStringLiteral("b1")].push(test::sharedBoard(QStringLiteral("b1"), board));
        tiles.push(boardTiles);
        processPendingEvents();
        return *model;
    }

    // Generates and waits until the generation has ended.
    void generate(const QString &prompt)
    {
        // Not usable while the generator is held, since nothing would release it during the wait.
        // On a timeout the assertion leaves this helper alone, and the calling test goes on to its
        // own checks.
        model->generateDynamicRow(prompt);
        ASSERT_TRUE(test::waitUntil([this] { return !model->generatingDynamicRow(); }));
        // The flag may fall before everything queued has been delivered, so one more round of
        // events runs before the caller looks at toasts and analytics.
        processPendingEvents();
    }

    // Reads from the container and not from the model, so it also works after the model has been
    // destroyed.
    DynamicRowState row() { return container.read(dynamicRowProvider); }
    std::shared_ptr<DynamicRowNotifier> rowHolder() { return container.read(dynamicRowProvider.notifier()); }

    std::vector<test::FakeAnalyticsClient::Call> events(const QString &name) const
    {
        // Calls of other kinds are skipped, so a test can count one event by name without regard
        // to what else the analytics client was asked to do.
        std::vector<test::FakeAnalyticsClient::Call> found;
        for (const auto &call : analytics->calls)
            if (call.kind == test::FakeAnalyticsClient::Kind::capture && call.name == name)
                found.push_back(call);
        return found;
    }

    // The members below are declared in the order they depend on each other: the fakes and feeds
    // come before the container, whose overrides use them, and the container comes before the
    // model. Destruction runs in reverse, so the container never outlives what its callbacks read.
    test::ScopedDataDirectory dataDirectory;
    test::ScopedAnalyticsReady ready{true};
    std::shared_ptr<test::FakeAnalyticsClient> analytics = std::make_shared<test::FakeAnalyticsClient>();
    std::shared_ptr<test::FakeUserSettingsRepository> settings = std::make_shared<test::FakeUserSettingsRepository>();
    std::shared_ptr<test::InMemoryAssetBundle> bundle = std::make_shared<test::InMemoryAssetBundle>();
    std::shared_ptr<test::InMemoryPreferences> preferences = std::make_shared<test::InMemoryPreferences>();
    std::shared_ptr<ScriptedRowGenerator> generator = std::make_shared<ScriptedRowGenerator>();
    std::shared_ptr<RowPictures> pictures = std::make_shared<RowPictures>();
    std::shared_ptr<test::ScriptedHistory> history = std::make_shared<test::ScriptedHistory>();
    // Read when the provider is built. Changing it in the middle of a test takes effect after
    // boardGeneratorServiceProvider has been invalidated; `language` works the same way with
    // appLanguageProvider.
    bool withGenerator = true;
    AppLanguage language = AppLanguage::en;
    // One feed per board id, created on first access. A board whose feed never gets a value stays
    // unloaded, which the last test uses with "b2".
    std::map<QString, test::StreamFeed<BoardEntityPtr>> boards;
    // A single feed serves whichever board id is asked for.
    test::StreamFeed<BoardTiles> tiles;
    // Two kinds of override are mixed. overrideWithValue takes its object now, so settings and
    // analytics must already be initialised; the callbacks read the fixture's members later, when
    // a provider is built.
    ProviderContainer container{{
        userSettingsRepositoryProvider.overrideWithValue(settings),
        analyticsServiceProvider.overrideWithValue(std::make_shared<AnalyticsService>(analytics)),
        boardGeneratorServiceProvider.overrideWith(
            [this](Ref &) -> std::shared_ptr<BoardGeneratorService> { return withGenerator ? generator : nullptr; }),
        aacImageProvider.overrideWith([this](Ref &) -> std::shared_ptr<AacImageProvider> { return pictures; }),
        wordOverridesProvider.overrideWith(
            [this](Ref &) { return std::make_shared<WordOverrides>(preferences, bundle); }),
        undoRedoServiceProvider.overrideWith([this](Ref &) -> std::shared_ptr<UndoRedoService> { return history; }),
        appLanguageProvider.overrideWith([this](Ref &) { return language; }),
        boardProvider.overrideWith([this](Ref &, const QString &id) { return boards[id].stream(); }),
        boardTilesProvider.overrideWith([this](Ref &, const QString &) { return tiles.stream(); }),
    }};
    // The toasts and the counter below are declared later and so destroyed earlier. The fixture's
    // destructor resets the model explicitly, which keeps its signals from reaching members that
    // are already gone.
    std::unique_ptr<BoardEditScreenModel> model;
    std::vector<ShownToast> toasts;
    int generationChanges = 0;
};

TEST_F(BoardEditDynamicRowTest, TheRowAsksForOneWordPerColumnAndFillsTheBandInOrder)
{
    // Six words for six columns, each of a different category. The last one has no picture below,
    // so one row covers both outcomes of the lookup.
    generator->words = {
        {QStringLiteral("כלב"), WordCategory::noun},    {QStringLiteral("לרוץ"), WordCategory::verb},
        {QStringLiteral("שמח"), WordCategory::emotion}, {QStringLiteral("גדול"), WordCategory::adjective},
        {QStringLiteral("אמא"), WordCategory::person},  {QStringLiteral("עוד"), WordCategory::functionWord}};
    pictures->paths = {{QStringLiteral("כלב"), QStringLiteral("assets/images/arasaac/1.png")},
                       {QStringLiteral("לרוץ"), QStringLiteral("assets/images/arasaac/2.png")},
                       {QStringLiteral("שמח"), QStringLiteral("assets/images/arasaac/3.png")},
                       {QStringLiteral("גדול"), QStringLiteral("assets/images/arasaac/4.png")},
                       {QStringLiteral("אמא"), QStringLiteral("assets/images/arasaac/5.png")}};
    // The tiles mix a blank word and a band tile in between the board's own words, to show that
    // the blank is passed on to the generator and the band tile is not.
    open({.name = QStringLiteral("Park"), .gridColumns = 6, .gridRows = 4},
         {rowTile("t1", QStringLiteral("ילד")), rowTile("t2", QStringLiteral("")),
          rowTile("d1", QStringLiteral("band word"), true), rowTile("t3", QStringLiteral("ים"))});
    // Name and gender are set and the description is left out, so the call must carry an absent
    // value through as nullopt and not as an empty text.
    UserSettings profile;
    profile.userName = QStringLiteral("Noa");
    profile.userGender = UserGender::female;
    profile.userDescription = std::nullopt;
    settings->deliver(profile);
    processPendingEvents();

    generate(QStringLiteral("a day in the park"));

    ASSERT_EQ(generator->calls.size(), 1u);
    const ScriptedRowGenerator::Call &call = generator->calls.front();
    EXPECT_EQ(call.wordCount, 6) << "all the board's columns";
    EXPECT_EQ(call.boardName, QStringLiteral("Park"));
    EXPECT_EQ(call.existingWords, (QStringList{QStringLiteral("ילד"), QStringLiteral(""), QStringLiteral("ים")}))
        << "the board's own words in tile order, blanks included, band tiles left out";
    // The fixture's application language is English, so "he" can only have come from the words on
    // the board.
    EXPECT_EQ(call.languageCode, QStringLiteral("he"));
    EXPECT_EQ(call.prompt, QStringLiteral("a day in the park"));
    EXPECT_EQ(call.userName, QStringLiteral("Noa"));
    EXPECT_EQ(call.userGender, UserGender::female);
    EXPECT_EQ(call.userDescription, std::nullopt);

    EXPECT_EQ(pictures->requests.front(), QStringLiteral("כלב noun he"));
    EXPECT_EQ(pictures->requests.back(), QStringLiteral("עוד functionWord he"));
    const DynamicRowState band = row();
    // Stops the test on a wrong size, because the loop and the checks after it index the tiles
    // directly.
    ASSERT_EQ(band.tiles.size(), 6u);
    // The row remembers the height of the board it was made for, here the 4 rows given to open().
    EXPECT_EQ(band.hostGridRows, 4);
    std::set<QString> ids;
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const TileEntity &tile = *band.tiles[static_cast<std::size_t>(i)];
        EXPECT_EQ(tile.wordHebrew, generator->words[static_cast<std::size_t>(i)].wordHebrew);
        EXPECT_EQ(tile.wordCategory, generator->words[static_cast<std::size_t>(i)].category);
        EXPECT_EQ(tile.gridColumn, i);
        EXPECT_EQ(tile.sortOrder, i);
        EXPECT_EQ(tile.gridRow, 0);
        EXPECT_EQ(tile.boardId, QStringLiteral("b1"));
        EXPECT_TRUE(tile.isDynamicRow);
        EXPECT_EQ(tile.source, QStringLiteral("ai"));
        EXPECT_EQ(tile.tileAction, TileAction::addWord);
        EXPECT_TRUE(isUuidV4(tile.id));
        EXPECT_EQ(tile.createdAt, band.tiles.front()->createdAt) << "one stamp for the whole row";
        EXPECT_EQ(tile.updatedAt, tile.createdAt);
        ids.insert(tile.id);
    }
    // A set drops duplicates, so six entries after six inserts mean six different ids.
    EXPECT_EQ(ids.size(), 6u);
    EXPECT_EQ(band.tiles[0]->nikudText, QStringLiteral("כֶּלֶב"));
    EXPECT_EQ(band.tiles[1]->nikudText, std::nullopt);
    EXPECT_EQ(band.tiles[0]->imageSource, ImageSource::arasaac);
    EXPECT_EQ(band.tiles[0]->imagePath, QStringLiteral("assets/images/arasaac/1.png"));
    // No path was scripted for the sixth word. The empty answer becomes a custom image with an
    // empty path, and the tile is still part of the row.
    EXPECT_EQ(band.tiles[5]->imageSource, ImageSource::custom) << "a word without a picture";
    EXPECT_EQ(band.tiles[5]->imagePath, QString());

    const auto generated = events(QStringLiteral("dynamic_row_generated"));
    ASSERT_EQ(generated.size(), 1u);
    // The properties are compared by position, so their order is part of the expectation. The
    // count must be held as a 64-bit integer: a variant holding 6 in another alternative would not
    // compare equal.
    const AnalyticsProperties &properties = generated.front().properties;
    ASSERT_EQ(properties.size(), 4u);
    EXPECT_EQ(properties[0], (std::pair<QString, AnalyticsValue>{"boardId", QStringLiteral("b1")}));
    EXPECT_EQ(properties[1], (std::pair<QString, AnalyticsValue>{"wordCount", std::int64_t{6}}));
    EXPECT_EQ(properties[3], (std::pair<QString, AnalyticsValue>{"prompt", QStringLiteral("a day in the park")}));
    EXPECT_EQ(toasts, (std::vector<ShownToast>{{"Dynamic row created", ToastType::success, 4000ms}}));
    EXPECT_FALSE(model->generatingDynamicRow());
    EXPECT_EQ(model->dynamicRowProgress(), std::nullopt);
}

TEST_F(BoardEditDynamicRowTest, TheRequestsLanguageFollowsTheBoardsWordsElseTheApplications)
{
    struct Case {
        const char *name;
        BoardTiles tiles;
        AppLanguage appLanguage;
        QString expected;
    };
    // Where words decide, the application language is deliberately another one: Hebrew words under
    // English must give "he", so the fallback cannot produce the expected code by chance. Words of
    // spaces count as blank, and a Hebrew band tile under English still gives "en", since band
    // tiles have no say.
    const Case cases[] = {
        {"Hebrew words", {rowTile("t1", "שלום"), rowTile("t2", "בית")}, AppLanguage::en, "he"},
        {"Arabic words", {rowTile("t1", "بيت"), rowTile("t2", "مدرسة")}, AppLanguage::he, "ar"},
        {"English words", {rowTile("t1", "home"), rowTile("t2", "school")}, AppLanguage::he, "en"},
        {"blank words only", {rowTile("t1", ""), rowTile("t2", "  ")}, AppLanguage::ar, "ar"},
        {"band tiles only", {rowTile("d1", "שלום", true)}, AppLanguage::en, "en"},
        {"no tiles", {}, AppLanguage::he, "he"},
    };
    generator->words = {{QStringLiteral("x"), WordCategory::noun}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Calls pile up in the shared generator. Without this the size check would fail from the
        // second case on, and front() would show the first case's call.
        generator->calls.clear();
        language = c.appLanguage;
        // The provider keeps its value until invalidated. This has to come after the assignment,
        // so that rebuilding it reads the new language.
        container.invalidate(appLanguageProvider);
        open({.gridColumns = 3}, c.tiles);
        generate(QStringLiteral("topic"));
        ASSERT_EQ(generator->calls.size(), 1u);
        EXPECT_EQ(generator->calls.front().languageCode, c.expected);
    }
}

TEST_F(BoardEditDynamicRowTest, AFailureKeepsThePreviousTilesAndSaysWhyInItsToast)
{
    // Day and month differ, so the expected text 01/03/2031 proves that the day is written first.
    const DateTime resetsAt = DateTime::fromFields({.year = 2031, .month = 3, .day = 1, .hour = 0});
    struct Case {
        const char *name;
        std::exception_ptr failure;
        QString failingPicture;
        ShownToast toast;
    };
    // The quota cases last 6000 ms and the others 4000 ms. In the last case the generator succeeds
    // and the picture of the second word throws, so a row that is half complete must be dropped as
    // a whole.
    const Case cases[] = {
        {"quota with its renewal",
         std::make_exception_ptr(BoardGenerationException("quota", false, true, resetsAt)),
         {},
         {"You've reached this month's smart-creation allowance. It will renew on 01/03/2031.", ToastType::error,
          6000ms}},
        {"quota without a renewal",
         std::make_exception_ptr(BoardGenerationException("quota", false, true)),
         {},
         {"You've reached this month's smart-creation allowance. It will renew next month.", ToastType::error, 6000ms}},
        {"offline",
         std::make_exception_ptr(BoardGenerationException("offline", true)),
         {},
         {"Error generating the row. Please try again.", ToastType::error, 4000ms}},
        {"an error event in the answer",
         std::make_exception_ptr(BoardGenerationException("AI error")),
         {},
         {"Error generating the row. Please try again.", ToastType::error, 4000ms}},
        {"a failing picture lookup",
         nullptr,
         QStringLiteral("לרוץ"),
         {"Error generating the row. Please try again.", ToastType::error, 4000ms}},
    };
    generator->words = {{QStringLiteral("כלב"), WordCategory::noun}, {QStringLiteral("לרוץ"), WordCategory::verb}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        toasts.clear();
        analytics->calls.clear();
        // Put back for each case, as the container is shared. The host height is set along with
        // the tiles, so the checks notice a failure that changed one of the two.
        rowHolder()->setTiles({rowTile("old", QStringLiteral("before"), true)}, 2);
        // Both sources of failure are assigned in each case, which also clears what the previous
        // case left: the picture case needs a null failure to get past the generator.
        generator->failure = c.failure;
        pictures->failing = c.failingPicture;
        open({.gridColumns = 4}, {});

        generate(QStringLiteral("topic"));

        EXPECT_EQ(wordsOf(row().tiles), std::vector<QString>{"before"});
        EXPECT_EQ(row().hostGridRows, 2);
        EXPECT_EQ(toasts, std::vector<ShownToast>{c.toast});
        EXPECT_TRUE(events(QStringLiteral("dynamic_row_generated")).empty());
        EXPECT_EQ(model->dynamicRowProgress(), std::nullopt);
    }
}

TEST_F(BoardEditDynamicRowTest, WhileARowIsGeneratedItsProgressShowsAndGenerateClearAndSwitchAreRefused)
{
    generator->hold = true;
    generator->words = {{QStringLiteral("כלב"), WordCategory::noun}};
    rowHolder()->setTiles({rowTile("old", QStringLiteral("before"), true)}, 2);
    open({.gridColumns = 3}, {});

    // Called directly and not through generate(), which would wait for an end that cannot come
    // while the generator is held.
    model->generateDynamicRow(QStringLiteral("topic"));
    processPendingEvents();
    ASSERT_EQ(generator->calls.size(), 1u);
    EXPECT_TRUE(model->generatingDynamicRow());
    EXPECT_EQ(model->dynamicRowProgress(), std::nullopt) << "before the first word";
    // The counter follows the whole generation: 1 for the start, one for each of the two reported
    // words, which makes 3, and one for the end, which makes 4.
    EXPECT_EQ(generationChanges, 1);

    // Stands in for a word arriving from the generator. The progress is checked straight away,
    // without a round of events, so the callback has to update it synchronously.
    generator->calls.front().onWord(QStringLiteral("כלב"));
    EXPECT_EQ(model->dynamicRowProgress(), QStringLiteral("Creating: כלב"));
    // The language changes in the middle of the generation. The next word must show the new one,
    // so the text has to be built for each word and not once at the start.
    language = AppLanguage::he;
    container.invalidate(appLanguageProvider);
    generator->calls.front().onWord(QStringLiteral("חתול"));
    EXPECT_EQ(model->dynamicRowProgress(), QStringLiteral("יצירת: חתול")) << "in the interface language";
    EXPECT_EQ(generationChanges, 3);

    // All three are tried while the first generation is held. The round of events afterwards gives
    // a wrongly accepted request the chance to show itself before the checks. The refusals are
    // silent: no toast is expected either.
    model->generateDynamicRow(QStringLiteral("another topic"));
    model->clearDynamicRow();
    model->toggleDynamicRow();
    processPendingEvents();
    EXPECT_EQ(generator->calls.size(), 1u) << "a second generation is refused";
    EXPECT_EQ(wordsOf(row().tiles), std::vector<QString>{"before"}) << "clearing is refused";
    EXPECT_TRUE(history->boardUpdates.empty()) << "switching is refused";
    EXPECT_TRUE(toasts.empty());

    generator->released.complete();
    ASSERT_TRUE(test::waitUntil([this] { return !model->generatingDynamicRow(); }));
    EXPECT_EQ(model->dynamicRowProgress(), std::nullopt);
    EXPECT_EQ(generationChanges, 4);
    // The second reported word is missing here on purpose. Words sent through the callback feed
    // the progress text, and the row is built from the returned answer.
    EXPECT_EQ(wordsOf(row().tiles), std::vector<QString>{"כלב"});

    // The same call that was refused above now takes effect at once, so the refusal ends together
    // with the generation.
    model->clearDynamicRow();
    EXPECT_TRUE(row().tiles.empty()) << "cleared once the generation ended";
}

TEST_F(BoardEditDynamicRowTest, AfterTheEditorIsLeftTheRowIsStillFilledButNoToastShows)
{
    struct Case {
        const char *name;
        bool destroyed;
    };
    // Disposing leaves the object alive and destroying does not. The generation must not depend on
    // the model in either case, because the row belongs to the container.
    const Case cases[] = {{"disposed", false}, {"destroyed", true}};
    generator->words = {{QStringLiteral("כלב"), WordCategory::noun}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        toasts.clear();
        generationChanges = 0;
        // The wait below ends as soon as the row has tiles. Tiles left from the previous case
        // would end it before this generation had delivered anything.
        rowHolder()->clearTiles();
        generator->hold = true;
        // Has to be replaced before the generation starts, since the generator copies it when it
        // is called and the previous case has completed the old one.
        generator->released = Completion();
        open({.gridColumns = 3}, {});
        model->generateDynamicRow(QStringLiteral("topic"));
        processPendingEvents();
        ASSERT_TRUE(model->generatingDynamicRow());

        if (c.destroyed)
            model.reset();
        else
            model->dispose();
        generator->released.complete();
        // Waits on the row, as the model may no longer exist to be asked.
        ASSERT_TRUE(test::waitUntil([this] { return !row().tiles.empty(); }));
        // Gives a late toast the chance to arrive before its absence is checked.
        processPendingEvents();

        EXPECT_EQ(wordsOf(row().tiles), std::vector<QString>{"כלב"});
        EXPECT_TRUE(toasts.empty());
        EXPECT_EQ(generationChanges, 1) << "only the start was announced";
        // In the destroyed case the pointer is null, so the model can be asked only after a
        // dispose.
        if (!c.destroyed) {
            EXPECT_FALSE(model->generatingDynamicRow());
        }
    }
}

TEST_F(BoardEditDynamicRowTest, NothingStartsWithoutAGeneratorOrABoard)
{
    struct Case {
        const char *name;
        bool generatorPresent;
        bool boardLoaded;
        std::vector<ShownToast> toasts;
    };
    // A missing generator is told to the user, while a board that has not loaded is passed over in
    // silence.
    const Case cases[] = {
        {"no generator", false, true, {{"The service is unavailable right now", ToastType::error, 4000ms}}},
        {"board not loaded", true, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        toasts.clear();
        generationChanges = 0;
        generator->calls.clear();
        withGenerator = c.generatorPresent;
        // Makes the next read build the provider again with the new withGenerator; until then the
        // earlier service would stay in use.
        container.invalidate(boardGeneratorServiceProvider);
        rowHolder()->setTiles({rowTile("old", QStringLiteral("before"), true)}, 2);
        if (c.boardLoaded) {
            open({.gridColumns = 3}, {});
        } else {
            // Built by hand because open() would push a board. Nothing is pushed for "b2", so this
            // model never gets one.
            model = std::make_unique<BoardEditScreenModel>(
                container, BoardEditScreenArguments{QStringLiteral("b2"), std::nullopt});
            QObject::connect(model.get(), &BoardEditScreenModel::toastRequested,
                             [this](const QString &message, ToastType type, std::chrono::milliseconds duration) {
                                 toasts.push_back({message, type, duration});
                             });
            processPendingEvents();
        }

        model->generateDynamicRow(QStringLiteral("topic"));
        processPendingEvents();

        EXPECT_EQ(toasts, c.toasts);
        EXPECT_TRUE(generator->calls.empty());
        EXPECT_FALSE(model->generatingDynamicRow());
        EXPECT_EQ(generationChanges, 0);
        EXPECT_EQ(wordsOf(row().tiles), std::vector<QString>{"before"});
    }
}

} // namespace
} // namespace kivoru
