#pragma once

// The layout that the board and patient choosers share: a progress ring while their list
// loads; a large icon over a message when it cannot be loaded or offers nothing; else a drag
// handle, the title with "Select all" / "Deselect all", the rows (as tall as they need, scrolling
// beyond the room the sheet has) and a full-width confirm button, disabled while nothing is
// ticked. The selection is a list of ids in the order they were ticked; each chooser gives its
// wording, its rows and what confirming hands back.

#include <QCoro/QCoroTask>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kivoru {

class AppLocalizations;

// One row of a chooser: its check box at the leading side, an optional picture before the
// title, the title (elided after `maxLines` lines, in its own direction) and an optional
// picture at the trailing side. A press anywhere on the row toggles it.
class SelectionSheetRow : public QWidget {
    Q_OBJECT
public:
    struct Content {
        QString title;
        int maxLines = 1;
        // The title's reading direction; none: that of its script.
        std::optional<Qt::LayoutDirection> titleDirection;
        QWidget *leading = nullptr;  // taken over by the row
        QWidget *trailing = nullptr; // taken over by the row
    };
    SelectionSheetRow(Content content, QWidget *parent = nullptr);

    QCheckBox *checkBox() const { return m_box; }
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    // The title as drawn now: elided where it does not fit.
    QStringList shownTitleLines() const;

signals:
    void toggleRequested();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    class TitleView;
    QCheckBox *m_box;
    TitleView *m_titleView;
    QString m_title;
};

class SelectionSheet : public QWidget {
    Q_OBJECT
public:
    enum class State { loading, failed, empty, choosing };

    State state() const { return m_state; }
    // The ids of the listed items, in list order, and the ticked ones in the order of ticking.
    const QStringList &listedIds() const { return m_listed; }
    const QStringList &selectedIds() const { return m_selected; }
    const std::vector<SelectionSheetRow *> &rows() const { return m_rows; }

    // Removes `id` from the selection when it is there, else adds it at the end.
    void toggle(const QString &id);
    // With every listed item ticked, clears the selection; else ticks them all, in list order.
    void toggleAll();

    QLabel *messageLabel() const { return m_message; }
    QLabel *titleLabel() const { return m_title; }
    QPushButton *selectAllButton() const { return m_selectAll; }
    QPushButton *confirmButton() const { return m_confirm; }

signals:
    void selectionChanged();
    // The confirm button was pressed with something ticked, after the chooser handed its
    // answer out.
    void confirmed();

protected:
    explicit SelectionSheet(QWidget *parent = nullptr);

    // Shows the progress ring, the load failure or the listed items (none: the empty message).
    // The ticks of items still listed stay, in their order.
    void showLoading();
    void showFailed();
    void showListed(const QStringList &ids);

    // What the chooser says, in `texts`.
    virtual QString titleText(const AppLocalizations &texts) const = 0;
    virtual QString emptyText(const AppLocalizations &texts) const = 0;
    virtual QString failedText(const AppLocalizations &texts) const = 0;
    virtual QString confirmText(const AppLocalizations &texts, int count) const = 0;
    // The large icon over the messages and the confirm button's icon, in `color`.
    virtual QIcon messageIcon(const QColor &color) const = 0;
    virtual QIcon confirmIcon(const QColor &color) const = 0;
    // The row of the listed item at `index`.
    virtual SelectionSheetRow *makeRow(int index, QWidget *parent) = 0;
    // The row's words in `texts`, after a change of language.
    virtual void retranslateRow(int, SelectionSheetRow *, const AppLocalizations &) {}
    // Hands out the answer for the current selection (never empty).
    virtual void handOut() = 0;

    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void buildMessage(QVBoxLayout *column);
    void buildChooser(QVBoxLayout *column);
    void retranslate();
    void refreshSelection();

    State m_state = State::loading;
    QStringList m_listed;
    QStringList m_selected;
    std::vector<SelectionSheetRow *> m_rows;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_body = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_title = nullptr;
    QPushButton *m_selectAll = nullptr;
    QPushButton *m_confirm = nullptr;
};

// Opens `sheet` over the window of `context`, at most 0.8 of the window's height (the dialog's
// panel included); true when it closed through its confirm button, false when it was
// dismissed or went with its window.
QCoro::Task<bool> openSelectionSheet(QWidget *context, SelectionSheet *sheet);

} // namespace kivoru
