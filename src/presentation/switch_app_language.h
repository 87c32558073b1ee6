#pragma once

#include "domain/enums.h"

#include <QCoro/QCoroTask>

#include <chrono>

namespace kivoru {

class ProviderContainer;

// The pauses of the language switch: long enough for the cover to be opaque before the texts
// change, and for the new texts to be laid out before it lifts.
struct LanguageSwitchTiming {
    std::chrono::milliseconds beforeSave{240};
    std::chrono::milliseconds afterSave{120};
};

// Changes the interface language behind the language cover: raises the cover, waits until it
// is opaque, saves the settings with the new language (reading, or creating, the record first
// when it has not loaded yet), waits for the new texts, and lowers the cover. Nothing happens
// when the language is already the one set. When the record cannot be read or saved the cover
// is lowered all the same, the failure goes to the diagnostic log and then to the caller.
// Ends once the cover has been told to lift. The container must outlive the task.
QCoro::Task<> switchAppLanguage(ProviderContainer &container, AppLanguage language, LanguageSwitchTiming timing = {});

} // namespace kivoru
