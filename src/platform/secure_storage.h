#pragma once

#include "platform/registered_service.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace kivoru {

// The platform store could not be reached or refused the operation.
class SecureStorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Small secrets kept by the operating system's credential store (the session, the edit-lock
// code), one text per entry name. The host registers the keychain implementation; tests
// register an in-memory store.
class SecureStorage : public RegisteredService<SecureStorage> {
public:
    virtual ~SecureStorage() = default;

    // The entry's text, or none when there is no such entry. Fails with SecureStorageError.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Creates or replaces the entry. Fails with SecureStorageError.
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Deletes the entry; deleting a missing entry succeeds. Fails with SecureStorageError.
    virtual QCoro::Task<> remove(QString key) = 0;
};

extern template class RegisteredService<SecureStorage>;

} // namespace kivoru
