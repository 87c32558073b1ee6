/*
 * Holds the sync's decisions as plain functions over values they are given, with no storage or
 * network. Board decisions rest on two comparisons: local change times against the last sync
 * stamp, and the server's stamp against the revision this device knows. The revision a push would
 * send ties the two together, because it lets a device recognise its own push in the manifest. The
 * remaining functions check or build media paths and convert tiles and times on their way in or
 * out.
 */
#include "data/services/board_sync_rules.h"

#include "data/database/board_dao.h"

#include <algorithm>
#include <cstring>

namespace kivoru {

bool hasUnpushedChanges(const BoardEntity &board)
{
    if (!board.lastSyncedAt)
        return true;
    // Strictly later counts: a change stamped at exactly the sync time reads as already synced,
    // which is why a pull stamps own boards a second early.
    const std::int64_t synced = board.lastSyncedAt->microsecondsSinceEpoch();
    return board.updatedAt.microsecondsSinceEpoch() > synced ||
           (board.deletedAt && board.deletedAt->microsecondsSinceEpoch() > synced);
}

bool isOwnSyncableBoard(const BoardEntity &board)
{
    return !board.remoteRole && !board.isLocked && board.description != QLatin1String(BoardDao::packDescription);
}

std::int64_t pushRevisionUs(const BoardEntity &board)
{
    // With an update time of 100 and a known revision of 250 the push sends 251; with a revision
    // of 90, or none, it sends 100.
    const std::int64_t updated = board.updatedAt.microsecondsSinceEpoch();
    if (board.serverRevisionUs && *board.serverRevisionUs >= updated)
        return *board.serverRevisionUs + 1;
    return updated;
}

namespace {

// Local changes that a server version would replace.
bool holdsOwnChanges(const BoardEntity &local, std::int64_t stampUs)
{
    // A stamp equal to the push revision means the server already holds these very changes, so
    // there is nothing to rescue.
    return isOwnSyncableBoard(local) && local.syncMode == BoardSyncMode::synced && !local.deletedAt &&
           hasUnpushedChanges(local) && stampUs != pushRevisionUs(local);
}

} // namespace

ServerVersionStep decideServerVersion(const BoardEntity *local, std::optional<std::int64_t> stampUs)
{
    if (!local)
        return ServerVersionStep::pull;
    // An entry without a readable stamp gives no ground to overwrite a board that is here.
    if (!stampUs || local->serverRevisionUs == stampUs)
        return ServerVersionStep::keepLocal;
    // The push arrived but was not recorded here, for instance because its answer was lost;
    // pulling would only bring back the same content.
    if (isOwnSyncableBoard(*local) && hasUnpushedChanges(*local) && *stampUs == pushRevisionUs(*local))
        return ServerVersionStep::keepLocal;
    return holdsOwnChanges(*local, *stampUs) ? ServerVersionStep::pullKeepingLocalCopy : ServerVersionStep::pull;
}

bool keepsCopyBeforeServerDeletion(const BoardEntity &local, std::optional<std::int64_t> stampUs)
{
    if (local.serverRevisionUs && local.serverRevisionUs == stampUs)
        return false;
    // Without a stamp the known revision stands in. pushRevisionUs is always above that, so such a
    // deletion is not mistaken for this device's own push.
    return holdsOwnChanges(local, stampUs.value_or(local.serverRevisionUs.value_or(0)));
}

bool isPlainMediaId(const QString &id)
{
    if (id.isEmpty())
        return false;
    return std::all_of(id.begin(), id.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
               c == u'_';
    });
}

bool isAcceptedPulledMediaPath(const QString &path)
{
    if (path.isEmpty())
        return true;
    // The schemes come first, since the colon in them would fail the check for drives below.
    for (const char *scheme : {"remote-media://", "pixabay://"}) {
        if (path.startsWith(QLatin1String(scheme)))
            return isPlainMediaId(path.mid(qsizetype(std::strlen(scheme))));
    }
    if (path.contains(QLatin1Char('\\')) || path.contains(QLatin1Char(':')) || path.startsWith(QLatin1Char('/')))
        return false;
    const QStringList segments = path.split(QLatin1Char('/'));
    // Empty segments also refuse "media//a.jpg" and a path ending in a slash.
    if (std::any_of(segments.begin(), segments.end(),
                    [](const QString &segment) { return segment.isEmpty() || segment == u"." || segment == u".."; }))
        return false;
    if (segments.size() < 2)
        return false;
    if (segments.front() == u"assets")
        return true;
    return segments.front() == u"media" && !path.startsWith(QLatin1String("media/local_only/"));
}

QString extensionForContentType(const QString &contentType, bool isPicture)
{
    const QString type = contentType.toLower();
    // Matching by part lets a type with parameters through, such as "image/jpeg; q=1".
    if (type.contains(QLatin1String("jpeg")) || type.contains(QLatin1String("jpg")))
        return QStringLiteral(".jpg");
    if (type.contains(QLatin1String("png")))
        return QStringLiteral(".png");
    if (type.contains(QLatin1String("wav")))
        return QStringLiteral(".wav");
    if (type.contains(QLatin1String("m4a")) || type.contains(QLatin1String("mp4")) ||
        type.contains(QLatin1String("aac")))
        return QStringLiteral(".m4a");
    return isPicture ? QStringLiteral(".jpg") : QStringLiteral(".bin");
}

QStringList downloadedMediaCandidates(const QString &mediaId, bool isPicture)
{
    const QString stem =
        (isPicture ? QStringLiteral("media/images/remote-") : QStringLiteral("media/audio/remote-")) + mediaId;
    const QStringList endings =
        isPicture ? QStringList{QStringLiteral(".jpg"), QStringLiteral(".png"), QStringLiteral(".bin")}
                  : QStringList{QStringLiteral(".wav"), QStringLiteral(".m4a"), QStringLiteral(".bin")};
    QStringList paths;
    for (const QString &ending : endings)
        paths.append(stem + ending);
    return paths;
}

std::vector<TileEntity> remapKeyboardSentinel(std::vector<TileEntity> tiles, const std::optional<QString> &keyboardId)
{
    for (TileEntity &tile : tiles) {
        // A tile without a target compares unequal too and stays as it is.
        if (tile.navigationBoardId != u"builtin:keyboard")
            continue;
        if (keyboardId) {
            tile.navigationBoardId = keyboardId;
            continue;
        }
        tile.navigationBoardId.reset();
        // A navigating action without a target would lead nowhere.
        if (tile.tileAction == TileAction::navigate || tile.tileAction == TileAction::navigateAndReturn ||
            tile.tileAction == TileAction::loadDynamicRow)
            tile.tileAction = TileAction::addWord;
    }
    return tiles;
}

std::optional<DateTime> parseSyncTime(const Json &value)
{
    if (!value.is_string())
        return std::nullopt;
    const std::optional<DateTime> parsed = DateTime::parseIso8601(QString::fromStdString(value.get<std::string>()));
    if (!parsed)
        return std::nullopt;
    return parsed->toUtc();
}

QString utcText(const DateTime &time)
{
    return time.toUtc().toIso8601();
}

} // namespace kivoru
