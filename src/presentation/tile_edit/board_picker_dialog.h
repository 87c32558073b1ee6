#pragma once

// The dialog in which the tile editor chooses the board a navigation tile opens or a dynamic-row
// tile shows: the boards that can be a target, in sections (or a patient's boards in that
// patient's workspace), a search, the two navigation options, and a new empty board made and
// chosen at once. Every change of the selection or the options is reported; choosing a board
// closes the dialog.

#include "core/date_time.h"
#include "core/l10n/app_localizations.h"
#include "data/providers/sync_providers.h"
#include "domain/board_entity.h"
#include "platform/provider_container.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QScrollArea;

namespace kivoru {

class ProgressRing;
class ToggleSwitch;

using PickerBoards = std::vector<BoardEntityPtr>;

struct BoardPickerInputs {
    // The board being edited: never listed; a new board copies its settings.
    QString boardId;
    // The patient whose workspace is edited: only that patient's boards are listed.
    std::optional<QString> workspace;
    std::optional<QString> selectedBoardId;
    bool speakOnNavigate = false;
    bool returnAfterTap = false;
    bool showNavigationOptions = false;
};

// What the dialog reports on every change.
struct BoardPickerSelection {
    std::optional<QString> boardId;
    std::optional<QString> boardName;
    bool returnAfterTap = false;
    bool speakOnNavigate = false;

    friend bool operator==(const BoardPickerSelection &, const BoardPickerSelection &) = default;
};

// The lists the sections are made of, as the providers hold them (a list that has not come
// yet is empty).
struct BoardPickerLists {
    PickerBoards userBoards;
    ReceivedBoardsByController received;
    std::map<QString, QString> controllerEmails;
    std::map<QString, QString> controllerLabels;
    PickerBoards packBoards;
    PickerBoards specialBoards;
    PickerBoards templateBoards;
    // The ids the board search found for the search text (by name and by tile words).
    QSet<QString> searchMatches;
};

struct BoardPickerSection {
    QString title;
    PickerBoards boards;
};

// The search text as the sections filter by it: trimmed, in lower case; a search runs from
// two characters of that.
QString boardPickerQuery(const QString &searchText);
// The sections without a workspace, each holding at least one listed board, in order: "My
// boards", one per remote controller (by lower-case e-mail, else by id), the built-in boards,
// the special boards, the template boards.
std::vector<BoardPickerSection> _buildSectionedList(const AppLocalizations &texts, const BoardPickerLists &lists,
                                                    const QString &editedBoardId, const QString &searchText);
// The listed boards of a patient's workspace: a search runs from two characters of the text as
// typed (blanks count) and matches names only; without a search, boards before templates and
// the selected board first.
PickerBoards workspaceBoardList(const PickerBoards &boards, const QString &editedBoardId, const QString &searchText,
                                const std::optional<QString> &selectedBoardId);
// The empty board "Create a new board" makes, with the settings of the edited board (null: the
// defaults).
BoardEntity newTargetBoard(const BoardEntityPtr &edited, const QString &name, const QString &id, const DateTime &now);

// One line of the painted list.
struct BoardPickerItem {
    enum class Kind { sectionTitle, board, noBoards, message, divider, createBoard };
    Kind kind = Kind::board;
    QString text;
    BoardEntityPtr board;
};

// The list of the dialog, painted as one widget: section titles, board rows (`_BoardListItem`),
// "No boards found", the divider and "Create a new board".
class BoardPickerList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBoardRowHeight = 64;
    static constexpr int kTitleHeight = 40;
    static constexpr int kCreateRowHeight = 56;

    explicit BoardPickerList(QWidget *parent = nullptr);

    void setItems(std::vector<BoardPickerItem> items, std::optional<QString> selectedBoardId);
    const std::vector<BoardPickerItem> &items() const { return m_items; }
    QRect itemRect(int index) const;
    // The names of the listed boards, in order.
    QStringList boardNames() const;
    QStringList sectionTitles() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void boardClicked(const BoardEntityPtr &board);
    void createClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int itemHeight(const BoardPickerItem &item) const;
    int itemAt(int y) const;
    void paintBoard(QPainter &painter, const QRect &row, const BoardEntity &board) const;

    std::vector<BoardPickerItem> m_items;
    std::vector<int> m_tops;
    int m_height = 0;
    std::optional<QString> m_selected;
    int m_pressed = -1;
};

class BoardPickerDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 480;
    static constexpr int kMaxHeight = 640;

    BoardPickerDialog(ProviderContainer &container, BoardPickerInputs inputs, QWidget *parent = nullptr);
    ~BoardPickerDialog() override;

    // Opens the dialog over the window of `context` and returns once it has closed; every change
    // goes to `onChanged`.
    static QCoro::Task<> show(QWidget *context, ProviderContainer &container, BoardPickerInputs inputs,
                              std::function<void(const BoardPickerSelection &)> onChanged);

    // The parts, for tests.
    QLineEdit *searchField() const { return m_search; }
    ToggleSwitch *speakSwitch() const { return m_speak; }
    ToggleSwitch *returnSwitch() const { return m_return; }
    BoardPickerList *list() const { return m_list; }
    QLabel *errorLabel() const { return m_error; }

    void _selectBoard(const QString &id, const QString &name);
    QCoro::Task<> _createNewBoard();

signals:
    void changed(const BoardPickerSelection &selection);
    // A board was chosen: the dialog is done.
    void finished();

private:
    void _emitChange();
    void refreshList();
    void listenToSearch();
    void buildHeader(QLayout *column);
    QWidget *optionRow(const QString &icon, const QString &label, bool on, ToggleSwitch **toggle);

    ProviderContainer &m_container;
    BoardPickerInputs m_inputs;
    std::optional<QString> m_selectedId;
    std::optional<QString> m_selectedName;
    bool m_speakOnNavigate = false;
    bool m_returnAfterTap = false;
    bool m_creating = false;

    QLineEdit *m_search = nullptr;
    ToggleSwitch *m_speak = nullptr;
    ToggleSwitch *m_return = nullptr;
    BoardPickerList *m_list = nullptr;
    QScrollArea *m_scroll = nullptr;
    ProgressRing *m_progress = nullptr;
    QLabel *m_error = nullptr;
    std::vector<ProviderSubscription> m_watches;
    ProviderSubscription m_searchWatch;
    QString m_searchKey;
};

} // namespace kivoru
