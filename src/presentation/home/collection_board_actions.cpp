#include "presentation/home/collection_board_actions.h"

#include "core/unhandled_error.h"
#include "domain/repositories/board_repository.h"
#include "presentation/home/board_card_menus.h"
#include "presentation/home/home_tool_icons.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"

#include <QAction>

namespace kivoru {

void CollectionBoardActions::menuTiles(BoardMenuSheet *menu, AppLanguage language) const
{
    if (!menu)
        return;
    const AppLocalizations &texts = l10nFor(language);
    const QColor ink = toQColor(colors(menu).textPrimary);
    auto *divider = new QAction(menu);
    divider->setSeparator(true);
    menu->addAction(divider);
    // The sheet closes before it triggers an entry; each entry holds its own copy of the action.
    const auto addEntry = [menu, &ink](const char *name, const char *icon, const QString &text,
                                       const std::function<void()> &act) {
        auto *entry = new QAction(homeToolIcon(QString::fromLatin1(icon), ink, 24), text, menu);
        entry->setObjectName(QString::fromLatin1(name));
        QObject::connect(entry, &QAction::triggered, menu, [act] {
            if (act)
                act();
        });
        menu->addAction(entry);
    };
    if (removeFromFolder)
        addEntry("collection-remove-from-folder", "drive_file_move", texts.collectionRemoveFromFolder(),
                 removeFromFolder);
    addEntry("collection-move-to-folder", "folder", texts.collectionMoveToFolder(), moveToFolder);
    addEntry("collection-board-border", "border_outer", texts.collectionBoardBorder(), editBorder);
}

QString collectionErrorText(const std::exception_ptr &failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const BoardStateError &refused) {
        return QStringLiteral("Bad state: ") + QString::fromUtf8(refused.what());
    } catch (...) {
    }
    return errorText(failure);
}

} // namespace kivoru
