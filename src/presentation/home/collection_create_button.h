#pragma once

// The buttons that hosts place next to a collection: "Create folder", which names a new folder,
// stores it, opens it and offers at once to fill it, and an optional "New board" (or "New
// template") button that runs the host's action.

#include "core/date_time.h"
#include "domain/board_entity.h"
#include "platform/provider_container.h"
#include "presentation/home/folder_dialogs.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QPushButton;

namespace kivoru {

class WrapLayout;

// The folder made from the details dialog's answer. With a recipient the folder belongs to that
// patient's workspace ("managed"). The sort order stays 0: the board store numbers it.
BoardEntity newCollectionFolder(const FolderDetails &answer, bool isTemplate, const std::optional<QString> &recipientId,
                                const std::optional<QString> &recipientEmail, const QString &id, const DateTime &now);

// Where a patient's workspace starts a new board: "/create?workspace=<id>", with
// "&email=<address>" when the address is known, both percent-encoded.
QString workspaceCreateLocation(const QString &patientId, const std::optional<QString> &email);

class CollectionCreateButton : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // The collection's boards, from which the add-boards dialog takes its candidates.
        std::vector<BoardEntityPtr> boards;
        // The second button ("New board" / "New template") is shown; it asks newBoardRequested.
        bool offersNewBoard = false;
        // A patient's user id: the folder is made in that patient's workspace.
        std::optional<QString> recipientId;
        std::optional<QString> recipientEmail;
        bool isTemplate = false;
        // The collection's key in openCollectionFoldersProvider; without one nothing opens.
        std::optional<QString> collectionKey;
    };

    CollectionCreateButton(ProviderContainer &container, Options options, QWidget *parent = nullptr);
    ~CollectionCreateButton() override;

    const Options &options() const { return m_options; }
    // The host's current boards of the collection (an empty list while they load).
    void setBoards(std::vector<BoardEntityPtr> boards);

    // Asks for the folder's name and colour, stores the folder, opens it in its collection and
    // offers to fill it. A failure after the answer is shown in a snack bar; what was stored
    // before it stays.
    QCoro::Task<> create();

    QPushButton *folderButton() const { return m_folderButton; }
    // Null unless offersNewBoard.
    QPushButton *boardButton() const { return m_boardButton; }

signals:
    void newBoardRequested();
    // After the folder is stored and again after the add-boards dialog.
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QPushButton *button(const QString &key, const QString &icon, const QString &text, bool labelled);
    // Gives both buttons the look their window's size asks for.
    void refreshButtons();
    void followWindow();

    ProviderContainer &m_container;
    Options m_options;
    WrapLayout *m_row = nullptr;
    QPushButton *m_folderButton = nullptr;
    QPushButton *m_boardButton = nullptr;
    QPointer<QWidget> m_watchedWindow;
};

} // namespace kivoru
