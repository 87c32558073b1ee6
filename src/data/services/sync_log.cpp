#include "data/services/sync_log.h"

#include <QDebug>

namespace kivoru {

namespace {

SyncLineSink &currentSink()
{
    static SyncLineSink sink;
    return sink;
}

} // namespace

void syncLine(const QString &line)
{
    if (const SyncLineSink &sink = currentSink())
        sink(line);
    else
        qInfo().noquote() << line;
}

SyncLineSink replaceSyncLineSink(SyncLineSink sink)
{
    return std::exchange(currentSink(), std::move(sink));
}

} // namespace kivoru
