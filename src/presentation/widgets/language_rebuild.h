#pragma once

#include <QLayout>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace kivoru {

class AppLocalizations;

// Takes every item out of the layout and deletes it with its widget: the children a rebuild
// makes again.
void deleteLayoutItems(QLayout *layout);

// Makes a widget's children again when the language around it changes: on a language change,
// on a new parent and when shown (a widget made before it was put in its place learns its
// language then). The rebuild runs after the event that brought the change has gone round, as
// that event is still on its way to the present children. The owner calls markBuilt() each
// time it has made its children.
class LanguageRebuild : public QObject {
public:
    LanguageRebuild(QWidget *owner, std::function<void()> rebuild);

    // The children now speak the owner's language.
    void markBuilt();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_owner;
    std::function<void()> m_rebuild;
    const AppLocalizations *m_builtTexts = nullptr;
    bool m_pending = false;
};

} // namespace kivoru
