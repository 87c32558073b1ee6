/*
 * Keeps secrets in the system's credential store through QtKeychain jobs awaited as coroutines.
 * Each operation uses the file store if one has been opened, and otherwise runs a job and sorts
 * its error. When the job shows that no store answers, the file store is opened, the same
 * operation is repeated there, and later ones go straight to it for the life of the object. Other
 * failures are thrown as SecureStorageError.
 */
#include "keychain_secure_storage.h"

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

#include <QDebug>

#include <memory>

namespace kivoru {

namespace {

// The coroutine can resume from inside the job's own finished signal, where deleting the sender
// directly would be unsafe, so deletion waits for the event loop.
struct LaterDeleter {
    void operator()(QObject *object) const { object->deleteLater(); }
};

template <typename Job> using JobPtr = std::unique_ptr<Job, LaterDeleter>;

template <typename Job> JobPtr<Job> makeJob(const QString &service, const QString &key)
{
    JobPtr<Job> job(new Job(service));
    // The error and text are read after the job finishes, and the pointer owns it; self-deletion
    // would leave both dangling.
    job->setAutoDelete(false);
    job->setKey(key);
    return job;
}

QCoro::Task<> run(QKeychain::Job &job)
{
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
}

// The credential store itself is missing, as opposed to refusing one entry.
bool storeUnavailable(const QKeychain::Job &job)
{
    switch (job.error()) {
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    // An unspecific error counts as a missing store too, so it also switches to the file.
    case QKeychain::OtherError:
        return true;
    default:
        return false;
    }
}

[[noreturn]] void fail(const QKeychain::Job &job, const char *what, const QString &key)
{
    throw SecureStorageError(std::string(what) + " \"" + key.toStdString() + "\": " + job.errorString().toStdString());
}

} // namespace

KeychainSecureStorage::KeychainSecureStorage(QString service, QString fallbackFile)
    : m_service(std::move(service)), m_fallbackFile(std::move(fallbackFile))
{
}

SecureStorage *KeychainSecureStorage::fallback()
{
    return m_fallback.get();
}

void KeychainSecureStorage::useFallback(const QString &reason)
{
    // Overlapping operations can each find the store missing; the later one must not replace an
    // object the earlier one may still be awaiting.
    if (m_fallback)
        return;
    qWarning().noquote() << "No credential store answers (" + reason + "); secrets are kept in the owner-only file"
                         << m_fallbackFile;
    m_fallback = std::make_unique<FileSecureStorage>(m_fallbackFile);
}

QCoro::Task<std::optional<QString>> KeychainSecureStorage::read(QString key)
{
    if (SecureStorage *file = fallback())
        co_return co_await file->read(key);
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
    co_await run(*job);
    if (storeUnavailable(*job)) {
        useFallback(job->errorString());
        co_return co_await fallback()->read(key);
    }
    // A missing entry is an ordinary answer, not a failure.
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        fail(*job, "could not read", key);
    co_return job->textData();
}

QCoro::Task<> KeychainSecureStorage::write(QString key, QString value)
{
    if (SecureStorage *file = fallback()) {
        co_await file->write(key, value);
        co_return;
    }
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setTextData(value);
    co_await run(*job);
    if (storeUnavailable(*job)) {
        useFallback(job->errorString());
        co_await fallback()->write(key, value);
        co_return;
    }
    if (job->error() != QKeychain::NoError)
        fail(*job, "could not write", key);
}

QCoro::Task<> KeychainSecureStorage::remove(QString key)
{
    if (SecureStorage *file = fallback()) {
        co_await file->remove(key);
        co_return;
    }
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
    co_await run(*job);
    if (storeUnavailable(*job)) {
        useFallback(job->errorString());
        co_await fallback()->remove(key);
        co_return;
    }
    // Removing an absent key succeeds, so a removal can be repeated.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        fail(*job, "could not delete", key);
}

} // namespace kivoru
