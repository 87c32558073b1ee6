/*
 * Writes undo snapshots as JSON text and reads them back along two paths. The full path parses the
 * text into a Json value, from which fromJson builds the tiles, the board and the created ids. The
 * coverage path sends parser events to UndoCoverageReader, which follows the nesting with a depth
 * counter and keeps only ids, so no Json tree is built. Failures leave both paths as exceptions,
 * never as a partly filled snapshot.
 */
#include "domain/models/undo_snapshot.h"

#include <string>

namespace kivoru {

namespace {

// The array under `key`, or nullptr when the key is missing or null.
const Json *undoSnapshotArray(const Json &object, const char *key)
{
    const Json *value = json::member(object, key);
    if (value && !value->is_array())
        throw JsonTypeError(std::string("snapshot member \"") + key + "\" is not an array");
    return value;
}

// The board and the created board ids of a snapshot object.
void readBoardAndCreatedIds(const Json &object, UndoSnapshot &snapshot)
{
    if (const Json *board = json::member(object, "board"))
        snapshot.board = BoardEntity::fromJson(*board);
    if (const Json *list = undoSnapshotArray(object, "createdBoardIds")) {
        // An empty array still sets the field, to an empty list; only a missing or null key leaves
        // it absent.
        std::vector<QString> ids;
        ids.reserve(list->size());
        for (const Json &id : *list) {
            if (!id.is_string())
                throw JsonTypeError("a created board id is not a text");
            ids.push_back(QString::fromStdString(id.get<std::string>()));
        }
        snapshot.createdBoardIds = std::move(ids);
    }
}

// Reads which rows a snapshot covers straight from the parser's events, building no value: the
// tile ids (of the "tiles" array's objects, their other members skipped) and the created board
// ids, with the checks fromJson makes of them.
class UndoCoverageReader {
public:
    // Filled as events arrive, so it is complete only once the parse has ended without throwing.
    UndoSnapshot snapshot;

    bool null() { return scalar(nullptr, true); }
    bool boolean(bool) { return scalar(nullptr, false); }
    bool number_integer(Json::number_integer_t) { return scalar(nullptr, false); }
    bool number_unsigned(Json::number_unsigned_t) { return scalar(nullptr, false); }
    bool number_float(Json::number_float_t, const Json::string_t &) { return scalar(nullptr, false); }
    bool string(Json::string_t &value) { return scalar(&value, false); }
    bool binary(Json::binary_t &) { return scalar(nullptr, false); }
    bool start_object(std::size_t) { return open(false); }
    bool start_array(std::size_t) { return open(true); }
    bool end_object()
    {
        --m_depth;
        // The depth has already been lowered, so 2 here means that a tile has just closed; objects
        // nested in a tile end at 3 or more.
        if (m_depth == 2 && m_top == Member::tiles) {
            if (!m_tileId)
                throw JsonTypeError("a tile of the snapshot has no id");
            // The id is stored only at the end of the tile, because "id" may stand anywhere among
            // its members.
            snapshot.tiles->push_back(TileEntity{.id = *m_tileId});
        }
        return true;
    }
    bool end_array()
    {
        --m_depth;
        return true;
    }
    bool key(Json::string_t &name)
    {
        // Only keys at depth 1 and 3 matter. A key "id" deeper inside a tile, as in
        // {"id":"a","x":{"id":5}}, is ignored and the tile keeps "a".
        if (m_depth == 1)
            m_top = name == "tiles" ? Member::tiles : name == "createdBoardIds" ? Member::createdIds : Member::other;
        else if (m_depth == 3 && m_top == Member::tiles)
            m_idNext = name == "id";
        return true;
    }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &)
    {
        // Throwing here means that the parser's return value need not be checked.
        throw JsonFormatError("the snapshot is not JSON text");
    }

private:
    enum class Member { other, tiles, createdIds };

    // A value that is not an array where the member must be one.
    void refuseAsList() const
    {
        if (m_top == Member::tiles)
            throw JsonTypeError("snapshot member \"tiles\" is not an array");
        if (m_top == Member::createdIds)
            throw JsonTypeError("snapshot member \"createdBoardIds\" is not an array");
    }
    // A value that is not what an element of the member's list must be.
    void refuseAsElement() const
    {
        if (m_top == Member::tiles)
            throw JsonTypeError("a tile of the snapshot is not an object");
        if (m_top == Member::createdIds)
            throw JsonTypeError("a created board id is not a text");
    }
    void refuseAsTileId() const
    {
        if (m_depth == 3 && m_top == Member::tiles && m_idNext)
            throw JsonTypeError("a tile id of the snapshot is not a text");
    }

    // Handles the start of an object or array, with checks made against the depth before it is
    // raised. For {"tiles":[{"id":"a"}]} the root opens at 0, the list at 1 and the tile at 2, so
    // the id arrives at 3.
    bool open(bool array)
    {
        if (m_depth == 0 && array)
            throw JsonTypeError("snapshot is not an object");
        if (m_depth == 1 && !array)
            refuseAsList();
        // The list is created when its array opens, so "tiles":[] gives an empty list rather than
        // an absent one. A repeated key starts the list afresh.
        if (m_depth == 1 && array && m_top == Member::tiles)
            snapshot.tiles.emplace();
        if (m_depth == 1 && array && m_top == Member::createdIds)
            snapshot.createdBoardIds.emplace();
        // For members other than the two lists the refusal does nothing, which lets the board's
        // contents pass unread.
        if (m_depth == 2 && (array || m_top == Member::createdIds))
            refuseAsElement();
        // Clears the previous tile's id, which a tile without one would otherwise inherit.
        if (m_depth == 2 && m_top == Member::tiles)
            m_tileId.reset();
        refuseAsTileId();
        m_idNext = false;
        ++m_depth;
        return true;
    }

    bool scalar(const Json::string_t *text, bool isNull)
    {
        if (m_depth == 0)
            throw JsonTypeError("snapshot is not an object");
        // A null member is accepted and leaves its field absent, as in fromJson.
        if (m_depth == 1 && !isNull)
            refuseAsList();
        if (m_depth == 2) {
            if (m_top == Member::createdIds && text)
                snapshot.createdBoardIds->push_back(QString::fromStdString(*text));
            else
                refuseAsElement();
        }
        // A null id clears the stored one, so the tile is refused as having no id when it closes;
        // numbers and booleans are refused at once.
        if (m_depth == 3 && m_top == Member::tiles && m_idNext) {
            if (text)
                m_tileId = QString::fromStdString(*text);
            else if (isNull)
                m_tileId.reset();
            else
                refuseAsTileId();
        }
        m_idNext = false;
        return true;
    }

    // Containers open around the next event: 1 inside the snapshot, 2 inside one of its
    // members, 3 inside a tile.
    int m_depth = 0;
    // Holds the depth 1 member being read; it stays unchanged through all the nesting below that
    // member.
    Member m_top = Member::other;
    // The next value is a tile's "id".
    bool m_idNext = false;
    // The id of the tile being read, empty until a text id has been seen.
    std::optional<QString> m_tileId;
};

} // namespace

Json UndoSnapshot::toJson() const
{
    Json j = Json::object();
    if (tiles) {
        Json list = Json::array();
        for (const TileEntity &tile : *tiles)
            list.push_back(tile.toJson());
        j["tiles"] = std::move(list);
    }
    if (board)
        j["board"] = board->toJson();
    // An empty list is not written, so it comes back as absent after a round trip, whereas an
    // empty tile list survives.
    if (createdBoardIds && !createdBoardIds->empty()) {
        Json ids = Json::array();
        for (const QString &id : *createdBoardIds)
            ids.push_back(id.toStdString());
        j["createdBoardIds"] = std::move(ids);
    }
    return j;
}

QString UndoSnapshot::toJsonString() const
{
    return QString::fromStdString(toJson().dump());
}

UndoSnapshot UndoSnapshot::fromJson(const Json &object)
{
    json::requireObject(object, "snapshot");
    UndoSnapshot snapshot;
    if (const Json *list = undoSnapshotArray(object, "tiles")) {
        std::vector<TileEntity> read;
        read.reserve(list->size());
        for (const Json &tile : *list)
            read.push_back(TileEntity::fromJson(tile));
        snapshot.tiles = std::move(read);
    }
    readBoardAndCreatedIds(object, snapshot);
    return snapshot;
}

UndoSnapshot UndoSnapshot::fromJsonString(const QString &text)
{
    return fromJsonUtf8(text.toStdString());
}

UndoSnapshot UndoSnapshot::fromJsonUtf8(std::string_view text)
{
    // With exceptions turned off the parser returns a discarded value on bad text, which is then
    // reported as the program's own error type.
    const Json parsed = Json::parse(text, nullptr, false);
    if (parsed.is_discarded())
        throw JsonFormatError("the snapshot is not JSON text");
    return fromJson(parsed);
}

// The board is not checked here, so a text whose board fromJson would refuse can still give its
// coverage.
UndoSnapshot UndoSnapshot::coverageFromJsonUtf8(std::string_view text)
{
    UndoCoverageReader reader;
    Json::sax_parse(text, &reader);
    return reader.snapshot;
}

} // namespace kivoru
