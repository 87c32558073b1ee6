#pragma once

#include "platform/preferences.h"
#include "platform/provider_container.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <map>
#include <memory>

namespace kivoru {

// Which home sections are open. The state maps a section id to the user's choice; an id
// without a choice takes its default, and an id without a default (a received section,
// "remote:<user id>") is open. Each choice is kept as the preference
// "home_section_expanded." + section id, so it outlives the run.
class SectionExpandNotifier : public AsyncNotifier<std::map<QString, bool>> {
public:
    using Expanded = std::map<QString, bool>;

    static const QString kKeyPrefix;
    // The section ids are the Hebrew section titles in every interface language.
    static const QString kMyBoards;
    static const QString kPackBoards;
    static const QString kTemplateBoards;
    static const QString kSpecialBoards;

    // Reads the registered preference store when none is given, at each use.
    SectionExpandNotifier(Expanded defaults, std::shared_ptr<Preferences> preferences = nullptr);

    // Replaces the state by every stored choice (defaults are not copied in). A stored value
    // that is not a flag fails the load and leaves the state as it was; so does a missing
    // preference store.
    QCoro::Task<> load();
    bool isExpanded(const QString &sectionId) const;
    // Flips the section at once, then stores the choice. A failed write fails the task but
    // the flipped state stays for the rest of the run.
    QCoro::Task<> toggle(QString sectionId);

    const Expanded &expanded() const { return m_expanded; }
    const Expanded &defaults() const { return m_defaults; }

protected:
    QCoro::Task<Expanded> build(Ref &ref) override;

private:
    std::shared_ptr<Preferences> preferences() const;
    void assign(Expanded expanded);

    Expanded m_defaults;
    Expanded m_expanded;
    std::shared_ptr<Preferences> m_preferences;
};

// The home sections' open state, with the defaults: my boards and the pack boards open,
// templates and special boards closed.
extern const AsyncNotifierProvider<SectionExpandNotifier> sectionExpandProvider;

} // namespace kivoru
