#pragma once

// The dialog in which the tile editor chooses what a tap on a tile does: the two common actions
// as large cards (add the word, which is the default, and go to another board), then the other
// actions in four titled groups of chips. It only hands the chosen action back; the editor asks
// for whatever the action needs.

#include "core/l10n/app_localizations.h"
#include "domain/enums.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;

namespace kivoru {

// data/services/system_actions_service.h (kept out of this header: moc takes its "linux" for
// the compiler's macro).
enum class TargetPlatform;

struct TileActionGroup {
    QString title;
    std::vector<TileAction> actions;
};

// A card or a chip of the dialog; a marked one is the tile's current action.
class TileActionChoice : public QAbstractButton {
    Q_OBJECT
public:
    TileActionChoice(TileAction action, bool featured, bool marked, QWidget *parent = nullptr);

    TileAction action() const { return m_action; }
    bool isFeatured() const { return m_featured; }
    bool isMarked() const { return m_marked; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TileAction m_action;
    bool m_featured;
    bool m_marked;
};

class ActionPickerDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 480;
    static constexpr int kMaxHeight = 640;

    // `currentBoardName` is the tile's target board, given only for a navigation tile. The
    // system group keeps what `platform` supports (the running platform when not given).
    ActionPickerDialog(TileAction currentAction, std::optional<QString> currentBoardName, QWidget *parent = nullptr);
    ActionPickerDialog(TileAction currentAction, std::optional<QString> currentBoardName, TargetPlatform platform,
                       QWidget *parent = nullptr);

    // Opens the dialog over the window of `context`: the chosen action, or none when dismissed.
    static QCoro::Task<std::optional<TileAction>> show(QWidget *context, TileAction currentAction,
                                                       std::optional<QString> currentBoardName);

    // The groups after the two cards, in order, for the interface language of `texts`; the
    // system group keeps the actions `platform` supports.
    static std::vector<TileActionGroup> _actionGroups(const AppLocalizations &texts, TargetPlatform platform);

    // The parts, for tests: the keyboard-only notice (null when not shown), the cards and chips
    // in the order shown, the description of the navigate card.
    QLabel *notice() const { return m_notice; }
    const std::vector<TileActionChoice *> &choices() const { return m_choices; }
    QLabel *navigateDescription() const { return m_navigateDescription; }
    // The group titles as shown.
    QStringList groupTitles() const;

signals:
    void chosen(TileAction action);

private:
    TileActionChoice *addCard(TileAction action, const QString &description, const QString &badge, TileAction current);
    QWidget *buildContent(TileAction currentAction, const std::optional<QString> &currentBoardName,
                          TargetPlatform platform);

    QLabel *m_notice = nullptr;
    QLabel *m_navigateDescription = nullptr;
    std::vector<TileActionChoice *> m_choices;
    std::vector<QLabel *> m_groupTitles;
};

} // namespace kivoru
