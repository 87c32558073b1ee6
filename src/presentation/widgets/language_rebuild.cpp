/*
 * Rebuilds a widget's children when the texts found for it are no longer those they were built
 * with. An event filter notices the change and queues the owner's callback.
 */
#include "presentation/widgets/language_rebuild.h"

#include "presentation/theme/localization_scope.h"

#include <QEvent>

namespace kivoru {

void deleteLayoutItems(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

LanguageRebuild::LanguageRebuild(QWidget *owner, std::function<void()> rebuild)
    : QObject(owner), m_owner(owner), m_rebuild(std::move(rebuild))
{
    owner->installEventFilter(this);
}

void LanguageRebuild::markBuilt()
{
    // Only the address is kept, as a mark to compare with; the texts are not read through it.
    m_builtTexts = &l10nOr(m_owner, AppLanguage::he);
}

bool LanguageRebuild::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    const bool mayChange = type == QEvent::LanguageChange || type == QEvent::ParentChange || type == QEvent::Show;
    if (watched == m_owner && mayChange && !m_pending && &l10nOr(m_owner, AppLanguage::he) != m_builtTexts) {
        // Folds further events into the one rebuild already queued.
        m_pending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_pending = false;
                m_rebuild();
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kivoru
