#pragma once

// One generic facility for every stored table. A table is declared once, as a list of columns
// (see tables.h); from that list come its definition (column facts), its row record, its
// partial-update record and its descriptor. Everything they do (equality, hash, text and JSON
// forms, integrity check, row reader, SQL text) is written here once.

#include "core/date_time.h"
#include "core/json.h"
#include "data/database/sqlite.h"

#include <QHash>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace kivoru {

class AppDatabase;

// ---- Column facts ----

// The field type of a column; enumerations are held as Text.
enum class FieldKind { Text, Integer, Real, Boolean, DateTime };

// Required: NOT NULL without a default, so that every insert must give it.
// NotNull: NOT NULL with a default. Nullable: NULL, without a default.
enum class ColumnNullability { Required, NotNull, Nullable };

struct ColumnExtra {
    // Written after the column's type and default, e.g. "REFERENCES boards (id)". Boolean columns
    // get their check from their kind, not from here.
    const char *constraint = nullptr;
    // Length check applied by the integrity check, not by SQL; -1 for no bound.
    int minLength = -1;
    int maxLength = -1;
};

struct ColumnSpec {
    const char *field; // camel case
    const char *name;  // snake case, the SQL name
    FieldKind kind;
    ColumnNullability nullability;
    const char *defaultSql; // an SQL literal, or none
    ColumnExtra extra;

    constexpr bool isNullable() const { return nullability == ColumnNullability::Nullable; }
    constexpr bool isRequiredOnInsert() const { return nullability == ColumnNullability::Required; }
    constexpr bool hasLengthCheck() const { return extra.minLength >= 0 || extra.maxLength >= 0; }
};

// The words a table declaration uses (found by name lookup inside a definition).
struct TableDeclarationTerms {
    static constexpr const char *noDefault = nullptr;
    static constexpr ColumnExtra none{};
    static constexpr ColumnExtra length(int min, int max) { return {nullptr, min, max}; }
    static constexpr ColumnExtra maxLength(int max) { return {nullptr, -1, max}; }
    static constexpr ColumnExtra constraint(const char *sql) { return {sql, -1, -1}; }
};

template <FieldKind K> struct FieldKindTraits;
template <> struct FieldKindTraits<FieldKind::Text> {
    using type = QString;
};
template <> struct FieldKindTraits<FieldKind::Integer> {
    using type = std::int64_t;
};
template <> struct FieldKindTraits<FieldKind::Real> {
    using type = double;
};
template <> struct FieldKindTraits<FieldKind::Boolean> {
    using type = bool;
};
template <> struct FieldKindTraits<FieldKind::DateTime> {
    using type = DateTime;
};

// The C++ type of a column's field: nullable columns give optional fields.
template <FieldKind K, ColumnNullability N>
using FieldType = std::conditional_t<N == ColumnNullability::Nullable, std::optional<typename FieldKindTraits<K>::type>,
                                     typename FieldKindTraits<K>::type>;

// ---- Partial-update members ----

struct AbsentMarker {
    friend bool operator==(AbsentMarker, AbsentMarker) = default;
};
// The "left out" state of a partial-update member.
inline constexpr AbsentMarker absent{};

// One member of a partial-update record: absent (the default) or present with a value. For a
// nullable column T is an optional, so a present value may be null (std::nullopt writes NULL);
// for a NOT NULL column T has no null. Narrowing conversions are refused (1 for a real, 1 for a
// boolean), so that a value is written as the type its column holds.
template <typename T> class ColumnValue {
public:
    using ValueType = T;

    ColumnValue() = default;
    ColumnValue(AbsentMarker) {}
    template <typename U>
    requires(!std::is_same_v<std::remove_cvref_t<U>, ColumnValue> &&
             !std::is_same_v<std::remove_cvref_t<U>, AbsentMarker> && requires(U && u) { T{std::forward<U>(u)}; })
        ColumnValue(U &&value)
        : m_value(std::in_place, std::forward<U>(value))
    {
    }

    bool isPresent() const { return m_value.has_value(); }
    // Only for a present member.
    const T &value() const { return *m_value; }

private:
    std::optional<T> m_value;
};

// ---- Values written to a table ----

// SQL text written in place of a value; its arguments are bound where it stands.
struct SqlExpression {
    QString sql;
    std::vector<sqlite::Value> arguments;
};

struct ColumnWrite {
    ColumnWrite(QString column, sqlite::Value value) : column(std::move(column)), value(std::move(value)) {}
    ColumnWrite(QString column, SqlExpression expression) : column(std::move(column)), value(std::move(expression)) {}

    QString column;
    std::variant<sqlite::Value, SqlExpression> value;
};

// Column name to value, in column order: what an insert or update writes.
using ColumnValues = std::vector<ColumnWrite>;

// ---- Integrity check ----

struct IntegrityFailure {
    QString field;
    QString message;
    friend bool operator==(const IntegrityFailure &, const IntegrityFailure &) = default;
};

// The failing columns of a record, in column order; empty when it may be written.
struct IntegrityResult {
    std::vector<IntegrityFailure> failures;
    bool isValid() const { return failures.empty(); }
};

// A record that failed the integrity check; nothing was written.
class InvalidDataException : public std::runtime_error {
public:
    explicit InvalidDataException(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

// A result row that lacks a NOT NULL column or holds NULL in it.
class RowReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace table_record {

inline constexpr const char *notNullableMessage =
    "This column is not nullable and doesn't have a default value. Null fields thus can't be inserted.";
inline constexpr const char *requiredMessage = "This value was required, but isn't present";

// Checks values column by column in the order of columns.
IntegrityResult checkIntegrity(std::span<const ColumnSpec> columns, const ColumnValues &values, bool isInserting);
// "Sorry, <record> cannot be used for that because: " and one line per failing column.
QString invalidDataMessage(const QString &recordText, const IntegrityResult &result);
// Throws InvalidDataException with the message for the record.
[[noreturn]] void throwInvalidData(const IntegrityResult &result, const QString &recordText);
// Throws InvalidDataException when the result holds a failure. The record's text, which only the
// message needs, is made only then: `recordText()` gives it.
template <typename RecordText> void throwIfInvalid(const IntegrityResult &result, const RecordText &recordText)
{
    if (!result.isValid())
        throwInvalidData(result, recordText());
}
// The text of raw column values, as the integrity message shows them.
QString columnValuesText(const ColumnValues &values);

// ---- One field value ----

inline bool valueEquals(const QString &a, const QString &b)
{
    return a == b;
}
inline bool valueEquals(std::int64_t a, std::int64_t b)
{
    return a == b;
}
inline bool valueEquals(double a, double b)
{
    return a == b;
} // a NaN equals nothing
inline bool valueEquals(bool a, bool b)
{
    return a == b;
}
inline bool valueEquals(const DateTime &a, const DateTime &b)
{
    return a.isAtSameMomentAs(b);
}
template <typename T> bool valueEquals(const std::optional<T> &a, const std::optional<T> &b)
{
    if (!a || !b)
        return !a && !b;
    return valueEquals(*a, *b);
}

inline std::size_t valueHash(const QString &v)
{
    return qHash(v);
}
inline std::size_t valueHash(std::int64_t v)
{
    return std::hash<std::int64_t>{}(v);
}
inline std::size_t valueHash(double v)
{
    return std::hash<double>{}(v == 0.0 ? 0.0 : v);
} // -0.0 == 0.0
inline std::size_t valueHash(bool v)
{
    return v ? 1231 : 1237;
}
inline std::size_t valueHash(const DateTime &v)
{
    return std::hash<std::int64_t>{}(v.microsecondsSinceEpoch());
}
template <typename T> std::size_t valueHash(const std::optional<T> &v)
{
    return v ? valueHash(*v) : 0x2f1e3d5cU;
}

inline std::size_t hashCombine(std::size_t seed, std::size_t value)
{
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// Text forms: null, true/false, reals always with a fraction, date-times as local
// "2024-05-01 10:00:00.000".
inline QString valueText(const QString &v)
{
    return v;
}
inline QString valueText(std::int64_t v)
{
    return QString::number(v);
}
QString valueText(double v);
inline QString valueText(bool v)
{
    return v ? QStringLiteral("true") : QStringLiteral("false");
}
QString valueText(const DateTime &v);
template <typename T> QString valueText(const std::optional<T> &v)
{
    return v ? valueText(*v) : QStringLiteral("null");
}

// JSON forms: date-times as whole milliseconds since the epoch, absent as null.
inline Json valueJson(const QString &v)
{
    return Json(v.toStdString());
}
inline Json valueJson(std::int64_t v)
{
    return Json(v);
}
inline Json valueJson(double v)
{
    return json::real(v);
}
inline Json valueJson(bool v)
{
    return Json(v);
}
inline Json valueJson(const DateTime &v)
{
    return Json(floorDiv(v.microsecondsSinceEpoch(), 1000));
}
template <typename T> Json valueJson(const std::optional<T> &v)
{
    return v ? valueJson(*v) : Json(nullptr);
}

// Stored forms: booleans as 1 and 0, date-times as whole seconds (rounded down).
inline sqlite::Value toSqlValue(const QString &v)
{
    return v;
}
inline sqlite::Value toSqlValue(std::int64_t v)
{
    return v;
}
inline sqlite::Value toSqlValue(double v)
{
    return v;
}
inline sqlite::Value toSqlValue(bool v)
{
    return std::int64_t{v ? 1 : 0};
}
inline sqlite::Value toSqlValue(const DateTime &v)
{
    return v.secondsSinceEpoch();
}
template <typename T> sqlite::Value toSqlValue(const std::optional<T> &v)
{
    return v ? toSqlValue(*v) : sqlite::Value(sqlite::Null{});
}
// The current time as a stored value.
inline sqlite::Value nowSqlValue()
{
    return toSqlValue(DateTime::now());
}

template <typename T> struct IsOptional : std::false_type {
};
template <typename T> struct IsOptional<std::optional<T>> : std::true_type {
};

// Reads one field from a result row (a Statement on a row, or a ResultRow).
template <typename T, typename Source> T readValue(const Source &source, int column)
{
    if constexpr (std::is_same_v<T, QString>)
        return source.columnText(column);
    else if constexpr (std::is_same_v<T, std::int64_t>)
        return source.columnInt64(column);
    else if constexpr (std::is_same_v<T, double>)
        return source.columnDouble(column);
    else if constexpr (std::is_same_v<T, bool>)
        return source.columnInt64(column) != 0;
    else
        return DateTime::fromSecondsSinceEpoch(source.columnInt64(column), DateTime::Kind::Local);
}

[[noreturn]] void throwMissingColumn(const char *table, const ColumnSpec &column);

template <typename T, typename Source>
T readField(const Source &source, int column, const char *table, const ColumnSpec &spec)
{
    if constexpr (IsOptional<T>::value) {
        if (column < 0 || source.isNull(column))
            return std::nullopt;
        return readValue<typename T::value_type>(source, column);
    } else {
        if (column < 0 || source.isNull(column))
            throwMissingColumn(table, spec);
        return readValue<T>(source, column);
    }
}

// The SQL names of a definition's columns, made once.
template <typename Definition> const std::array<QString, Definition::columns.size()> &columnNames()
{
    static const auto names = [] {
        std::array<QString, Definition::columns.size()> out;
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = QString::fromLatin1(Definition::columns[i].name);
        return out;
    }();
    return names;
}

// Column definition: "name" TYPE NULL|NOT NULL [DEFAULT x] [constraint].
QString columnDefinition(const ColumnSpec &column);
// CREATE TABLE IF NOT EXISTS with every column in order and PRIMARY KEY ("id").
QString createTableSql(const char *table, std::span<const ColumnSpec> columns);
// The name in double quotes, inner quotes doubled.
QString quoteIdentifier(const QString &name);

constexpr bool equalText(const char *a, const char *b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// True when name is field written in snake case (gridColumns -> grid_columns).
constexpr bool isSnakeCaseOf(const char *name, const char *field)
{
    for (; *field; ++field) {
        const char c = *field;
        if (c >= 'A' && c <= 'Z') {
            if (*name++ != '_' || *name++ != c - 'A' + 'a')
                return false;
        } else if (*name++ != c) {
            return false;
        }
    }
    return *name == '\0';
}

template <typename Definition> consteval std::size_t columnIndexOf(const char *field)
{
    for (std::size_t i = 0; i < Definition::columns.size(); ++i)
        if (equalText(Definition::columns[i].field, field))
            return i;
    throw "no such column"; // not a constant expression: a compile error
}

// The facts every declaration must keep: the key is the text column id, column names are the
// fields in snake case, required columns have no default and NOT NULL ones have one.
template <typename Definition> consteval bool isSoundDefinition()
{
    const auto &columns = Definition::columns;
    if (columns.empty() || !equalText(columns[0].field, "id") || columns[0].kind != FieldKind::Text ||
        !columns[0].isRequiredOnInsert())
        return false;
    for (const ColumnSpec &column : columns) {
        if (!isSnakeCaseOf(column.name, column.field))
            return false;
        const bool hasDefault = column.defaultSql != nullptr;
        if (column.nullability == ColumnNullability::Required && hasDefault)
            return false;
        if (column.nullability == ColumnNullability::NotNull && !hasDefault)
            return false;
        if (column.hasLengthCheck() && column.kind != FieldKind::Text)
            return false;
    }
    return true;
}

} // namespace table_record

// ---- Generic record operations ----

// A row record or partial-update record declared with KIVORU_DECLARE_TABLE.
template <typename Record>
concept TableRecordType = requires
{
    typename Record::Definition;
    Record::members();
};

// Calls f(spec, value) for every field (or member) in column order.
template <TableRecordType Record, typename F> void forEachField(const Record &record, F &&f)
{
    constexpr auto members = Record::members();
    constexpr std::size_t count = std::tuple_size_v<decltype(members)>;
    static_assert(count == Record::Definition::columns.size());
    [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        (f(Record::Definition::columns[I], record.*std::get<I>(members)), ...);
    }
    (std::make_index_sequence<count>{});
}

template <TableRecordType Row> bool rowEquals(const Row &a, const Row &b)
{
    constexpr auto members = Row::members();
    return [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        return (table_record::valueEquals(a.*std::get<I>(members), b.*std::get<I>(members)) && ...);
    }
    (std::make_index_sequence<std::tuple_size_v<decltype(members)>>{});
}

template <TableRecordType Row> std::size_t rowHash(const Row &row)
{
    std::size_t seed = qHash(QLatin1String(Row::Definition::tableName));
    forEachField(row, [&](const ColumnSpec &, const auto &value) {
        seed = table_record::hashCombine(seed, table_record::valueHash(value));
    });
    return seed;
}

template <TableRecordType Row> QString rowText(const Row &row)
{
    QString out = QLatin1String(Row::Definition::rowName) + QLatin1Char('(');
    bool first = true;
    forEachField(row, [&](const ColumnSpec &spec, const auto &value) {
        if (!first)
            out += QLatin1String(", ");
        first = false;
        out += QLatin1String(spec.field) + QLatin1String(": ") + table_record::valueText(value);
    });
    return out + QLatin1Char(')');
}

template <TableRecordType Row> Json rowJson(const Row &row)
{
    Json out = Json::object();
    forEachField(row,
                 [&](const ColumnSpec &spec, const auto &value) { out[spec.field] = table_record::valueJson(value); });
    return out;
}

// Every field of a row as a column value (a row written whole).
template <TableRecordType Row> ColumnValues rowColumns(const Row &row)
{
    ColumnValues out;
    out.reserve(Row::Definition::columns.size());
    const auto &names = table_record::columnNames<typename Row::Definition>();
    std::size_t i = 0;
    forEachField(row, [&](const ColumnSpec &, const auto &value) {
        out.push_back({names[i++], table_record::toSqlValue(value)});
    });
    return out;
}

// The present members of a partial-update record, keyed by column name, in column order.
template <TableRecordType Companion> ColumnValues companionColumns(const Companion &companion)
{
    ColumnValues out;
    const auto &names = table_record::columnNames<typename Companion::Definition>();
    std::size_t i = 0;
    forEachField(companion, [&](const ColumnSpec &, const auto &member) {
        if (member.isPresent())
            out.push_back({names[i], table_record::toSqlValue(member.value())});
        ++i;
    });
    if (companion.rowid.isPresent())
        out.push_back({QStringLiteral("rowid"), sqlite::Value(companion.rowid.value())});
    return out;
}

// `after` with every member left out that `before` holds with an equal value (see valueEquals),
// so that an update with the result writes only what changed; rowid is left out too. A member
// present in `after` but absent in `before` stays.
template <TableRecordType Companion> Companion changedMembers(const Companion &before, Companion after)
{
    constexpr auto members = Companion::members();
    [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        const auto blankWhenEqual = [&](auto member) {
            auto &changed = after.*member;
            const auto &stored = before.*member;
            if (changed.isPresent() && stored.isPresent() && table_record::valueEquals(stored.value(), changed.value()))
                changed = absent;
        };
        (blankWhenEqual(std::get<I>(members)), ...);
    }
    (std::make_index_sequence<std::tuple_size_v<decltype(members)>>{});
    after.rowid = absent;
    return after;
}

namespace table_record {
template <typename T> QString memberText(const ColumnValue<T> &member)
{
    return member.isPresent() ? QLatin1String("Value(") + valueText(member.value()) + QLatin1Char(')')
                              : QStringLiteral("Value.absent()");
}
} // namespace table_record

// "BoardsCompanion(id: Value(b1), name: Value.absent(), ..., rowid: Value.absent())".
template <TableRecordType Companion> QString companionText(const Companion &companion)
{
    QString out = QLatin1String(Companion::Definition::companionName) + QLatin1Char('(');
    forEachField(companion, [&](const ColumnSpec &spec, const auto &member) {
        out += QLatin1String(spec.field) + QLatin1String(": ") + table_record::memberText(member) + QLatin1String(", ");
    });
    return out + QLatin1String("rowid: ") + table_record::memberText(companion.rowid) + QLatin1Char(')');
}

// ---- Row reader ----

// Reads rows of one table from a result, by column name. The names are looked up once, when
// the reader is made, so that reading many rows costs no more lookups. Source is a Statement
// (positioned on a row when read is called) or a ResultRow.
template <TableRecordType Row> class RowReader {
public:
    using Definition = typename Row::Definition;
    static constexpr std::size_t columnCount = Definition::columns.size();

    // tablePrefix: the result names its columns "<prefix>.<name>" (joined queries).
    template <typename Source> explicit RowReader(const Source &source, const QString &tablePrefix = {})
    {
        const auto &names = table_record::columnNames<Definition>();
        for (std::size_t i = 0; i < columnCount; ++i) {
            if (tablePrefix.isEmpty())
                m_index[i] = source.columnIndex(names[i]);
            else
                m_index[i] = source.columnIndex(QString(tablePrefix + QLatin1Char('.') + names[i]));
        }
    }

    template <typename Source> Row read(const Source &source) const
    {
        constexpr auto members = Row::members();
        return [&]<std::size_t... I>(std::index_sequence<I...>)
        {
            return Row{table_record::readField<
                std::remove_cvref_t<decltype(std::declval<const Row &>().*std::get<I>(members))>>(
                source, m_index[I], Definition::tableName, Definition::columns[I])...};
        }
        (std::make_index_sequence<columnCount>{});
    }

private:
    std::array<int, columnCount> m_index{};
};

// Reads every remaining row of a statement.
template <TableRecordType Row>
std::vector<Row> readAllRows(sqlite::Statement &statement, const QString &tablePrefix = {})
{
    const RowReader<Row> reader(statement, tablePrefix);
    std::vector<Row> rows;
    while (statement.step())
        rows.push_back(reader.read(statement));
    return rows;
}

// ---- Column objects ----

// One column of a descriptor, under the name the descriptor is used by in a query.
class ColumnRef {
public:
    ColumnRef(const ColumnSpec *spec, const QString &name, const QString &tableName)
        : m_spec(spec), m_name(name), m_tableName(tableName)
    {
    }

    const ColumnSpec &spec() const { return *m_spec; }
    // The SQL name ("grid_columns").
    const QString &name() const { return m_name; }
    // The field name ("gridColumns").
    QString fieldName() const { return QLatin1String(m_spec->field); }
    // The name of the table in the query: its alias, else its SQL name.
    const QString &tableName() const { return m_tableName; }
    // "grid_columns" in double quotes.
    QString escapedName() const { return table_record::quoteIdentifier(m_name); }
    // "boards"."grid_columns"
    QString qualifiedName() const
    {
        return table_record::quoteIdentifier(m_tableName) + QLatin1Char('.') + escapedName();
    }
    // The column definition of the CREATE TABLE and ADD COLUMN statements.
    QString definitionSql() const { return table_record::columnDefinition(*m_spec); }

    bool isNullable() const { return m_spec->isNullable(); }
    bool isRequiredOnInsert() const { return m_spec->isRequiredOnInsert(); }

private:
    const ColumnSpec *m_spec;
    QString m_name;
    QString m_tableName;
};

// A column whose field holds T; converts values of T to their stored form.
template <typename T> class Column : public ColumnRef {
public:
    using ValueType = T;
    using ColumnRef::ColumnRef;
    static sqlite::Value toSql(const T &value) { return table_record::toSqlValue(value); }
};

// ---- Table descriptor ----

// What every descriptor offers. Derived is the descriptor class (BoardsTable); it adds one
// column object per field.
template <typename Derived, typename Def, typename RowT, typename CompanionT> class TableDescriptor {
public:
    using Definition = Def;
    using Row = RowT;
    using Companion = CompanionT;
    static constexpr std::size_t columnCount = Def::columns.size();

    TableDescriptor(AppDatabase *database, const QString &alias)
        : m_database(database), m_tableName(QLatin1String(Def::tableName)),
          m_alias(alias.isEmpty() ? std::nullopt : std::optional<QString>(alias))
    {
        const auto &names = table_record::columnNames<Def>();
        m_columns.reserve(columnCount);
        for (std::size_t i = 0; i < columnCount; ++i)
            m_columns.emplace_back(&Def::columns[i], names[i], aliasedName());
    }

    AppDatabase *attachedDatabase() const { return m_database; }
    // The SQL name of the table.
    const QString &tableName() const { return m_tableName; }
    const std::optional<QString> &alias() const { return m_alias; }
    // The name in a query: the alias, else the SQL name.
    const QString &aliasedName() const { return m_alias ? *m_alias : m_tableName; }
    // The columns in column order.
    const std::vector<ColumnRef> &columnList() const { return m_columns; }
    std::vector<ColumnRef> primaryKey() const { return {m_columns.front()}; }
    // The same table under another name (the system uses "excluded"), bound to the same database.
    Derived createAlias(const QString &alias) const { return Derived(m_database, alias); }

    IntegrityResult validateIntegrity(const ColumnValues &values, bool isInserting) const
    {
        return table_record::checkIntegrity(Def::columns, values, isInserting);
    }
    IntegrityResult validateIntegrity(const Companion &companion, bool isInserting) const
    {
        return validateIntegrity(companionColumns(companion), isInserting);
    }
    IntegrityResult validateIntegrity(const Row &row, bool isInserting) const
    {
        return validateIntegrity(rowColumns(row), isInserting);
    }

    // One row record from a result row; for many rows make a RowReader once.
    template <typename Source> Row map(const Source &source, const QString &tablePrefix = {}) const
    {
        return RowReader<Row>(source, tablePrefix).read(source);
    }

    QString createTableSql() const { return table_record::createTableSql(Def::tableName, Def::columns); }

    // Equal when of the same descriptor type under the same name in the query.
    friend bool operator==(const TableDescriptor &a, const TableDescriptor &b)
    {
        return a.aliasedName() == b.aliasedName();
    }
    std::size_t hash() const { return table_record::hashCombine(qHash(aliasedName()), qHash(m_tableName)); }

protected:
    static constexpr const ColumnSpec *specOf(std::size_t index) { return &Def::columns[index]; }

private:
    AppDatabase *m_database;
    QString m_tableName;
    std::optional<QString> m_alias;
    std::vector<ColumnRef> m_columns;
};

// ---- Statements that write ----

enum class InsertMode { Insert, InsertOrReplace, InsertOrIgnore };

namespace table_record {
sqlite::Command insertSql(const QString &table, const ColumnValues &values, InsertMode mode);
// The insert, then ON CONFLICT ("id") DO UPDATE SET with the update values.
sqlite::Command upsertSql(const QString &table, const ColumnValues &insertValues, const ColumnValues &updateValues);
// Empty when there is nothing to write.
std::optional<sqlite::Command> updateSql(const QString &table, const ColumnValues &values, const QString &where,
                                         const std::vector<sqlite::Value> &whereArguments);
// Whether both lists write the same columns in the same order with bound values only (no SQL
// expression), so that one prepared statement made from either serves both.
bool sameBoundColumns(const ColumnValues &a, const ColumnValues &b);
} // namespace table_record

// An INSERT of the record's present members (absent ones take their defaults). Throws
// InvalidDataException when the record fails the insert check.
template <typename Table>
sqlite::Command insertCommand(const Table &table, const typename Table::Companion &companion,
                              InsertMode mode = InsertMode::Insert)
{
    table_record::throwIfInvalid(table.validateIntegrity(companion, true), [&] { return companionText(companion); });
    return table_record::insertSql(table.tableName(), companionColumns(companion), mode);
}

template <typename Table>
sqlite::Command insertCommand(const Table &table, const typename Table::Row &row, InsertMode mode = InsertMode::Insert)
{
    table_record::throwIfInvalid(table.validateIntegrity(row, true), [&] { return rowText(row); });
    return table_record::insertSql(table.tableName(), rowColumns(row), mode);
}

// An INSERT of raw column values; values given as SQL expressions pass the check unchecked.
template <typename Table>
sqlite::Command insertCommand(const Table &table, const ColumnValues &values, InsertMode mode = InsertMode::Insert)
{
    table_record::throwIfInvalid(table.validateIntegrity(values, true),
                                 [&] { return table_record::columnValuesText(values); });
    return table_record::insertSql(table.tableName(), values, mode);
}

// Inserts the record; when a row with its id exists, updates that row with onConflict's present
// members instead (the record's own, when not given). The update part is checked as an update.
template <typename Table>
sqlite::Command upsertCommand(const Table &table, const typename Table::Companion &companion,
                              const std::optional<typename Table::Companion> &onConflict = std::nullopt)
{
    const auto &update = onConflict ? *onConflict : companion;
    table_record::throwIfInvalid(table.validateIntegrity(companion, true), [&] { return companionText(companion); });
    table_record::throwIfInvalid(table.validateIntegrity(update, false), [&] { return companionText(update); });
    return table_record::upsertSql(table.tableName(), companionColumns(companion), companionColumns(update));
}

// An UPDATE of the record's present members on the rows that `where` selects (SQL with ?
// parameters, bound to whereArguments). Absent members are neither written nor checked. Empty
// when the record has no present member.
template <typename Table>
std::optional<sqlite::Command> updateCommand(const Table &table, const typename Table::Companion &companion,
                                             const QString &where = {},
                                             const std::vector<sqlite::Value> &whereArguments = {})
{
    table_record::throwIfInvalid(table.validateIntegrity(companion, false), [&] { return companionText(companion); });
    return table_record::updateSql(table.tableName(), companionColumns(companion), where, whereArguments);
}

template <typename Table>
std::optional<sqlite::Command> updateCommand(const Table &table, const ColumnValues &values, const QString &where = {},
                                             const std::vector<sqlite::Value> &whereArguments = {})
{
    table_record::throwIfInvalid(table.validateIntegrity(values, false),
                                 [&] { return table_record::columnValuesText(values); });
    return table_record::updateSql(table.tableName(), values, where, whereArguments);
}

} // namespace kivoru

// ---- Declaration macros ----

// The macro parameters below are field names and types, which parentheses would break.
// NOLINTBEGIN(bugprone-macro-parentheses)
//
// A table is declared as a column list macro whose every entry is
//   X(field, "column_name", Kind, Nullability, default, extra)
// Kind: Text, Integer, Real, Boolean, DateTime. Nullability: Required, NotNull, Nullable.
// default: an SQL literal ("4", "'top'", "1.0") or noDefault. extra: none, length(min, max),
// maxLength(max) or constraint("REFERENCES boards (id)").

#define KIVORU_TABLE_FIELD_TYPE(kind, nullability)                                                                     \
    ::kivoru::FieldType<::kivoru::FieldKind::kind, ::kivoru::ColumnNullability::nullability>

#define KIVORU_TABLE_SPEC(field, column, kind, nullability, def, extra)                                                \
    ::kivoru::ColumnSpec{#field, column, ::kivoru::FieldKind::kind, ::kivoru::ColumnNullability::nullability,          \
                         def,    extra},

#define KIVORU_TABLE_ROW_FIELD(field, column, kind, nullability, def, extra)                                           \
    KIVORU_TABLE_FIELD_TYPE(kind, nullability) field;

#define KIVORU_TABLE_COMPANION_MEMBER(field, column, kind, nullability, def, extra)                                    \
    ::kivoru::ColumnValue<KIVORU_TABLE_FIELD_TYPE(kind, nullability)> field;

#define KIVORU_TABLE_MEMBER_POINTER(field, column, kind, nullability, def, extra) &Self::field,

#define KIVORU_TABLE_DESCRIPTOR_COLUMN(field, column, kind, nullability, def, extra)                                   \
    const ::kivoru::Column<KIVORU_TABLE_FIELD_TYPE(kind, nullability)> field{                                          \
        specOf(::kivoru::table_record::columnIndexOf<Definition>(#field)),                                             \
        ::kivoru::table_record::columnNames<Definition>()[::kivoru::table_record::columnIndexOf<Definition>(#field)],  \
        aliasedName()};

// The insert form's required arguments: one plain member per Required column.
#define KIVORU_TABLE_INSERT_ARG_Required(field, kind) KIVORU_TABLE_FIELD_TYPE(kind, Required) field;
#define KIVORU_TABLE_INSERT_ARG_NotNull(field, kind)
#define KIVORU_TABLE_INSERT_ARG_Nullable(field, kind)
#define KIVORU_TABLE_INSERT_ARG(field, column, kind, nullability, def, extra)                                          \
    KIVORU_TABLE_INSERT_ARG_##nullability(field, kind)

#define KIVORU_TABLE_INSERT_SET_Required(field) record.field = std::move(required.field);
#define KIVORU_TABLE_INSERT_SET_NotNull(field)
#define KIVORU_TABLE_INSERT_SET_Nullable(field)
#define KIVORU_TABLE_INSERT_SET(field, column, kind, nullability, def, extra)                                          \
    KIVORU_TABLE_INSERT_SET_##nullability(field)

// Insert form: insert({required columns}, {other members}).
#define KIVORU_TABLE_INSERT_FORM_withInsert(CompanionName, COLUMNS)                                                    \
    struct Required {                                                                                                  \
        COLUMNS(KIVORU_TABLE_INSERT_ARG)                                                                               \
    };                                                                                                                 \
    static CompanionName insert(Required required, CompanionName others = {})                                          \
    {                                                                                                                  \
        CompanionName record = std::move(others);                                                                      \
        COLUMNS(KIVORU_TABLE_INSERT_SET)                                                                               \
        record.rowid = ::kivoru::absent;                                                                               \
        return record;                                                                                                 \
    }
#define KIVORU_TABLE_INSERT_FORM_noInsert(CompanionName, COLUMNS)

// Copy-with: a copy with one member replaced (absent makes it absent); chain for several.
#define KIVORU_TABLE_COPY_WITH_withCopyWith(CompanionName)                                                             \
    template <typename T>                                                                                              \
    CompanionName copyWith(::kivoru::ColumnValue<T> CompanionName::*member,                                            \
                           std::type_identity_t<::kivoru::ColumnValue<T>> value) const                                 \
    {                                                                                                                  \
        CompanionName copy = *this;                                                                                    \
        copy.*member = std::move(value);                                                                               \
        copy.rowid = ::kivoru::absent;                                                                                 \
        return copy;                                                                                                   \
    }
#define KIVORU_TABLE_COPY_WITH_noCopyWith(CompanionName)

// Declares a table's definition, partial-update record, row record and descriptor.
#define KIVORU_DECLARE_TABLE(DefinitionName, RowName, CompanionName, DescriptorName, sqlName, COLUMNS, insertForm,     \
                             copyWithForm)                                                                             \
    struct DefinitionName : ::kivoru::TableDeclarationTerms {                                                          \
        static constexpr const char *tableName = sqlName;                                                              \
        static constexpr const char *rowName = #RowName;                                                               \
        static constexpr const char *companionName = #CompanionName;                                                   \
        static constexpr std::array columns{COLUMNS(KIVORU_TABLE_SPEC)};                                               \
    };                                                                                                                 \
    static_assert(::kivoru::table_record::isSoundDefinition<DefinitionName>());                                        \
                                                                                                                       \
    struct CompanionName {                                                                                             \
        using Self = CompanionName;                                                                                    \
        using Definition = DefinitionName;                                                                             \
        COLUMNS(KIVORU_TABLE_COMPANION_MEMBER)                                                                         \
        /* Never set by this program; kept so that the record names every member. */                                   \
        ::kivoru::ColumnValue<std::int64_t> rowid;                                                                     \
                                                                                                                       \
        static constexpr auto members() { return std::tuple{COLUMNS(KIVORU_TABLE_MEMBER_POINTER)}; }                   \
        ::kivoru::ColumnValues toColumns() const { return ::kivoru::companionColumns(*this); }                         \
        QString toString() const { return ::kivoru::companionText(*this); }                                            \
        KIVORU_TABLE_INSERT_FORM_##insertForm(CompanionName, COLUMNS) KIVORU_TABLE_COPY_WITH_                          \
            ##copyWithForm(CompanionName)                                                                              \
    };                                                                                                                 \
                                                                                                                       \
    struct RowName {                                                                                                   \
        using Self = RowName;                                                                                          \
        using Definition = DefinitionName;                                                                             \
        COLUMNS(KIVORU_TABLE_ROW_FIELD)                                                                                \
                                                                                                                       \
        static constexpr auto members() { return std::tuple{COLUMNS(KIVORU_TABLE_MEMBER_POINTER)}; }                   \
        friend bool operator==(const RowName &a, const RowName &b) { return ::kivoru::rowEquals(a, b); }               \
        std::size_t hash() const { return ::kivoru::rowHash(*this); }                                                  \
        QString toString() const { return ::kivoru::rowText(*this); }                                                  \
        ::kivoru::Json toJson() const { return ::kivoru::rowJson(*this); }                                             \
    };                                                                                                                 \
                                                                                                                       \
    class DescriptorName : public ::kivoru::TableDescriptor<DescriptorName, DefinitionName, RowName, CompanionName> {  \
    public:                                                                                                            \
        explicit DescriptorName(::kivoru::AppDatabase *database = nullptr, const QString &alias = {})                  \
            : TableDescriptor(database, alias)                                                                         \
        {                                                                                                              \
        }                                                                                                              \
        COLUMNS(KIVORU_TABLE_DESCRIPTOR_COLUMN)                                                                        \
    };

// std::hash for a row record or descriptor, at global scope.
#define KIVORU_TABLE_STD_HASH(Type)                                                                                    \
    template <> struct std::hash<::kivoru::Type> {                                                                     \
        std::size_t operator()(const ::kivoru::Type &value) const noexcept { return value.hash(); }                    \
    };

// NOLINTEND(bugprone-macro-parentheses)
