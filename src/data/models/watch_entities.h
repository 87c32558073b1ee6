#pragma once

// Change streams of entities over watched queries. A watched query emits its whole result after
// every committed write to its table, changed or not; this keeps such repeats from the screens
// and hands out the very same entity object again for a row that did not change, so that a
// screen can tell unchanged items by identity and only changed rows pay for the mapping.

#include "core/stream.h"
#include "core/unhandled_error.h"

#include <QHash>
#include <QString>

#include <algorithm>
#include <functional>
#include <memory>
#include <ranges>
#include <type_traits>
#include <utility>
#include <vector>

namespace kivoru {

namespace detail {

// The entity type that a mapping function's result stands for: a shared pointer to it, or the
// entity by value.
template <typename Mapped> struct MappedEntity {
    using type = Mapped;
    static std::shared_ptr<const type> share(Mapped &&value) { return std::make_shared<const type>(std::move(value)); }
};
template <typename E> struct MappedEntity<std::shared_ptr<E>> {
    using type = std::remove_const_t<E>;
    static std::shared_ptr<const type> share(std::shared_ptr<E> &&value) { return std::move(value); }
};

} // namespace detail

// Lists of entities for the lists of rows that `source` emits.
//
// - `keyOf(row)` gives the row's key as text; `toEntity(row)` makes its entity (a
//   std::shared_ptr<const Entity>, or an Entity by value).
// - Rows compare with their operator== (every column). A list equal to the one just before it is
//   dropped before anything else happens; the first list never is.
// - Each listener has its own source subscription, repeat filter and cache of (row, entity) per
//   key, holding exactly the rows of the last list emitted to it. A row equal to its cached row
//   keeps the cached entity; any other row is mapped anew. Two listeners never share entities.
// - The result has the order and length of the row list. Two rows of one list with the same key
//   are each compared with the cache from before the list; the later one stays in the cache.
// - A source error reaches the listener as an error event and the subscription goes on, with
//   the cache as it was. A failing keyOf or toEntity drops that list (nothing emitted, the cache
//   unchanged) and the error goes to reportUnhandledError(), not to the listener.
// - Pause, resume and cancel pass to the source subscription; done closes the listener's stream.
template <typename RowList, typename KeyFn, typename MapFn>
auto watchEntities(Stream<RowList> source, KeyFn keyOf, MapFn toEntity)
{
    using Row = std::ranges::range_value_t<RowList>;
    using Mapped = std::decay_t<std::invoke_result_t<MapFn &, const Row &>>;
    using Entity = typename detail::MappedEntity<Mapped>::type;
    using EntityPtr = std::shared_ptr<const Entity>;
    using EntityList = std::vector<EntityPtr>;

    struct CacheEntry {
        Row row;
        EntityPtr entity;
    };
    using Cache = QHash<QString, CacheEntry>;

    Stream<RowList> distinctSource =
        source.distinct([](const RowList &a, const RowList &b) { return std::ranges::equal(a, b); });

    return Stream<EntityList>([distinctSource, keyOf, toEntity](const StreamSink<EntityList> &sink) {
        auto cache = std::make_shared<Cache>();
        sink.bind(distinctSource.listen(
            [sink, cache, keyOf, toEntity](const RowList &rows) {
                Cache next;
                EntityList entities;
                entities.reserve(std::ranges::size(rows));
                try {
                    for (const Row &row : rows) {
                        QString key = std::invoke(keyOf, row);
                        EntityPtr entity;
                        auto cached = cache->constFind(key);
                        if (cached != cache->cend() && cached->row == row)
                            entity = cached->entity;
                        else
                            entity = detail::MappedEntity<Mapped>::share(std::invoke(toEntity, row));
                        entities.push_back(entity);
                        next.insert(std::move(key), CacheEntry{row, std::move(entity)});
                    }
                } catch (...) {
                    reportUnhandledError(std::current_exception());
                    return;
                }
                *cache = std::move(next);
                sink.add(std::move(entities));
            },
            [sink](std::exception_ptr error) { sink.addError(std::move(error)); }, [sink] { sink.close(); }));
    });
}

} // namespace kivoru
