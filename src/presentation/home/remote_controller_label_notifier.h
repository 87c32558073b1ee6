#pragma once

#include "platform/preferences.h"
#include "platform/provider_container.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <map>
#include <memory>

namespace kivoru {

// The user's own titles for the sections of remote controllers: controller user id -> a
// non-empty title. Each title is kept as the text preference "remote_controller_label." +
// controller user id, read once when the notifier is made. Reading and writing never fail: an
// unreadable store leaves no titles, an unwritten one keeps the title for this run only.
class RemoteControllerLabelNotifier : public StateNotifier<std::map<QString, QString>> {
public:
    using Labels = std::map<QString, QString>;

    static const QString kKeyPrefix;

    // Reads the stored titles at once. Reads the registered preference store when none is
    // given, at each use.
    explicit RemoteControllerLabelNotifier(std::shared_ptr<Preferences> preferences = nullptr);

    // True once the stored titles have been read (or failed to be).
    bool loaded() const { return m_loaded; }
    const Labels &labels() const { return state(); }

    // Sets the trimmed title at once, then stores it; a blank title clears the label.
    QCoro::Task<> setLabel(QString controllerUserId, QString title);
    // Removes the title at once, then its preference.
    QCoro::Task<> clearLabel(QString controllerUserId);

private:
    std::shared_ptr<Preferences> preferences() const;
    void _load();

    std::shared_ptr<Preferences> m_preferences;
    bool m_loaded = false;
};

extern const StateNotifierProvider<RemoteControllerLabelNotifier> remoteControllerLabelProvider;

} // namespace kivoru
