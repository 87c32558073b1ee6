/*
 * Instantiates the registration slot for SecureStorage once, matching the header's extern
 * declaration.
 */
#include "platform/secure_storage.h"

namespace kivoru {

template class RegisteredService<SecureStorage>;

} // namespace kivoru
