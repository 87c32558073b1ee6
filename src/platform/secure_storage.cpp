#include "platform/secure_storage.h"

namespace kivoru {

namespace {

std::shared_ptr<SecureStorage> &registered()
{
    static std::shared_ptr<SecureStorage> storage;
    return storage;
}

} // namespace

std::shared_ptr<SecureStorage> SecureStorage::instance()
{
    return registered();
}

void SecureStorage::setInstance(std::shared_ptr<SecureStorage> storage)
{
    registered() = std::move(storage);
}

} // namespace kivoru
