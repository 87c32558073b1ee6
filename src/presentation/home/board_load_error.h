#pragma once

// What a home section shows when its board list cannot be read (a damaged or truncated store,
// a full disk): never the "no boards" text, which would tell the person their boards are gone.
// The mascot, what happened and what to try, in developer mode the error itself, "Refresh",
// which reads the lists again, and "Reset data", which after a confirmation deletes every
// board, tile and undo step and starts the program over.

#include "platform/provider_container.h"

#include <QWidget>

#include <exception>

class QLabel;
class QPushButton;

namespace kivoru {

class BoardLoadError : public QWidget {
    Q_OBJECT
public:
    BoardLoadError(ProviderContainer &container, std::exception_ptr error, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    QLabel *hintLabel() const { return m_hint; }
    // The error's text, only in developer mode; null otherwise.
    QLabel *details() const { return m_details; }
    QPushButton *refreshButton() const { return m_refresh; }
    QPushButton *resetButton() const { return m_reset; }

    // Reads the board lists again.
    void refresh();
    // Asks first; on yes deletes the boards, tiles and undo history and goes to "/". A failure
    // shows a message and leaves the store as it was.
    void resetData();

private:
    ProviderContainer &m_container;
    QLabel *m_title;
    QLabel *m_hint;
    QLabel *m_details = nullptr;
    QPushButton *m_refresh;
    QPushButton *m_reset;
};

} // namespace kivoru
