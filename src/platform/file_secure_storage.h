#pragma once

#include "platform/secure_storage.h"

#include <QString>

namespace kivoru {

// Secure storage in one JSON file that only its owner may read or write, for desktops where no
// credential store answers (a bare X session, a virtual display). Every write replaces the file
// whole, so a crash leaves the old or the new entries, never a mix. A file that no longer parses
// is kept aside as "<file>.damaged" and a fresh one is started.
class FileSecureStorage : public SecureStorage {
public:
    explicit FileSecureStorage(QString path);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString m_path;
};

} // namespace kivoru
