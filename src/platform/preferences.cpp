#include "platform/preferences.h"

namespace kivoru {

template class RegisteredService<Preferences>;

} // namespace kivoru
