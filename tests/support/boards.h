#pragma once

// Board values for the screen tests.

#include "core/date_time.h"
#include "domain/board_entity.h"

#include <QString>

#include <memory>

namespace kivoru::test {

// A board named "Board <id>", four columns by two rows, made and last changed at second 1;
// `changes` alter any of it.
inline BoardEntity boardValue(const QString &id, const BoardEntityChanges &changes = {})
{
    const BoardEntity base{.id = id,
                           .name = QStringLiteral("Board ") + id,
                           .gridColumns = 4,
                           .gridRows = 2,
                           .createdAt = DateTime::fromSecondsSinceEpoch(1),
                           .updatedAt = DateTime::fromSecondsSinceEpoch(1)};
    return base.copyWith(changes);
}

// The same board, shared as the providers hand boards out.
inline BoardEntityPtr sharedBoard(const QString &id, const BoardEntityChanges &changes = {})
{
    return std::make_shared<const BoardEntity>(boardValue(id, changes));
}

// A board with its name, made and last changed now, as the home screen lists them.
inline BoardEntity namedBoard(const QString &id, const QString &name, const BoardEntityChanges &changes = {})
{
    const BoardEntity plain{.id = id, .name = name, .createdAt = DateTime::now(), .updatedAt = DateTime::now()};
    return plain.copyWith(changes);
}

} // namespace kivoru::test
