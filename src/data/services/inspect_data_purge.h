#pragma once

#include <QCoro/QCoroTask>

namespace kivoru {

class ProviderContainer;

// Empties the inspection store and its media and forgets the inspected user. Failures are
// ignored; callers need not wait.
QCoro::Task<> purgeInspectData(ProviderContainer &container);

} // namespace kivoru
