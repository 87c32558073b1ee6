#pragma once

// The tile editor's action section: the heading, the button that shows the tile's action and
// opens the action picker, and the target control of a system action (the camera's and the
// home screen's notes, the app button, the website field). It works on the editor's state
// through the page's read and write functions, so that a dialog's answer lands on the state as
// it is when the answer comes.

#include "core/l10n/app_localizations.h"
#include "platform/provider_container.h"
#include "presentation/tile_edit/app_picker_sheet.h"
#include "presentation/tile_edit/board_picker_dialog.h"
#include "presentation/tile_edit/tile_edit_state.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kivoru {

class LanguageRebuild;

// The dialogs the section opens; the program's by default, a test's own where it gives them.
struct TileActionDialogs {
    std::function<QCoro::Task<std::optional<TileAction>>(QWidget *context, TileAction current,
                                                         std::optional<QString> boardName)>
        pickAction;
    std::function<QCoro::Task<std::optional<PickedAppTarget>>(QWidget *context)> pickApp;
    std::function<QCoro::Task<>(QWidget *context, BoardPickerInputs inputs,
                                std::function<void(const BoardPickerSelection &)> onChanged)>
        pickBoard;
};
TileActionDialogs programTileActionDialogs(ProviderContainer &container);

// The page's side: its state, its change, and whether it is still open.
struct TileActionHost {
    std::function<TileEditState()> state;
    std::function<void(TileEditState)> setState;
    std::function<bool()> isOpen;
};

// A board name on the action button: whole up to 18 characters, else its first 18 and "...".
QString shortBoardName(const QString &name);
// The action button's text.
QString _actionDisplayLabel(const AppLocalizations &texts, const TileEditState &state);
// The app button's text.
QString _appTargetLabel(const AppLocalizations &texts, const TileEditState &state);

class TileActionSection : public QWidget {
    Q_OBJECT
public:
    // `boardId` and `workspace` are the page's, for the board picker.
    TileActionSection(TileActionHost host, TileActionDialogs dialogs, QString boardId, std::optional<QString> workspace,
                      QWidget *parent = nullptr);

    // Shows the state's action and target.
    void showState(const TileEditState &state);

    QCoro::Task<> _openActionPicker();
    QCoro::Task<> _showBoardPickerModal(TileAction previous);
    QCoro::Task<> _pickApp();

    // The parts, for tests.
    QPushButton *actionButton() const { return m_button; }
    QLabel *targetNote() const { return m_note; }
    QPushButton *appButton() const { return m_app; }
    QLineEdit *websiteField() const { return m_website; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void fitNote();

    TileActionHost m_host;
    TileActionDialogs m_dialogs;
    QString m_boardId;
    std::optional<QString> m_workspace;

    QPushButton *m_button = nullptr;
    QLabel *m_note = nullptr;
    QPushButton *m_app = nullptr;
    QWidget *m_websiteBox = nullptr;
    QLineEdit *m_website = nullptr;
    LanguageRebuild *m_language = nullptr;
};

} // namespace kivoru
