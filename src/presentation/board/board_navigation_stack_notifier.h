#pragma once

#include "platform/provider_container.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace kivoru {

// The board ids that "back" leads to, oldest first.
class BoardNavigationStackNotifier : public StateNotifier<std::vector<QString>> {
public:
    // `onChange` (optional) hears every published stack.
    explicit BoardNavigationStackNotifier(std::function<void(const std::vector<QString> &)> onChange = {});

    void push(const QString &boardId);
    // The newest id, taken off the stack; none (and no change) on an empty stack.
    std::optional<QString> pop();
    void clear();

private:
    void publish(std::vector<QString> ids);

    std::function<void(const std::vector<QString> &)> m_onChange;
};

} // namespace kivoru
