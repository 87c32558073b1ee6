/*
 * Keeps the back trail by copying the current ids, editing the copy and publishing it as the new
 * state.
 */
#include "presentation/board/board_navigation_stack_notifier.h"

#include <utility>

namespace kivoru {

BoardNavigationStackNotifier::BoardNavigationStackNotifier(std::function<void(const std::vector<QString> &)> onChange)
    : StateNotifier(std::vector<QString>{}), m_onChange(std::move(onChange))
{
}

void BoardNavigationStackNotifier::push(const QString &boardId)
{
    std::vector<QString> ids = state();
    ids.push_back(boardId);
    publish(std::move(ids));
}

std::optional<QString> BoardNavigationStackNotifier::pop()
{
    if (state().empty())
        return std::nullopt;
    std::vector<QString> ids = state();
    QString last = std::move(ids.back());
    ids.pop_back();
    publish(std::move(ids));
    return last;
}

void BoardNavigationStackNotifier::clear()
{
    // Published even when the stack is already empty, so the hook runs then too.
    publish({});
}

void BoardNavigationStackNotifier::publish(std::vector<QString> ids)
{
    // The state is replaced before the hook runs, so both the argument and state() show the new
    // stack.
    setState(std::move(ids));
    if (m_onChange)
        m_onChange(state());
}

} // namespace kivoru
