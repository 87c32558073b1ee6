#include "platform/file_secure_storage.h"

#include "core/json.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace kivoru {

namespace {

constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// A file that no longer parses can never be read or written again; it is moved aside (its
// entries are lost either way) so the next sign-in can store a fresh session.
Json setDamagedFileAside(const QString &path)
{
    const QString aside = path + QStringLiteral(".damaged");
    QFile::remove(aside);
    if (!QFile::rename(path, aside))
        throw SecureStorageError("the secret file is damaged and could not be moved aside");
    qWarning() << "The secret file was damaged; it was kept as" << aside << "and a new one is started";
    return Json::object();
}

Json load(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return Json::object();
    if (!file.open(QIODevice::ReadOnly))
        throw SecureStorageError("could not read the secret file: " + file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    Json entries = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (entries.is_discarded() || !entries.is_object())
        return setDamagedFileAside(path);
    return entries;
}

void save(const QString &path, const Json &entries)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw SecureStorageError("could not write the secret file: " + file.errorString().toStdString());
    // The new file is closed to others before anything is written into it.
    file.setPermissions(ownerOnly);
    const std::string text = entries.dump();
    if (file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.commit())
        throw SecureStorageError("could not write the secret file: " + file.errorString().toStdString());
}

} // namespace

FileSecureStorage::FileSecureStorage(QString path) : m_path(std::move(path)) {}

QCoro::Task<std::optional<QString>> FileSecureStorage::read(QString key)
{
    const Json entries = load(m_path);
    const auto it = entries.find(key.toStdString());
    if (it == entries.end() || !it->is_string())
        co_return std::nullopt;
    co_return QString::fromStdString(it->get<std::string>());
}

QCoro::Task<> FileSecureStorage::write(QString key, QString value)
{
    Json entries = load(m_path);
    entries[key.toStdString()] = value.toStdString();
    save(m_path, entries);
    co_return;
}

QCoro::Task<> FileSecureStorage::remove(QString key)
{
    Json entries = load(m_path);
    if (entries.erase(key.toStdString()) == 0)
        co_return;
    save(m_path, entries);
}

} // namespace kivoru
