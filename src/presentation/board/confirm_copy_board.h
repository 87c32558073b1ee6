#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace kivoru {

// The question before an administrator copies a board into their own boards: "Copy board",
// the board named between the language's quotes, "Cancel" and "Copy". True for "Copy", false
// for "Cancel", none when dismissed.
QCoro::Task<std::optional<bool>> confirmCopyBoardToSelf(QWidget *context, QString boardName);

} // namespace kivoru
