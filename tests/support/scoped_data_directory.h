#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace kivoru::test {

// Points appDataDirectory() somewhere else for the scope's life: at an empty folder of the
// scope's own (a new store for each test), or at a given path.
class ScopedDataDirectory {
public:
    ScopedDataDirectory() : m_previous(qgetenv("KIVORU_DATA_DIR"))
    {
        m_path = m_own.emplace().path();
        qputenv("KIVORU_DATA_DIR", m_path.toLocal8Bit());
    }
    explicit ScopedDataDirectory(const QString &path) : m_path(path), m_previous(qgetenv("KIVORU_DATA_DIR"))
    {
        qputenv("KIVORU_DATA_DIR", m_path.toLocal8Bit());
    }
    ~ScopedDataDirectory() { qputenv("KIVORU_DATA_DIR", m_previous); }
    ScopedDataDirectory(const ScopedDataDirectory &) = delete;
    ScopedDataDirectory &operator=(const ScopedDataDirectory &) = delete;

    QString path() const { return m_path; }

private:
    std::optional<QTemporaryDir> m_own;
    QString m_path;
    QByteArray m_previous;
};

} // namespace kivoru::test
