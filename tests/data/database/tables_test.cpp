/*
 * Checks the typed table layer against a real in-memory SQLite database, from column defaults and
 * validation through updates, upserts and row reading to text, JSON and schema text. Data goes in
 * as a companion, where a column may be absent, null or set; it becomes a command, is executed,
 * and comes back through a SELECT whose rows are mapped to records by column name. Fixture tests
 * each get their own connection, table descriptors and two fixed times, and the tables are created
 * from the SQL of those same descriptors. Many tests read a row first, change that copy by hand
 * and compare it with the next read.
 */
#include "data/database/tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>

namespace kivoru {

// Failures print records in their text form.
template <TableRecordType Record> void PrintTo(const Record &record, std::ostream *os)
{
    *os << record.toString().toStdString();
}

namespace {

// The last field, the fraction of a second, is zero because date columns keep whole seconds; a
// time with a fraction would not equal itself after a round trip.
DateTime localTime(int year, int month, int day, int hour, int minute, int second)
{
    return DateTime::fromFields({year, month, day, hour, minute, second, 0});
}

// Names of the optional fields that hold a value.
template <TableRecordType Row> QStringList presentOptionalFields(const Row &row)
{
    QStringList out;
    forEachField(row, [&](const ColumnSpec &spec, const auto &value) {
        // The value arrives as a const reference, so both are stripped before the type is tested;
        // fields that are not optional add no code. An empty result means that each nullable
        // column was read as null.
        if constexpr (table_record::IsOptional<std::remove_cvref_t<decltype(value)>>::value) {
            if (value)
                out << QLatin1String(spec.field);
        }
    });
    return out;
}

// Keeps the order of the writes, so a test can check both which columns a companion touches and in
// what sequence.
QStringList columnNamesOf(const ColumnValues &values)
{
    QStringList out;
    for (const ColumnWrite &write : values)
        out << write.column;
    return out;
}

class TablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The SQL comes from the descriptor members, which are constructed before SetUp runs. A
        // test that needs another table layout has to drop the table first, since these statements
        // leave an existing table as it is.
        for (const QString &sql : {boards.createTableSql(), tiles.createTableSql(), undoEntries.createTableSql(),
                                   userSettingsTable.createTableSql(), wordEntries.createTableSql()})
            db.executeScript(sql);
    }

    // The condition is pasted into the SQL as it stands, while its values are bound, so each value
    // needs a placeholder in the condition: bindAll throws when the counts differ. An empty
    // condition selects the whole table.
    template <typename Table>
    std::vector<typename Table::Row> selectAll(const Table &table, const QString &where = {},
                                               std::initializer_list<sqlite::Value> arguments = {})
    {
        sqlite::Statement select = db.prepare(QLatin1String("SELECT * FROM ") + table.tableName() +
                                              (where.isEmpty() ? QString() : QLatin1String(" WHERE ") + where));
        select.bindAll(arguments);
        return readAllRows<typename Table::Row>(select);
    }

    // Throws instead of using an ASSERT macro, because those can only return from void functions
    // and this one must return a row. It stops the test for a missing id as well as for a repeated
    // one.
    template <typename Table> typename Table::Row selectById(const Table &table, const QString &id)
    {
        const auto rows = selectAll(table, QStringLiteral("id = ?"), {id});
        if (rows.size() != 1)
            throw std::runtime_error("expected one row with id " + id.toStdString());
        return rows.front();
    }

    std::int64_t countRows(const QString &table)
    {
        sqlite::Statement count = db.prepare(QLatin1String("SELECT COUNT(*) FROM ") + table);
        // The step result is not checked because COUNT(*) gives one row even for an empty table.
        count.step();
        return count.columnInt64(0);
    }

    // The record may be a companion or a plain list of column writes. If it fails validation,
    // InvalidDataException leaves this call and no row is written.
    template <typename Table, typename Record> void insert(const Table &table, const Record &record)
    {
        db.execute(insertCommand(table, record));
    }

    // The companion type is taken from the table instead of being deduced from the argument, which
    // lets callers pass a bare braced list such as {.updatedAt = t1}. The result is the number of
    // rows changed, or 0 without touching the database when the companion has no present member.
    template <typename Table>
    int updateById(const Table &table, const typename Table::Companion &companion, const QString &id)
    {
        const auto command = updateCommand(table, companion, QStringLiteral("\"id\" = ?"), {id});
        return command ? db.execute(*command) : 0;
    }

    sqlite::Connection db = sqlite::Connection::openInMemory();
    const BoardsTable boards;
    const TilesTable tiles;
    const UndoEntriesTable undoEntries;
    const UserSettingsTableTable userSettingsTable;
    const WordEntriesTable wordEntries;
    const DateTime t0 = localTime(2024, 5, 1, 10, 0, 0);
    // Differs from t0 in day, hour, minute and second, so a mix-up of created and updated times
    // shows in a comparison.
    const DateTime t1 = localTime(2024, 5, 2, 11, 30, 15);
};

// ---- Defaults ----

TEST_F(TablesTest, InsertWithOnlyRequiredMembersTakesEveryDefault)
{
    // Only members without a default are given. What is read back must therefore come from the
    // DEFAULT clauses in the schema, and the expected record below spells those values out by
    // hand.
    insert(boards, BoardsCompanion::insert({.id = "b1", .name = "Board", .createdAt = t0, .updatedAt = t0}));
    const Board board = selectById(boards, "b1");
    // The parentheses around the expected record keep the preprocessor from taking the commas
    // inside its braces as separators between macro arguments.
    EXPECT_EQ(board, (Board{.id = "b1",
                            .name = "Board",
                            .gridColumns = 4,
                            .gridRows = 4,
                            .backgroundColor = "#FAF8F5",
                            .keepBackgroundOnNavigation = false,
                            .showReadingLine = true,
                            .readingLinePosition = "top",
                            .defaultTileShape = "rounded",
                            .corePackColumns = 0,
                            .readingLineDisplayMode = "pictureAndWord",
                            .creationMethod = "unknown",
                            .isTemplate = false,
                            .defaultTextScale = 1.0,
                            .defaultImageScale = 1.0,
                            .tileDisplayMode = "pictureAndWord",
                            .visibleColumns = 0,
                            .isLocked = false,
                            .dynamicRowEnabled = false,
                            .sortOrder = 0,
                            .isFolder = false,
                            .createdAt = t0,
                            .updatedAt = t0,
                            .syncMode = "synced"}));
    // The comparison above already covers nullable fields, since the expected record leaves them
    // empty; this check adds their names to the failure output.
    EXPECT_EQ(presentOptionalFields(board), QStringList());

    insert(tiles, TilesCompanion::insert({.id = "t1",
                                          .boardId = "b1",
                                          .wordHebrew = "בית",
                                          .wordCategory = "noun",
                                          .createdAt = t0,
                                          .updatedAt = t1}));
    const Tile tile = selectById(tiles, "t1");
    EXPECT_EQ(tile, (Tile{.id = "t1",
                          .boardId = "b1",
                          .wordHebrew = "בית",
                          .wordCategory = "noun",
                          .imageSource = "arasaac",
                          .imagePath = "",
                          .imagePinned = false,
                          .source = "unknown",
                          .soundSource = "tts",
                          .tileAction = "addWord",
                          .gridColumn = 0,
                          .gridRow = 0,
                          .gridColumnSpan = 1,
                          .gridRowSpan = 1,
                          .speakOnNavigate = false,
                          .isAnchored = false,
                          .isCorePack = false,
                          .isDynamicRow = false,
                          .sortOrder = 0,
                          .createdAt = t0,
                          .updatedAt = t1}));
    // Three states: the nullable boolean is neither true nor false.
    EXPECT_FALSE(tile.animationShowBackground.has_value());
    EXPECT_EQ(presentOptionalFields(tile), QStringList());

    // This companion is filled member by member, not through insert(), so the compiler does not
    // insist on the required columns. One left out would show up only when the write is validated.
    insert(userSettingsTable, UserSettingsTableCompanion{.id = "s1", .createdAt = t0, .updatedAt = t0});
    const UserSettingsTableData settings = selectById(userSettingsTable, "s1");
    EXPECT_EQ(settings, (UserSettingsTableData{.id = "s1",
                                               .defaultTtsSpeed = 0.4,
                                               .defaultGridColumns = 4,
                                               .defaultGridRows = 4,
                                               .userGender = "doNotMention",
                                               .readingLineButtonScale = 1.0,
                                               .preventConsecutiveDuplicates = false,
                                               .highContrastMode = false,
                                               .adultMode = false,
                                               .accessibleImages = false,
                                               .pictogramSet = "arasaac",
                                               .preferredImageStyle = "realistic",
                                               .kivoruFallbackToArasaac = false,
                                               .pictogramScale = 1.0,
                                               .tileSpacingScale = 1.0,
                                               .localOnlyDevice = false,
                                               .tileStyle = "kivoru",
                                               .createdAt = t0,
                                               .updatedAt = t0}));
    EXPECT_EQ(presentOptionalFields(settings), QStringList());

    insert(wordEntries, WordEntriesCompanion{
                            .id = "w1", .wordHebrew = "כלב", .category = "animals", .createdAt = t0, .updatedAt = t0});
    const WordEntry word = selectById(wordEntries, "w1");
    EXPECT_EQ(word, (WordEntry{.id = "w1",
                               .wordHebrew = "כלב",
                               .category = "animals",
                               .imagePath = "",
                               .createdAt = t0,
                               .updatedAt = t0}));
    EXPECT_EQ(presentOptionalFields(word), QStringList());

    const UndoEntriesCompanion::Required undo{.id = "u1",
                                              .boardId = "b1",
                                              .sequenceNumber = 1,
                                              .actionType = "createTile",
                                              .actionLabel = "הוספה",
                                              .beforeSnapshot = "{}",
                                              .afterSnapshot = "{}",
                                              .createdAt = t0};
    insert(undoEntries, UndoEntriesCompanion::insert(undo));
    // A copy with another id lets both rows share the remaining required values, so is_applied is
    // the only other difference between them.
    auto undone = undo;
    undone.id = "u2";
    // The second argument carries members that have a default. Since is_applied defaults to 1,
    // only an explicit false can show that a given value wins over the default.
    insert(undoEntries, UndoEntriesCompanion::insert(undone, {.isApplied = false}));
    EXPECT_TRUE(selectById(undoEntries, "u1").isApplied);
    EXPECT_FALSE(selectById(undoEntries, "u2").isApplied);
}

// ---- Integrity check ----

class IntegrityFailureTest : public TablesTest {
protected:
    // Runs the write and expects InvalidDataException with a message made of fixed text, the
    // record's own text and one line per failing column. Another exception type is not caught here
    // and fails the test. The row count is compared with the one taken before the write, not with
    // zero, because a table may already hold rows.
    void expectRefused(const char *name, const QString &recordText, const std::function<void()> &write,
                       const QString &table, const QString &failureLines)
    {
        SCOPED_TRACE(name);
        const std::int64_t before = countRows(table);
        try {
            write();
            // Unlike FAIL, this does not return, so the row count is still checked after a write
            // that was wrongly accepted.
            ADD_FAILURE() << "the write was accepted";
        } catch (const InvalidDataException &error) {
            EXPECT_EQ(error.message(), QLatin1String("Sorry, ") + recordText +
                                           QLatin1String(" cannot be used for that because: \n") + failureLines);
        }
        EXPECT_EQ(countRows(table), before) << "something was written";
    }
};

TEST_F(IntegrityFailureTest, RefusedWritesListEveryFailingColumnInColumnOrder)
{
    insert(boards, BoardsCompanion::insert({.id = "b0", .name = "Kept", .createdAt = t0, .updatedAt = t0}));
    const QString notNullable = QString::fromLatin1(table_record::notNullableMessage);
    const QString required = QString::fromLatin1(table_record::requiredMessage);
    const QString tooLong = QStringLiteral("Must at most be 200 characters long.");

    // The write is a function so that it runs inside the try block of expectRefused and not while
    // the table of cases is built. The lambdas capture the records below by reference, so a case
    // must not outlive this test body.
    struct Case {
        const char *name;
        std::function<QString()> recordText;
        std::function<void()> write;
        QString table;
        QString lines;
    };

    const auto emptyName = BoardsCompanion::insert({.id = "b1", .name = "", .createdAt = t0, .updatedAt = t0});
    const auto longName =
        BoardsCompanion::insert({.id = "b1", .name = QString(201, u'x'), .createdAt = t0, .updatedAt = t0});
    // 100 characters outside the basic plane count 200, one more letter makes 201.
    QString emoji;
    for (int i = 0; i < 100; ++i)
        emoji += QStringLiteral("\U0001F600");
    const auto longEmojiName =
        BoardsCompanion::insert({.id = "b1", .name = emoji + "a", .createdAt = t0, .updatedAt = t0});
    // Mixes two kinds of failure, a name that is too short and a missing createdAt, to show that
    // they are listed together by column order and not grouped by kind.
    const BoardsCompanion nameAndStamp{.id = "b1", .name = "", .updatedAt = t0};
    // Of the 36 board columns only four are reported for an empty companion; the others are
    // nullable or have a default, so an insert may leave them out.
    const BoardsCompanion nothing{};
    const TilesCompanion noCategory{.id = "t1", .boardId = "b1", .wordHebrew = "x", .createdAt = t0, .updatedAt = t0};
    const auto longWord = TilesCompanion::insert({.id = "t1",
                                                  .boardId = "b1",
                                                  .wordHebrew = QString(201, u'א'),
                                                  .wordCategory = "noun",
                                                  .createdAt = t0,
                                                  .updatedAt = t0});
    const WordEntriesCompanion emptyWord{
        .id = "w1", .wordHebrew = "", .category = "c", .createdAt = t0, .updatedAt = t0};
    // Lacks boardId and createdAt, the second and the last column. isApplied is absent too but has
    // a default, so it is not reported.
    const UndoEntriesCompanion undoMissing{.id = "u1",
                                           .sequenceNumber = 1,
                                           .actionType = "a",
                                           .actionLabel = "l",
                                           .beforeSnapshot = "{}",
                                           .afterSnapshot = "{}"};
    // A default applies only to an absent column, so an explicit null for user_gender is refused
    // although the column has one. app_language is nullable and passes. Writes are keyed by column
    // name, while the message uses the field name userGender.
    const ColumnValues nullGender{{"id", QStringLiteral("s1")},
                                  {"user_gender", sqlite::Null{}},
                                  {"app_language", sqlite::Null{}},
                                  {"created_at", std::int64_t{0}},
                                  {"updated_at", std::int64_t{0}}};
    // The nullable description sits between two columns that refuse null, so the check must go on
    // past a good column and past the first failure.
    const ColumnValues nullsOnUpdate{
        {"name", sqlite::Null{}}, {"description", sqlite::Null{}}, {"sync_mode", sqlite::Null{}}};

    const Case cases[] = {
        {"empty board name", [&] { return emptyName.toString(); }, [&] { insert(boards, emptyName); }, "boards",
         "\u2022 name: Must at least be 1 characters long.\n"},
        {"board name of 201", [&] { return longName.toString(); }, [&] { insert(boards, longName); }, "boards",
         "\u2022 name: " + tooLong + "\n"},
        {"name of 201 UTF-16 units", [&] { return longEmojiName.toString(); }, [&] { insert(boards, longEmojiName); },
         "boards", "\u2022 name: " + tooLong + "\n"},
        {"name before createdAt", [&] { return nameAndStamp.toString(); }, [&] { insert(boards, nameAndStamp); },
         "boards", "\u2022 name: Must at least be 1 characters long.\n\u2022 createdAt: " + required + "\n"},
        {"every required board column", [&] { return nothing.toString(); }, [&] { insert(boards, nothing); }, "boards",
         "\u2022 id: " + required + "\n\u2022 name: " + required + "\n\u2022 createdAt: " + required +
             "\n\u2022 updatedAt: " + required + "\n"},
        {"tile without category", [&] { return noCategory.toString(); }, [&] { insert(tiles, noCategory); }, "tiles",
         "\u2022 wordCategory: " + required + "\n"},
        {"tile word of 201", [&] { return longWord.toString(); }, [&] { insert(tiles, longWord); }, "tiles",
         "\u2022 wordHebrew: " + tooLong + "\n"},
        {"empty word entry", [&] { return emptyWord.toString(); }, [&] { insert(wordEntries, emptyWord); },
         "word_entries", "\u2022 wordHebrew: Must at least be 1 characters long.\n"},
        {"undo entry without board and time", [&] { return undoMissing.toString(); },
         [&] { insert(undoEntries, undoMissing); }, "undo_entries",
         "\u2022 boardId: " + required + "\n\u2022 createdAt: " + required + "\n"},
        {"null gender, null language", [&] { return table_record::columnValuesText(nullGender); },
         [&] { insert(userSettingsTable, nullGender); }, "user_settings", "\u2022 userGender: " + notNullable + "\n"},
        {"nulls on update", [&] { return table_record::columnValuesText(nullsOnUpdate); },
         [&] { db.execute(*updateCommand(boards, nullsOnUpdate, "id = ?", {QStringLiteral("b0")})); }, "boards",
         "\u2022 name: " + notNullable + "\n\u2022 syncMode: " + notNullable + "\n"},
    };
    for (const Case &c : cases)
        expectRefused(c.name, c.recordText(), c.write, c.table, c.lines);
    // A refused update leaves the row count as it was, and so would an accepted one, so only the
    // stored name can show that nothing was written.
    EXPECT_EQ(selectById(boards, "b0").name, "Kept");
}

TEST_F(TablesTest, WritesAtTheLimitsPass)
{
    // 200 is the highest accepted length; the refusal test uses 201. The emoji text has 100
    // characters of two UTF-16 units each, so it also measures exactly 200.
    const QString name200(200, u'n');
    QString emoji200;
    for (int i = 0; i < 100; ++i)
        emoji200 += QStringLiteral("\U0001F600");
    insert(boards, BoardsCompanion::insert({.id = "b1", .name = name200, .createdAt = t0, .updatedAt = t0}));
    insert(boards, BoardsCompanion::insert({.id = "b2", .name = emoji200, .createdAt = t0, .updatedAt = t0}));
    EXPECT_EQ(selectById(boards, "b1").name, name200);
    EXPECT_EQ(selectById(boards, "b2").name, emoji200);

    // Tiles allow an empty word; word entries need a letter.
    const TilesCompanion::Required tile{
        .id = "t1", .boardId = "b1", .wordHebrew = "", .wordCategory = "noun", .createdAt = t0, .updatedAt = t0};
    insert(tiles, TilesCompanion::insert(tile));
    // The same tile with a new id and a word at the upper limit, so both ends of the accepted
    // range, 0 and 200, are stored.
    auto tile200 = tile;
    tile200.id = "t2";
    tile200.wordHebrew = QString(200, u'א');
    insert(tiles, TilesCompanion::insert(tile200));
    insert(wordEntries,
           WordEntriesCompanion{
               .id = "w1", .wordHebrew = QString(200, u'w'), .category = "c", .createdAt = t0, .updatedAt = t0});
    EXPECT_EQ(countRows("tiles"), 2);
    EXPECT_EQ(countRows("word_entries"), 1);

    // On update absent columns are not examined: required ones may be left out.
    EXPECT_TRUE(boards.validateIntegrity(BoardsCompanion{.updatedAt = t1, .syncMode = "localOnly"}, false).isValid());
    // The flag tells whether the companion is meant for an insert. The same one now fails, because
    // id, name and createdAt are missing.
    EXPECT_FALSE(boards.validateIntegrity(BoardsCompanion{.updatedAt = t1, .syncMode = "localOnly"}, true).isValid());

    // SQL expressions are SQLite's to check.
    const ColumnValues expression{{"name", SqlExpression{"? || ?", {QStringLiteral(""), QStringLiteral("")}}}};
    EXPECT_TRUE(boards.validateIntegrity(expression, false).isValid());
    // SET comes before WHERE in the SQL, so the two arguments of the expression have to be bound
    // ahead of the id. In another order the condition would compare id with an empty string and
    // miss the row.
    db.execute(*updateCommand(boards, expression, "id = ?", {QStringLiteral("b1")}));
    EXPECT_EQ(selectById(boards, "b1").name, "");
}

// ---- Updates ----

TEST_F(TablesTest, UpdateWritesOnlyPresentMembers)
{
    // Most of these values differ from the column defaults, and several fill nullable columns. An
    // update that also wrote absent members, as defaults or as nulls, would therefore change the
    // row visibly.
    insert(boards, BoardsCompanion::insert({.id = "b1", .name = "Board", .createdAt = t0, .updatedAt = t0},
                                           {.description = "about",
                                            .gridColumns = 6,
                                            .isTemplate = true,
                                            .defaultTextScale = 1.25,
                                            .folderId = "f1",
                                            .deletedAt = t0,
                                            .serverRevisionUs = std::int64_t{123456789},
                                            .syncMode = "localOnly"}));
    // The expected record starts from what was read, not from a hand-written one, so each later
    // comparison covers the untouched columns as well.
    const Board before = selectById(boards, "b1");

    EXPECT_EQ(updateById(boards, {.updatedAt = t1, .syncMode = "synced"}, "b1"), 1);
    Board expected = before;
    expected.updatedAt = t1;
    expected.syncMode = "synced";
    EXPECT_EQ(selectById(boards, "b1"), expected);

    // A present null clears; an absent member stays.
    EXPECT_EQ(updateById(boards, {.description = std::nullopt, .deletedAt = std::nullopt}, "b1"), 1);
    expected.description = std::nullopt;
    expected.deletedAt = std::nullopt;
    EXPECT_EQ(selectById(boards, "b1"), expected);

    // Nothing present: nothing to write.
    EXPECT_FALSE(updateCommand(boards, BoardsCompanion{}, "id = ?", {QStringLiteral("b1")}).has_value());

    insert(
        tiles,
        TilesCompanion::insert(
            {.id = "t1", .boardId = "b1", .wordHebrew = "w", .wordCategory = "noun", .createdAt = t0, .updatedAt = t0},
            {.borderWidth = 2.5, .tileShape = "circle", .gridColumn = 2}));
    const Tile tileBefore = selectById(tiles, "t1");
    EXPECT_EQ(updateById(tiles, {.updatedAt = t1, .deletedAt = t1}, "t1"), 1);
    Tile tileExpected = tileBefore;
    tileExpected.updatedAt = t1;
    tileExpected.deletedAt = t1;
    EXPECT_EQ(selectById(tiles, "t1"), tileExpected);

    // appLanguage gives the row a nullable value that the update below does not mention and must
    // not clear.
    insert(userSettingsTable,
           UserSettingsTableCompanion{.id = "s1", .appLanguage = "ar", .createdAt = t0, .updatedAt = t0});
    const UserSettingsTableData settingsBefore = selectById(userSettingsTable, "s1");
    EXPECT_EQ(updateById(userSettingsTable, {.highContrastMode = true, .updatedAt = t1}, "s1"), 1);
    UserSettingsTableData settingsExpected = settingsBefore;
    settingsExpected.highContrastMode = true;
    settingsExpected.updatedAt = t1;
    EXPECT_EQ(selectById(userSettingsTable, "s1"), settingsExpected);
}

// changedMembers keeps the members of the second companion that are present and differ from the
// first. A member only the second one has counts as changed, as with folderId; a member only the
// first one has does not, as with gridColumns, because absent means "leave alone".
TEST_F(TablesTest, ChangedMembersKeepOnlyWhatDiffersFromTheStoredRecord)
{
    const BoardsCompanion stored{.id = "b1",
                                 .name = "Board",
                                 .description = "about",
                                 .gridColumns = 6,
                                 .defaultTextScale = 1.25,
                                 .createdAt = t0,
                                 .updatedAt = t0};
    // The written lists hold column names in column order. Clearing the description gives a
    // present null, which is a write, whereas setting gridColumns to absent gives none.
    const struct {
        const char *name;
        BoardsCompanion after;
        QStringList written;
    } cases[] = {
        {"the same record", stored, {}},
        {"a changed text and real",
         stored.copyWith(&BoardsCompanion::name, QStringLiteral("Other"))
             .copyWith(&BoardsCompanion::defaultTextScale, 1.5),
         {"name", "default_text_scale"}},
        {"a value cleared", stored.copyWith(&BoardsCompanion::description, std::nullopt), {"description"}},
        {"a member the stored record left out",
         stored.copyWith(&BoardsCompanion::folderId, QStringLiteral("f1")),
         {"folder_id"}},
        {"a member the change leaves out", stored.copyWith(&BoardsCompanion::gridColumns, absent), {}},
        {"a later date", stored.copyWith(&BoardsCompanion::updatedAt, t1), {"updated_at"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is given a rowid that the stored companion lacks, yet no expected list
        // contains it: the rowid never counts as a changed column. The case itself is const, hence
        // the copy.
        BoardsCompanion after = c.after;
        after.rowid = std::int64_t{7};
        EXPECT_EQ(columnNamesOf(companionColumns(changedMembers(stored, after))), c.written);
    }
}

TEST_F(TablesTest, CopyWithAndUpsertKeepTheStoredSyncModeAndReviveTheBoard)
{
    // The stored row is marked as deleted and has a sync mode other than the default, so the
    // upsert has one column to clear and one to leave alone.
    insert(boards, BoardsCompanion::insert({.id = "b1", .name = "Old", .createdAt = t0, .updatedAt = t0},
                                           {.deletedAt = t0, .syncMode = "localOnly"}));

    const auto received = BoardsCompanion::insert({.id = "b1", .name = "New", .createdAt = t0, .updatedAt = t1},
                                                  {.description = std::nullopt, .syncMode = "synced"});
    // A present null for deletedAt makes the upsert clear the deletion mark; an absent syncMode
    // keeps that column out of the statement. copyWith returns a new companion, so received still
    // lists sync_mode and still lacks deleted_at in the check below.
    const auto toStore =
        received.copyWith(&BoardsCompanion::deletedAt, std::nullopt).copyWith(&BoardsCompanion::syncMode, absent);
    EXPECT_EQ(columnNamesOf(received.toColumns()),
              QStringList({"id", "name", "description", "created_at", "updated_at", "sync_mode"}));
    EXPECT_EQ(columnNamesOf(toStore.toColumns()),
              QStringList({"id", "name", "description", "created_at", "updated_at", "deleted_at"}));
    // Position 2 is the description. It was given as null, not left out, so it stays in the list
    // as a plain null value; std::get would throw if the write held an SQL expression.
    EXPECT_TRUE(sqlite::isNull(std::get<sqlite::Value>(toStore.toColumns()[2].value)));
    EXPECT_FALSE(toStore.rowid.isPresent());

    // The id exists, so the update part runs and writes only the columns that toStore names.
    // Replacing the whole row would have reset sync_mode to its default, "synced".
    db.execute(upsertCommand(boards, toStore));
    const Board stored = selectById(boards, "b1");
    EXPECT_EQ(stored.name, "New");
    EXPECT_EQ(stored.updatedAt, t1);
    EXPECT_FALSE(stored.deletedAt.has_value());
    EXPECT_EQ(stored.syncMode, "localOnly");

    // A new row takes the column default for the absent sync mode.
    db.execute(upsertCommand(boards, toStore.copyWith(&BoardsCompanion::id, QStringLiteral("b2"))));
    EXPECT_EQ(selectById(boards, "b2").syncMode, "synced");

    // The update part is checked as an update.
    EXPECT_THROW(upsertCommand(boards, toStore, BoardsCompanion{.name = ""}), InvalidDataException);
}

// ---- Equality and hash ----

template <typename T> void changeValue(T &value)
{
    // Changes a value of a given field type so that it differs from what it was. An optional
    // switches between null and a default value, so null must also differ from an empty text, zero
    // or false.
    if constexpr (table_record::IsOptional<T>::value) {
        if (value)
            value.reset();
        else
            value.emplace();
    } else if constexpr (std::is_same_v<T, QString>) {
        value += u'x';
    } else if constexpr (std::is_same_v<T, bool>) {
        // Booleans need a branch of their own: adding 1 to true gives true again, and the change
        // would be lost.
        value = !value;
    } else if constexpr (std::is_same_v<T, DateTime>) {
        value = value.addSeconds(1);
    } else {
        value += 1;
    }
}

// Makes one copy of the row per field, changes that field alone and expects the copy to be
// unequal. The index sequence must be as long as the member list: a shorter one silently skips the
// last fields, and a longer one does not compile.
template <typename Row, std::size_t... I> void expectEveryFieldCounts(const Row &row, std::index_sequence<I...>)
{
    constexpr auto members = Row::members();
    (
        [&] {
            // A fresh copy for each field keeps earlier changes from hiding a field that the
            // comparison ignores. The statements sit in a lambda because the fold over the comma
            // operator accepts only expressions.
            Row changed = row;
            changeValue(changed.*std::get<I>(members));
            EXPECT_NE(changed, row) << Row::Definition::columns[I].field;
        }(),
        ...);
}

TEST_F(TablesTest, EqualityAndHashAgreeAcrossReadsAndEveryFieldCounts)
{
    // The tile names board b1 before that board is inserted, so this test needs a connection that
    // does not enforce foreign keys.
    insert(
        tiles,
        TilesCompanion::insert(
            {.id = "t1", .boardId = "b1", .wordHebrew = "w", .wordCategory = "noun", .createdAt = t0, .updatedAt = t0},
            {.borderWidth = 2.5, .animationShowBackground = false}));
    const Tile first = selectById(tiles, "t1");
    const Tile second = selectById(tiles, "t1");
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.hash(), second.hash());
    EXPECT_EQ(std::hash<Tile>{}(first), std::hash<Tile>{}(second));
    EXPECT_EQ(first.toJson(), second.toJson());

    // 40 and 36 are the column counts of the two tables and have to follow the schema. Starting
    // from a row with both filled and empty nullable fields, the optional branch of changeValue is
    // used in both directions.
    expectEveryFieldCounts(first, std::make_index_sequence<40>{});
    insert(boards, BoardsCompanion::insert({.id = "b1", .name = "Board", .createdAt = t0, .updatedAt = t0}));
    expectEveryFieldCounts(selectById(boards, "b1"), std::make_index_sequence<36>{});

    // Reals by numeric value: NaN equals nothing, -0.0 equals 0.0 with the same hash.
    Tile nan = first;
    nan.borderWidth = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(nan, Tile(nan));
    Tile negativeZero = first;
    negativeZero.borderWidth = -0.0;
    Tile zero = first;
    zero.borderWidth = 0.0;
    EXPECT_EQ(negativeZero, zero);
    // The two zeros differ in their sign bit, so a hash over raw bits would separate records that
    // compare equal and break lookups in hashed containers.
    EXPECT_EQ(negativeZero.hash(), zero.hash());

    // Date-times by instant, whatever their kind.
    Tile utc = first;
    utc.createdAt = first.createdAt.toUtc();
    EXPECT_EQ(utc, first);
    EXPECT_EQ(utc.hash(), first.hash());
}

// ---- Stored forms ----

TEST_F(TablesTest, DatesAreStoredAsWholeSecondsRoundedDown)
{
    // Rounding to the nearest second would turn the first value into 1'700'000'001 instead of
    // 1'700'000'000. The second is half a second before the epoch: rounding down gives -1, while
    // cutting off the fraction would give 0.
    const DateTime withFraction = DateTime::fromMicrosecondsSinceEpoch(1'700'000'000'999'999);
    const DateTime halfBeforeEpoch = DateTime::fromMicrosecondsSinceEpoch(-500'000, DateTime::Kind::Utc);
    insert(boards,
           BoardsCompanion::insert({.id = "b1", .name = "B", .createdAt = withFraction, .updatedAt = halfBeforeEpoch}));

    // Reads the columns without the row mapping, so the stored type and number are seen as they
    // are in the table.
    sqlite::Statement raw = db.prepare("SELECT typeof(created_at), created_at, updated_at FROM boards");
    ASSERT_TRUE(raw.step());
    EXPECT_EQ(raw.columnText(0), "integer");
    EXPECT_EQ(raw.columnInt64(1), 1'700'000'000);
    EXPECT_EQ(raw.columnInt64(2), -1);

    const Board board = selectById(boards, "b1");
    // The fraction is gone for good: 1'700'000'000 seconds come back as that many whole seconds in
    // microseconds, without the 999'999.
    EXPECT_EQ(board.createdAt.microsecondsSinceEpoch(), 1'700'000'000'000'000);
    EXPECT_EQ(board.updatedAt.microsecondsSinceEpoch(), -1'000'000);
    EXPECT_FALSE(board.updatedAt.isUtc()); // read back as local
}

TEST_F(TablesTest, BooleanColumnsRefuseOtherValuesInAFreshTable)
{
    insert(boards, BoardsCompanion::insert({.id = "b1", .name = "B", .createdAt = t0, .updatedAt = t0}));
    // The column's CHECK allows only 0 and 1, so SQLite itself refuses the value; this raw SQL
    // does not pass through the validation of the table layer.
    EXPECT_THROW(db.execute("UPDATE boards SET is_template = 2"), sqlite::Error);
    insert(
        tiles,
        TilesCompanion::insert(
            {.id = "t1", .boardId = "b1", .wordHebrew = "w", .wordCategory = "c", .createdAt = t0, .updatedAt = t0}));
    EXPECT_THROW(db.execute("UPDATE tiles SET animation_show_background = 3"), sqlite::Error);
    // A CHECK fails only when its condition is false. NULL IN (0, 1) is NULL, so the nullable
    // boolean can still be cleared; a refusal would throw here and fail the test.
    db.execute("UPDATE tiles SET animation_show_background = NULL");
}

// A file upgraded from an older version: another column order, an extra column, a boolean
// column without its check, and a real column that keeps whole numbers as integers.
TEST_F(TablesTest, RecordsReadAndWriteUpgradedTablesByColumnName)
{
    db.executeScript("DROP TABLE tiles");
    QStringList definitions;
    // Walking the list backwards puts the columns in an order unlike the descriptor's, so reading
    // or writing by position would mix up values.
    for (auto it = tiles.columnList().rbegin(); it != tiles.columnList().rend(); ++it) {
        if (it->name() == "is_anchored")
            definitions << QStringLiteral("\"is_anchored\" INTEGER NOT NULL DEFAULT 0");
        else if (it->name() == "text_scale")
            definitions << QStringLiteral("\"text_scale\" NUMERIC NULL");
        else
            definitions << it->definitionSql();
    }
    // The extra column lands in the middle of the row and shifts those after it. It needs a
    // default because the insert below does not name it.
    definitions.insert(7, "show_core_pack INTEGER NOT NULL DEFAULT 1");
    // The primary key is a table constraint, which SQL accepts only after the column definitions.
    db.executeScript("CREATE TABLE tiles (" + definitions.join(", ") + ", PRIMARY KEY (\"id\"))");

    const auto companion = TilesCompanion::insert(
        {.id = "t1", .boardId = "b1", .wordHebrew = "מים", .wordCategory = "food", .createdAt = t0, .updatedAt = t1},
        {.imagePath = "p.png",
         .kivoruId = std::int64_t{77},
         .borderWidth = 1.5,
         .gridColumn = 3,
         .gridRowSpan = 2,
         .sortOrder = 9});
    insert(tiles, companion);
    // Sets values that the typed layer would not write: a boolean of 2, possible because this
    // table has no check on it, and a whole number in a column meant for reals.
    db.execute("UPDATE tiles SET is_anchored = 2, text_scale = 3");
    sqlite::Statement storage = db.prepare("SELECT typeof(text_scale) FROM tiles");
    ASSERT_TRUE(storage.step());
    // Makes sure that the column really holds an integer; otherwise the later comparison with 3.0
    // would not test the conversion.
    ASSERT_EQ(storage.columnText(0), "integer");

    const Tile tile = selectById(tiles, "t1");
    EXPECT_EQ(tile.wordHebrew, "מים");
    EXPECT_EQ(tile.wordCategory, "food");
    EXPECT_EQ(tile.imagePath, "p.png");
    EXPECT_EQ(tile.kivoruId, 77);
    EXPECT_EQ(tile.borderWidth, 1.5);
    EXPECT_EQ(tile.gridColumn, 3);
    EXPECT_EQ(tile.gridRowSpan, 2);
    EXPECT_EQ(tile.sortOrder, 9);
    EXPECT_EQ(tile.createdAt, t0);
    EXPECT_EQ(tile.updatedAt, t1);
    EXPECT_TRUE(tile.isAnchored); // any value but 0 reads as true
    EXPECT_EQ(tile.textScale, 3.0);

    sqlite::Statement extra = db.prepare("SELECT show_core_pack FROM tiles");
    ASSERT_TRUE(extra.step());
    // 1 is the column's default, which shows that the insert named its columns and left this one
    // out.
    EXPECT_EQ(extra.columnInt64(0), 1);
}

// ---- Row reader ----

TEST_F(TablesTest, RowReaderNeedsEveryNotNullColumnAndToleratesMissingNullableOnes)
{
    // Both nullable columns hold values, so a null in the partial record below can only come from
    // the column being left out of the query.
    insert(boards, BoardsCompanion::insert({.id = "b1", .name = "B", .createdAt = t0, .updatedAt = t0},
                                           {.description = "d", .deletedAt = t1}));
    // Builds a query over the boards table from a callback that gives the SQL for each column. An
    // empty string leaves the column out; other text, such as a constant with an alias, can take
    // its place.
    const auto selectWith = [&](const std::function<QString(const ColumnRef &)> &columnSql) {
        QStringList parts;
        for (const ColumnRef &column : boards.columnList()) {
            const QString part = columnSql(column);
            if (!part.isEmpty())
                parts << part;
        }
        return db.prepare("SELECT " + parts.join(", ") + " FROM boards");
    };

    sqlite::Statement withoutNullable = selectWith([](const ColumnRef &c) {
        return c.name() == "description" || c.name() == "deleted_at" ? QString() : c.escapedName();
    });
    ASSERT_TRUE(withoutNullable.step());
    // map() reads the row on which the statement stands, so the step has to come first.
    const Board partial = boards.map(withoutNullable);
    EXPECT_FALSE(partial.description.has_value());
    EXPECT_FALSE(partial.deletedAt.has_value());
    EXPECT_EQ(partial.name, "B");

    sqlite::Statement withoutName =
        selectWith([](const ColumnRef &c) { return c.name() == "name" ? QString() : c.escapedName(); });
    ASSERT_TRUE(withoutName.step());
    EXPECT_THROW(boards.map(withoutName), RowReadError);

    // Here the column exists under its name but holds null. For a column that may not be null this
    // ends in the same error as a missing one, not in an empty name.
    sqlite::Statement nullName = selectWith(
        [](const ColumnRef &c) { return c.name() == "name" ? QStringLiteral("NULL AS name") : c.escapedName(); });
    ASSERT_TRUE(nullName.step());
    EXPECT_THROW(boards.map(nullName), RowReadError);
}

TEST_F(TablesTest, JoinedRowsAreReadUnderTheirTablePrefix)
{
    // Tiles and boards share column names such as id, created_at, background_color and sort_order.
    // The two rows hold different values in them, so a value read from the wrong table makes a
    // comparison fail.
    insert(boards, BoardsCompanion::insert({.id = "b1", .name = "Board", .createdAt = t0, .updatedAt = t0},
                                           {.backgroundColor = "#000000", .sortOrder = 5}));
    insert(
        tiles,
        TilesCompanion::insert(
            {.id = "t1", .boardId = "b1", .wordHebrew = "w", .wordCategory = "noun", .createdAt = t1, .updatedAt = t1},
            {.backgroundColor = "#FFFFFF", .sortOrder = 2}));
    // Each column is selected under an alias that joins table and column name with a dot, such as
    // tiles.id. Quoting makes that one identifier, and map() finds it from the prefix and the
    // column name.
    QStringList columns;
    for (const auto *table : {static_cast<const std::vector<ColumnRef> *>(&tiles.columnList()), &boards.columnList()})
        for (const ColumnRef &column : *table)
            columns << column.qualifiedName() + " AS " +
                           table_record::quoteIdentifier(column.tableName() + "." + column.name());
    sqlite::Statement join =
        db.prepare("SELECT " + columns.join(", ") + " FROM tiles JOIN boards ON boards.id = tiles.board_id");
    ASSERT_TRUE(join.step());
    EXPECT_EQ(tiles.map(join, "tiles"), selectById(tiles, "t1"));
    EXPECT_EQ(boards.map(join, "boards"), selectById(boards, "b1"));

    // The same rows copied out of the statement read the same.
    join.reset();
    // The statement was rewound first because the earlier step had already moved it onto its only
    // row, and the copy has to start before that row.
    const sqlite::ResultSet copied = sqlite::ResultSet::collect(join);
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_EQ(tiles.map(copied.row(0), "tiles"), selectById(tiles, "t1"));
    EXPECT_EQ(boards.map(copied.row(0), "boards"), selectById(boards, "b1"));
}

// ---- Text and JSON forms ----

TEST_F(TablesTest, TextAndJsonFormsFollowColumnOrder)
{
    const auto record = UndoEntriesCompanion::insert({.id = "u1",
                                                      .boardId = "b1",
                                                      .sequenceNumber = 1,
                                                      .actionType = "createTile",
                                                      .actionLabel = "הוספת אריח",
                                                      .beforeSnapshot = "{}",
                                                      .afterSnapshot = "{\"a\":1}",
                                                      .createdAt = t0});
    // The companion's text marks absent members and ends with the rowid. The row's text further
    // down has no rowid and shows isApplied as true, since the database filled in the default.
    EXPECT_EQ(record.toString(),
              "UndoEntriesCompanion(id: Value(u1), boardId: Value(b1), sequenceNumber: Value(1), "
              "actionType: Value(createTile), actionLabel: Value(הוספת אריח), beforeSnapshot: Value({}), "
              "afterSnapshot: Value({\"a\":1}), isApplied: Value.absent(), "
              "createdAt: Value(2024-05-01 10:00:00.000), rowid: Value.absent())");
    insert(undoEntries, record);
    // In the JSON form createdAt is in milliseconds although the column holds seconds: 1714546800
    // * 1000. As t0 is a local time, that number holds only where the local zone is three hours
    // ahead of UTC on that date. The snapshot stays a string with escaped quotes and is not nested
    // as an object.
    const UndoEntry row = selectById(undoEntries, "u1");
    EXPECT_EQ(row.toString(),
              "UndoEntry(id: u1, boardId: b1, sequenceNumber: 1, actionType: createTile, actionLabel: הוספת אריח, "
              "beforeSnapshot: {}, afterSnapshot: {\"a\":1}, isApplied: true, createdAt: 2024-05-01 10:00:00.000)");
    // 2024-05-01 10:00 in Jerusalem (UTC+3) is 07:00 UTC.
    EXPECT_EQ(row.toJson().dump(),
              "{\"id\":\"u1\",\"boardId\":\"b1\",\"sequenceNumber\":1,\"actionType\":\"createTile\","
              "\"actionLabel\":\"הוספת אריח\",\"beforeSnapshot\":\"{}\",\"afterSnapshot\":\"{\\\"a\\\":1}\","
              "\"isApplied\":true,\"createdAt\":1714546800000}");

    insert(boards, BoardsCompanion::insert({.id = "b1", .name = "Board", .createdAt = t0, .updatedAt = t0}));
    const Board board = selectById(boards, "b1");
    const QString text = board.toString();
    EXPECT_TRUE(text.startsWith("Board(id: b1, name: Board, description: null, gridColumns: 4, "))
        << text.toStdString();
    EXPECT_TRUE(text.contains(", defaultTextScale: 1.0, ")) << text.toStdString();
    EXPECT_TRUE(text.endsWith(", accountUserId: null, syncMode: synced)")) << text.toStdString();
    const Json json = board.toJson();
    // One key per column: null fields are kept with a null value, not dropped.
    ASSERT_EQ(json.size(), 36u);
    // Keys stay in column order. Sorted by name, accountUserId would come before id.
    EXPECT_EQ(json.begin().key(), "id");
    EXPECT_EQ(std::prev(json.end()).key(), "syncMode");
    // A whole real keeps its fraction, so a reader of the JSON can tell it from an integer.
    EXPECT_EQ(json["defaultTextScale"].dump(), "1.0");
    EXPECT_EQ(json["showReadingLine"], Json(true));
    EXPECT_TRUE(json["description"].is_null());
}

TEST(TableValueText, RealsAlwaysShowAFraction)
{
    // Whole numbers such as 1 and -3 get ".0" added, while 1e+21 already shows an exponent and is
    // left as it is. Negative zero keeps its sign in text although records treat both zeros as
    // equal.
    const std::pair<double, const char *> cases[] = {
        {1.0, "1.0"},
        {0.4, "0.4"},
        {-0.0, "-0.0"},
        {1.25, "1.25"},
        {-3.0, "-3.0"},
        {1e21, "1e+21"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(table_record::valueText(value), QString::fromLatin1(text)) << value;
}

// ---- Descriptors ----

TEST_F(TablesTest, DescriptorsNameTheirTablesAndCompareByAliasedName)
{
    // The rowid that companions carry is not part of these lists. A column added to boards or
    // tiles changes the number here and also the index sequence length in the equality test.
    EXPECT_EQ(boards.columnList().size(), 36u);
    EXPECT_EQ(tiles.columnList().size(), 40u);
    EXPECT_EQ(undoEntries.columnList().size(), 9u);
    EXPECT_EQ(userSettingsTable.columnList().size(), 28u);
    EXPECT_EQ(wordEntries.columnList().size(), 11u);
    EXPECT_EQ(userSettingsTable.tableName(), "user_settings");
    EXPECT_EQ(wordEntries.aliasedName(), "word_entries");
    ASSERT_EQ(tiles.primaryKey().size(), 1u);
    EXPECT_EQ(tiles.primaryKey().front().name(), "id");

    // Inside an upsert SQLite calls the row that could not be inserted "excluded". The alias keeps
    // the real table name but puts the new name in front of its columns, and it makes the two
    // descriptors unequal.
    const TilesTable excluded = tiles.createAlias("excluded");
    EXPECT_EQ(excluded.tableName(), "tiles");
    EXPECT_EQ(excluded.aliasedName(), "excluded");
    EXPECT_EQ(excluded.attachedDatabase(), tiles.attachedDatabase());
    EXPECT_FALSE(excluded == tiles);
    // Equality goes by name and not by object, so a freshly made descriptor equals the fixture's
    // and has the same hash.
    EXPECT_TRUE(TilesTable() == tiles);
    EXPECT_EQ(TilesTable().hash(), tiles.hash());
    EXPECT_EQ(std::hash<TilesTable>{}(tiles), tiles.hash());

    EXPECT_EQ(tiles.wordHebrew.name(), "word_hebrew");
    EXPECT_EQ(tiles.wordHebrew.fieldName(), "wordHebrew");
    EXPECT_EQ(tiles.wordHebrew.qualifiedName(), "\"tiles\".\"word_hebrew\"");
    EXPECT_EQ(excluded.wordHebrew.qualifiedName(), "\"excluded\".\"word_hebrew\"");
    EXPECT_EQ(boards.sortOrder.tableName(), "boards");
    EXPECT_EQ(Column<std::optional<DateTime>>::toSql(std::nullopt), sqlite::Value(sqlite::Null{}));
}

TEST(TableSchema, ColumnDefinitionsAndCreateTableText)
{
    const BoardsTable boards;
    const TilesTable tiles;
    const UserSettingsTableTable settings;
    // The pointers refer to column members of the three descriptors above, which have to stay
    // alive while the cases are used. The cases cover booleans, stored as INTEGER with a check
    // and, when nullable, without NOT NULL; dates, stored as INTEGER; and text defaults, which are
    // quoted even when empty.
    const std::pair<const ColumnRef *, const char *> cases[] = {
        {&boards.id, "\"id\" TEXT NOT NULL"},
        {&boards.description, "\"description\" TEXT NULL"},
        {&boards.backgroundColor, "\"background_color\" TEXT NOT NULL DEFAULT '#FAF8F5'"},
        {&boards.showReadingLine,
         "\"show_reading_line\" INTEGER NOT NULL DEFAULT 1 CHECK (\"show_reading_line\" IN (0, 1))"},
        {&boards.defaultTextScale, "\"default_text_scale\" REAL NOT NULL DEFAULT 1.0"},
        {&boards.deletedAt, "\"deleted_at\" INTEGER NULL"},
        {&tiles.boardId, "\"board_id\" TEXT NOT NULL REFERENCES boards (id)"},
        {&tiles.imagePath, "\"image_path\" TEXT NOT NULL DEFAULT ''"},
        {&tiles.animationShowBackground,
         "\"animation_show_background\" INTEGER NULL CHECK (\"animation_show_background\" IN (0, 1))"},
        {&settings.defaultTtsSpeed, "\"default_tts_speed\" REAL NOT NULL DEFAULT 0.4"},
        {&settings.userGender, "\"user_gender\" TEXT NOT NULL DEFAULT 'doNotMention'"},
    };
    for (const auto &[column, definition] : cases)
        EXPECT_EQ(column->definitionSql(), QString::fromUtf8(definition));

    // IF NOT EXISTS makes the statement do nothing when the table is there, so a changed
    // definition does not reach an existing table this way. The text fixes column order, the
    // clause order within a column and the key at the end.
    EXPECT_EQ(UndoEntriesTable().createTableSql(),
              "CREATE TABLE IF NOT EXISTS undo_entries (\"id\" TEXT NOT NULL, "
              "\"board_id\" TEXT NOT NULL REFERENCES boards (id), \"sequence_number\" INTEGER NOT NULL, "
              "\"action_type\" TEXT NOT NULL, \"action_label\" TEXT NOT NULL, \"before_snapshot\" TEXT NOT NULL, "
              "\"after_snapshot\" TEXT NOT NULL, "
              "\"is_applied\" INTEGER NOT NULL DEFAULT 1 CHECK (\"is_applied\" IN (0, 1)), "
              "\"created_at\" INTEGER NOT NULL, PRIMARY KEY (\"id\"))");
}

} // namespace
} // namespace kivoru
