/*
 * Instantiates the registration slot for UrlLauncher once, matching the header's extern
 * declaration.
 */
#include "platform/url_launcher.h"

namespace kivoru {

template class RegisteredService<UrlLauncher>;

} // namespace kivoru
