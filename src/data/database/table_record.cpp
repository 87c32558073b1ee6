/*
 * Turns column descriptions and lists of column values into SQL, checks and readable text. The
 * command builders write one question mark per plain value and collect the arguments in the same
 * left-to-right order, which is what binding by position relies on. The integrity check works on
 * the same value lists and gathers its failures, which can then be thrown as one exception.
 */
#include "data/database/table_record.h"

#include <charconv>
#include <cmath>

namespace kivoru {

InvalidDataException::InvalidDataException(const QString &message) : std::runtime_error(message.toStdString()) {}

namespace table_record {
namespace {

// Looks at the cursor first and scans the whole list only on a miss. A miss leaves the cursor in
// place: with columns id, title, color and values id, color, title is scanned for and not found,
// then color matches at the cursor. The result points into values.
const ColumnWrite *findWrite(const ColumnValues &values, QLatin1String name, std::size_t &cursor)
{
    // Records give their values in column order, so the next one is nearly always the match.
    if (cursor < values.size() && values[cursor].column == name)
        return &values[cursor++];
    for (const ColumnWrite &write : values)
        if (write.column == name)
            return &write;
    return nullptr;
}

// A negative limit means no limit, and both limits are themselves allowed lengths: with a maximum
// of 5, a length of 5 passes and 6 fails. A character outside the basic plane, such as most emoji,
// counts as 2.
QString lengthFailure(const ColumnSpec &column, qsizetype length)
{
    // Length counts UTF-16 code units, as QString does.
    if (column.extra.minLength >= 0 && length < column.extra.minLength)
        return QStringLiteral("Must at least be %1 characters long.").arg(column.extra.minLength);
    if (column.extra.maxLength >= 0 && length > column.extra.maxLength)
        return QStringLiteral("Must at most be %1 characters long.").arg(column.extra.maxLength);
    return {};
}

const char *sqlTypeOf(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Text:
        return "TEXT";
    case FieldKind::Real:
        return "REAL";
    case FieldKind::Integer:
    case FieldKind::Boolean:
    case FieldKind::DateTime:
        break;
    }
    return "INTEGER";
}

// Appends "?" for a plain value or the expression's text, and their arguments.
QString placeholder(const ColumnWrite &write, std::vector<sqlite::Value> &arguments)
{
    if (const auto *value = std::get_if<sqlite::Value>(&write.value)) {
        arguments.push_back(*value);
        return QStringLiteral("?");
    }
    // The parentheses keep the expression one operand wherever it is placed. Its own question
    // marks stay in the text, so its arguments must join the list at this point.
    const auto &expression = std::get<SqlExpression>(write.value);
    arguments.insert(arguments.end(), expression.arguments.begin(), expression.arguments.end());
    return QLatin1Char('(') + expression.sql + QLatin1Char(')');
}

QString setList(const ColumnValues &values, std::vector<sqlite::Value> &arguments)
{
    QStringList parts;
    for (const ColumnWrite &write : values)
        parts << quoteIdentifier(write.column) + QLatin1String(" = ") + placeholder(write, arguments);
    return parts.join(QLatin1String(", "));
}

} // namespace

// Goes through all columns and gathers every failure instead of stopping at the first. A missing
// value counts only on insert; an update may leave columns out. Values that name no known column
// are not reported.
IntegrityResult checkIntegrity(std::span<const ColumnSpec> columns, const ColumnValues &values, bool isInserting)
{
    IntegrityResult result;
    std::size_t cursor = 0;
    for (const ColumnSpec &column : columns) {
        const auto fail = [&](const QString &message) {
            result.failures.push_back({QString::fromLatin1(column.field), message});
        };
        const ColumnWrite *write = findWrite(values, QLatin1String(column.name), cursor);
        if (!write) {
            if (isInserting && column.isRequiredOnInsert())
                fail(QString::fromLatin1(requiredMessage));
            continue;
        }
        const auto *value = std::get_if<sqlite::Value>(&write->value);
        if (!value)
            continue; // SQL expressions are SQLite's to check
        if (sqlite::isNull(*value)) {
            if (!column.isNullable())
                fail(QString::fromLatin1(notNullableMessage));
            continue;
        }
        if (column.hasLengthCheck()) {
            // Limits apply to text only; a value of another type passes unmeasured.
            if (const auto *text = std::get_if<QString>(value)) {
                const QString failure = lengthFailure(column, text->size());
                if (!failure.isEmpty())
                    fail(failure);
            }
        }
    }
    return result;
}

QString invalidDataMessage(const QString &recordText, const IntegrityResult &result)
{
    QString message = QLatin1String("Sorry, ") + recordText + QLatin1String(" cannot be used for that because: \n");
    for (const IntegrityFailure &failure : result.failures)
        message +=
            QStringLiteral("\u2022 ") + failure.field + QLatin1String(": ") + failure.message + QLatin1Char('\n');
    return message;
}

void throwInvalidData(const IntegrityResult &result, const QString &recordText)
{
    throw InvalidDataException(invalidDataMessage(recordText, result));
}

QString columnValuesText(const ColumnValues &values)
{
    QStringList parts;
    for (const ColumnWrite &write : values) {
        const auto *value = std::get_if<sqlite::Value>(&write.value);
        // An expression shows as its SQL text, without its arguments.
        parts << write.column + QLatin1String(": ") +
                     (value ? sqlite::describe(*value) : std::get<SqlExpression>(write.value).sql);
    }
    return QLatin1String("ColumnValues(") + parts.join(QLatin1String(", ")) + QLatin1Char(')');
}

// Gives whole numbers a decimal part and leaves very large ones in exponent form: 3 gives "3.0",
// 0.1 gives "0.1" and 1e21 gives "1e+21".
QString valueText(double v)
{
    if (std::isnan(v))
        return QStringLiteral("NaN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char buffer[400];
    // Fixed notation is kept for whole numbers below 1e21, so 1e20 is written out in digits; other
    // values take the shortest text that reads back as the same double.
    const bool whole = v == std::trunc(v) && std::fabs(v) < 1e21;
    const auto end = whole ? std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed).ptr
                           : std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
    QString text = QString::fromLatin1(buffer, end - buffer);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QLatin1String(".0");
    return text;
}

QString valueText(const DateTime &v)
{
    const DateTime::Fields f = v.toLocal().fields();
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d.%03d", f.year, f.month, f.day, f.hour, f.minute, f.second,
                             f.microsecond / 1000);
}

void throwMissingColumn(const char *table, const ColumnSpec &column)
{
    throw RowReadError(std::string("The result lacks a value for the required column \"") + column.name + "\" of " +
                       table);
}

// A quote inside the name is doubled, so that it cannot end the identifier: a"b becomes "a""b".
QString quoteIdentifier(const QString &name)
{
    QString escaped = name;
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// A required boolean "done" with default 0 gives "done" INTEGER NOT NULL DEFAULT 0 CHECK ("done"
// IN (0, 1)). The default and the constraint are inserted as SQL text, so a text default must
// bring its own quotes.
QString columnDefinition(const ColumnSpec &column)
{
    const QString name = quoteIdentifier(QString::fromLatin1(column.name));
    QString out = name + QLatin1Char(' ') + QLatin1String(sqlTypeOf(column.kind)) +
                  (column.isNullable() ? QLatin1String(" NULL") : QLatin1String(" NOT NULL"));
    if (column.defaultSql)
        out += QLatin1String(" DEFAULT ") + QString::fromUtf8(column.defaultSql);
    // SQLite has no boolean type, so the check holds the integer to 0 or 1. It takes the place of
    // the column's own constraint; NULL still passes it where the column allows NULL.
    if (column.kind == FieldKind::Boolean)
        out += QLatin1String(" CHECK (") + name + QLatin1String(" IN (0, 1))");
    else if (column.extra.constraint)
        out += QLatin1Char(' ') + QString::fromUtf8(column.extra.constraint);
    return out;
}

// The primary key is fixed, so the columns must include one named id.
QString createTableSql(const char *table, std::span<const ColumnSpec> columns)
{
    QStringList definitions;
    for (const ColumnSpec &column : columns)
        definitions << columnDefinition(column);
    return QLatin1String("CREATE TABLE IF NOT EXISTS ") + QLatin1String(table) + QLatin1String(" (") +
           definitions.join(QLatin1String(", ")) + QLatin1String(", PRIMARY KEY (\"id\"))");
}

sqlite::Command insertSql(const QString &table, const ColumnValues &values, InsertMode mode)
{
    sqlite::Command command;
    QString verb = QStringLiteral("INSERT");
    if (mode == InsertMode::InsertOrReplace)
        verb = QStringLiteral("INSERT OR REPLACE");
    else if (mode == InsertMode::InsertOrIgnore)
        verb = QStringLiteral("INSERT OR IGNORE");
    // SQLite does not accept an empty column list, so a row made of defaults needs its own form.
    if (values.empty()) {
        command.sql = verb + QLatin1String(" INTO ") + quoteIdentifier(table) + QLatin1String(" DEFAULT VALUES");
        return command;
    }
    QStringList names;
    QStringList placeholders;
    for (const ColumnWrite &write : values) {
        names << quoteIdentifier(write.column);
        placeholders << placeholder(write, command.arguments);
    }
    command.sql = verb + QLatin1String(" INTO ") + quoteIdentifier(table) + QLatin1String(" (") +
                  names.join(QLatin1String(", ")) + QLatin1String(") VALUES (") +
                  placeholders.join(QLatin1String(", ")) + QLatin1Char(')');
    return command;
}

// Only a clash on id turns into an update; a clash on another unique column still fails.
sqlite::Command upsertSql(const QString &table, const ColumnValues &insertValues, const ColumnValues &updateValues)
{
    sqlite::Command command = insertSql(table, insertValues, InsertMode::Insert);
    if (updateValues.empty()) {
        command.sql += QLatin1String(" ON CONFLICT (\"id\") DO NOTHING");
        return command;
    }
    // The update's arguments are appended after the insert's, as its question marks come later in
    // the text: 3 inserted and 2 updated values make 5 arguments, the inserted ones first.
    command.sql += QLatin1String(" ON CONFLICT (\"id\") DO UPDATE SET ") + setList(updateValues, command.arguments);
    return command;
}

// No values means no command, since SET cannot be empty. An empty condition updates every row, and
// whereArguments are then left out to keep the argument count equal to the question marks.
std::optional<sqlite::Command> updateSql(const QString &table, const ColumnValues &values, const QString &where,
                                         const std::vector<sqlite::Value> &whereArguments)
{
    if (values.empty())
        return std::nullopt;
    sqlite::Command command;
    command.sql =
        QLatin1String("UPDATE ") + quoteIdentifier(table) + QLatin1String(" SET ") + setList(values, command.arguments);
    if (!where.isEmpty()) {
        command.sql += QLatin1String(" WHERE ") + where;
        command.arguments.insert(command.arguments.end(), whereArguments.begin(), whereArguments.end());
    }
    return command;
}

// True means that both lists produce the same SQL text and differ at most in what is bound. Order
// matters, and an expression on either side gives false because its text becomes part of the SQL.
bool sameBoundColumns(const ColumnValues &a, const ColumnValues &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].column != b[i].column || !std::holds_alternative<sqlite::Value>(a[i].value) ||
            !std::holds_alternative<sqlite::Value>(b[i].value))
            return false;
    }
    return true;
}

} // namespace table_record
} // namespace kivoru
