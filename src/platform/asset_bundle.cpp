/*
 * Serves shipped assets by key through one process-wide bundle, which setInstance can replace. The
 * file-system bundle passes each key through relativePathOf before touching the disk, and reports
 * a rejected key and an unreadable file with the same exception. loadAssetAsync runs the same load
 * on a pool thread and delivers its bytes or exception through a future.
 */
#include "platform/asset_bundle.h"

#include "platform/app_directories.h"

#include "core/thread_handoff.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QThreadPool>

#include <functional>
#include <mutex>

namespace kivoru {

namespace {

struct Registered {
    std::mutex mutex;
    std::shared_ptr<const AssetBundle> bundle;
};

Registered &registered()
{
    static Registered r;
    return r;
}

} // namespace

AssetNotFoundError::AssetNotFoundError(const QString &key)
    : std::runtime_error("Unable to load asset: " + key.toStdString())
{
}

QString AssetBundle::loadString(const QString &key) const
{
    return QString::fromUtf8(load(key));
}

std::shared_ptr<const AssetBundle> AssetBundle::instance()
{
    auto &r = registered();
    std::lock_guard lock(r.mutex);
    // Made under the lock, so that threads arriving together share one bundle. Setting a null
    // bundle brings this default back at the next call.
    if (!r.bundle)
        r.bundle = std::make_shared<FileSystemAssetBundle>(assetsDirectory());
    return r.bundle;
}

void AssetBundle::setInstance(std::shared_ptr<const AssetBundle> bundle)
{
    auto &r = registered();
    std::lock_guard lock(r.mutex);
    r.bundle = std::move(bundle);
}

std::optional<QString> AssetBundle::relativePathOf(const QString &key)
{
    static const QString prefix = QStringLiteral("assets/");
    QString path = key.startsWith(prefix) ? key.mid(prefix.size()) : key;
    // Checked after the prefix is removed, so "assets//etc/x" is refused as the absolute path
    // "/etc/x".
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\')))
        return std::nullopt;
    path = QDir::cleanPath(path);
    // Cleaning resolves inner steps first: "data/../x.json" becomes "x.json" and passes, while
    // "a/../../b" becomes "../b" and is refused.
    if (path == QLatin1String(".") || path == QLatin1String("..") || path.startsWith(QLatin1String("../")))
        return std::nullopt;
    return path;
}

QFuture<QByteArray> loadAssetAsync(std::shared_ptr<const AssetBundle> bundle, const QString &key)
{
    // Shared because std::function needs a copyable job and QPromise can only be moved.
    auto promise = std::make_shared<QPromise<QByteArray>>();
    QFuture<QByteArray> future = promise->future();
    promise->start();
    std::function<void()> job = [promise, bundle = std::move(bundle), key] {
        markHandoffReceived();
        try {
            promise->addResult(bundle->load(key));
        } catch (...) {
            // Carries the failure to whoever reads the future, instead of letting it escape on the
            // pool thread.
            promise->setException(std::current_exception());
        }
        // Marked before finish(), which releases those waiting for the future to end.
        markHandoffSent();
        promise->finish();
    };
    // The pool hands the job over through Qt, which the thread sanitizer cannot see into: the
    // job is made first, then marked as sent.
    markHandoffSent();
    QThreadPool::globalInstance()->start(std::move(job));
    return future;
}

FileSystemAssetBundle::FileSystemAssetBundle(const QString &rootDirectory) : m_root(QDir(rootDirectory).absolutePath())
{
}

QByteArray FileSystemAssetBundle::load(const QString &key) const
{
    const auto relative = relativePathOf(key);
    if (!relative)
        throw AssetNotFoundError(key);
    QFile file(m_root + QLatin1Char('/') + *relative);
    // The isFile() test makes a key that names a folder count as not found.
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
        throw AssetNotFoundError(key);
    return file.readAll();
}

} // namespace kivoru
