#pragma once

// The chooser of several of the user's own boards, over userBoardsProvider, in the shared
// chooser layout: the boards that are not folders, in the home's order, each with its preview
// and name; confirming hands out the ticked ids in the order they were ticked.

#include "domain/board_entity.h"
#include "platform/provider_container.h"
#include "presentation/home/selection_sheet.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <optional>
#include <vector>

namespace kivoru {

class TilePictureSource;

class BoardMultiSelectSheet : public SelectionSheet {
    Q_OBJECT
public:
    // `confirmLabel` is the confirm button's word before the count; none: "Add".
    BoardMultiSelectSheet(ProviderContainer &container, std::optional<QString> confirmLabel = std::nullopt,
                          QWidget *parent = nullptr);
    ~BoardMultiSelectSheet() override;

    // The boards offered, in list order.
    const std::vector<BoardEntityPtr> &offered() const { return m_offered; }

signals:
    // The ticked board ids, in the order they were ticked (never empty).
    void boardsChosen(const QStringList &boardIds);

protected:
    QString titleText(const AppLocalizations &texts) const override;
    QString emptyText(const AppLocalizations &texts) const override;
    QString failedText(const AppLocalizations &texts) const override;
    QString confirmText(const AppLocalizations &texts, int count) const override;
    QIcon messageIcon(const QColor &color) const override;
    QIcon confirmIcon(const QColor &color) const override;
    SelectionSheetRow *makeRow(int index, QWidget *parent) override;
    void handOut() override;

private:
    void reload();

    ProviderContainer &m_container;
    std::optional<QString> m_confirmLabel;
    std::vector<BoardEntityPtr> m_offered;
    TilePictureSource *m_pictures;
    ProviderSubscription m_boardsWatch;
};

// Opens the board chooser over the window of `context`; gives the ticked board ids in the order
// they were ticked, none when the chooser is dismissed.
QCoro::Task<std::optional<QStringList>> showBoardMultiSelectSheet(QWidget *context, ProviderContainer &container,
                                                                  std::optional<QString> confirmLabel = std::nullopt);

} // namespace kivoru
