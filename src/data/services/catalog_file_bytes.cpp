/*
 * Reads a whole device file without blocking the caller: a pool thread does the I/O and hands back
 * either bytes or an error text, which the awaiting coroutine turns into a result or an exception.
 */
#include "data/services/catalog_file_bytes.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>

namespace kivoru {

namespace {

// The bytes, or the reason they could not be read (exceptions stay on the caller's thread).
struct FileRead {
    std::optional<QByteArray> bytes;
    QString failure;
};

FileRead readWhole(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, file.errorString()};
    QByteArray bytes = file.readAll();
    // readAll() can return partial or empty data when a read fails, so only error() tells a broken
    // read from an empty file.
    if (file.error() != QFileDevice::NoError)
        return {std::nullopt, file.errorString()};
    return {std::move(bytes), {}};
}

} // namespace

QCoro::Task<QByteArray> readCatalogFileBytes(QString path)
{
    QFuture<FileRead> reading = QtConcurrent::run([path] { return readWhole(path); });
    const FileRead read = co_await reading;
    if (!read.bytes)
        throw CatalogFileReadError("cannot read the picture file " + path.toStdString() + ": " +
                                   read.failure.toStdString());
    QByteArray bytes = *read.bytes;
    co_return bytes;
}

} // namespace kivoru
