#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace kivoru::test {

// Points appDataDirectory() at an empty folder of the test's own, so each test gets a new store.
class ScopedDataDirectory {
public:
    ScopedDataDirectory() : m_previous(qgetenv("KIVORU_DATA_DIR"))
    {
        qputenv("KIVORU_DATA_DIR", m_dir.path().toLocal8Bit());
    }
    ~ScopedDataDirectory() { qputenv("KIVORU_DATA_DIR", m_previous); }
    ScopedDataDirectory(const ScopedDataDirectory &) = delete;
    ScopedDataDirectory &operator=(const ScopedDataDirectory &) = delete;

    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
};

} // namespace kivoru::test
