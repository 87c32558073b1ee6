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
    if (const Json *board = json::member(object, "board"))
        snapshot.board = BoardEntity::fromJson(*board);
    if (const Json *list = undoSnapshotArray(object, "createdBoardIds")) {
        std::vector<QString> ids;
        ids.reserve(list->size());
        for (const Json &id : *list) {
            if (!id.is_string())
                throw JsonTypeError("a created board id is not a text");
            ids.push_back(QString::fromStdString(id.get<std::string>()));
        }
        snapshot.createdBoardIds = std::move(ids);
    }
    return snapshot;
}

UndoSnapshot UndoSnapshot::fromJsonString(const QString &text)
{
    const Json parsed = Json::parse(text.toStdString(), nullptr, false);
    if (parsed.is_discarded())
        throw JsonFormatError("the snapshot is not JSON text");
    return fromJson(parsed);
}

} // namespace kivoru
