#pragma once

#include "platform/secure_storage.h"

namespace kivoru {

// Secure storage in the desktop's credential store (the Secret Service on Linux), one item
// per entry under the application's service name.
class KeychainSecureStorage : public SecureStorage {
public:
    explicit KeychainSecureStorage(QString service);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString m_service;
};

} // namespace kivoru
