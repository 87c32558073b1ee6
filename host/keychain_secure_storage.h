#pragma once

#include "platform/file_secure_storage.h"
#include "platform/secure_storage.h"

#include <memory>

namespace kivoru {

// Secure storage in the desktop's credential store (the Secret Service on Linux), one item
// per entry under the application's service name. Where no credential store answers, the
// entries go to an owner-only file instead, for the rest of the run (said once on the console).
class KeychainSecureStorage : public SecureStorage {
public:
    KeychainSecureStorage(QString service, QString fallbackFile);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    // The file store once the credential store was found missing; null before.
    SecureStorage *fallback();
    void useFallback(const QString &reason);

    QString m_service;
    QString m_fallbackFile;
    std::unique_ptr<FileSecureStorage> m_fallback;
};

} // namespace kivoru
