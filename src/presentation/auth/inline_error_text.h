#pragma once

#include <QLabel>
#include <QString>

#include <optional>

namespace kivoru {

// A form's failure message, centred, in the error red; nothing at all (hidden) when the
// message is absent or empty.
class InlineErrorText : public QLabel {
    Q_OBJECT
public:
    explicit InlineErrorText(QWidget *parent = nullptr);

    void setMessage(const std::optional<QString> &message);
    // The message shown, or none.
    std::optional<QString> message() const;
};

} // namespace kivoru
