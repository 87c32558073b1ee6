#include "platform/package_info.h"

namespace kivoru {

template class RegisteredService<PackageInfo>;

} // namespace kivoru
