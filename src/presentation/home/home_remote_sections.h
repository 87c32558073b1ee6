#pragma once

// The home's sections of boards that remote controllers sent to this account: one section per
// controller, ordered by the controller's e-mail in lower case (by its user id when no e-mail is
// known). A section is titled by the user's own title for the controller, else by the e-mail;
// its boards open and are used but are never edited, reordered or added to. Its header opens
// and closes it (remembered across runs), renames it while the home is unlocked and starts a
// full sync.

#include "data/providers/sync_providers.h"
#include "domain/board_entity.h"
#include "platform/provider_container.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <map>
#include <optional>
#include <vector>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace kivoru {

class BoardCollectionView;
class HelpBubble;
class ProgressRing;
class SectionChevron;
class TilePictureSource;

// The controller user ids of `received` in the order of their sections: by sort text in lower
// case, compared code unit by code unit, the sort text being the id's e-mail, else the id.
std::vector<QString> remoteSectionOrder(const ReceivedBoardsByController &received,
                                        const std::map<QString, QString> &emails);

// One controller's section: header and, while open, its boards or "No boards yet".
class RemoteControllerSection : public QWidget {
    Q_OBJECT
public:
    RemoteControllerSection(ProviderContainer &container, QString controllerUserId, std::vector<BoardEntityPtr> boards,
                            std::optional<QString> email, TilePictureSource *pictures, QWidget *parent = nullptr);
    ~RemoteControllerSection() override;

    const QString &controllerUserId() const { return m_controllerUserId; }
    const std::vector<BoardEntityPtr> &boards() const { return m_boards; }
    // New boards or e-mail of the controller; the section shows them at once.
    void setContent(std::vector<BoardEntityPtr> boards, std::optional<QString> email);
    // Reads the lock, the open state, the custom titles, the sync status and the account again.
    void refresh();

    // "remote:" + the controller user id.
    QString _sectionKey() const;
    // The first non-empty counterpart e-mail among the boards.
    std::optional<QString> _emailFromBoards() const;
    QString _defaultTitle() const;
    QString _helpText() const;
    // The custom title when there is one, else the default title.
    QString title() const;
    bool isExpanded() const;
    // The rename dialog, starting with `currentTitle`; ends when the dialog has closed and a
    // saved title has been written.
    QCoro::Task<> _showRenameDialog(QString currentTitle);

    QLabel *titleLabel() const { return m_title; }
    HelpBubble *helpBubble() const { return m_help; }
    QToolButton *renameButton() const { return m_rename; }
    QToolButton *refreshButton() const { return m_refresh; }
    ProgressRing *syncRing() const { return m_ring; }
    // The boards' collection; null while the section is closed or has no boards.
    BoardCollectionView *collection() const;
    // "No boards yet"; null unless the section is open without boards.
    QLabel *emptyText() const;

signals:
    void boardTapped(const QString &boardId, QPoint globalPos);
    void boardMenuRequested(const QString &boardId, QPoint globalPos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::optional<QString> customTitle() const;
    void updateBody();
    void startSync();
    void openRenameDialog();

    ProviderContainer &m_container;
    QString m_controllerUserId;
    std::vector<BoardEntityPtr> m_boards;
    std::optional<QString> m_email;
    QPointer<TilePictureSource> m_pictures;

    QWidget *m_toggleArea = nullptr;
    QLabel *m_title = nullptr;
    HelpBubble *m_help = nullptr;
    SectionChevron *m_chevron = nullptr;
    QToolButton *m_rename = nullptr;
    QToolButton *m_refresh = nullptr;
    ProgressRing *m_ring = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
    QPointer<BoardCollectionView> m_collection;
    QPointer<QLabel> m_empty;
    QString m_collectionKey;
};

// Every received section, each followed by a gap of 24; nothing at all while no controller is
// known or the received boards fail to load.
class HomeRemoteSections : public QWidget {
    Q_OBJECT
public:
    HomeRemoteSections(ProviderContainer &container, TilePictureSource *pictures, QWidget *parent = nullptr);
    ~HomeRemoteSections() override;

    // The sections on screen, in order.
    const std::vector<QPointer<RemoteControllerSection>> &sections() const { return m_sections; }
    RemoteControllerSection *sectionFor(const QString &controllerUserId) const;
    // Applies the providers' values at once (changes otherwise apply on the next turn of the
    // event loop). A controller that stays keeps its section.
    void rebuildNow();

signals:
    void boardTapped(const QString &boardId, QPoint globalPos);
    void boardMenuRequested(const QString &boardId, QPoint globalPos);

protected:
    void changeEvent(QEvent *event) override;

private:
    void scheduleRebuild();

    ProviderContainer &m_container;
    QPointer<TilePictureSource> m_pictures;
    QVBoxLayout *m_layout;
    std::vector<QPointer<RemoteControllerSection>> m_sections;
    std::vector<ProviderSubscription> m_subscriptions;
    bool m_rebuildPending = false;
};

} // namespace kivoru
