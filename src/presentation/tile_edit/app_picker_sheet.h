#pragma once

// The sheet in which the tile editor chooses the app an open-app tile launches: a fixed list of
// well-known apps with their launch addresses, and a field for any other address or app scheme.

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QLineEdit;
class QPushButton;

namespace kivoru {

struct PickedAppTarget {
    // The address or scheme to launch.
    QString target;
    // The name the editor shows.
    QString label;

    friend bool operator==(const PickedAppTarget &, const PickedAppTarget &) = default;
};

struct CuratedIosApp {
    QString name;
    QString scheme;
};

// The fixed list, in the order shown.
const std::vector<CuratedIosApp> &curatedIosApps();

// Whether `target` may be launched by a tile: a well-formed address whose scheme is not one that
// reaches local files or runs script ("file", "javascript", "data", "vbscript"). An address
// without a scheme is an Android package name, as tiles made on Android carry.
bool isAcceptableAppTarget(const QString &target);
// The custom field's text as a target: trimmed, when acceptable and with a scheme; none
// otherwise.
std::optional<QString> customAppTarget(const QString &typed);

class AppPickerSheet : public QWidget {
    Q_OBJECT
public:
    explicit AppPickerSheet(QWidget *parent = nullptr);

    // Opens the sheet over the window of `context`: the picked app, or none when dismissed.
    static QCoro::Task<std::optional<PickedAppTarget>> show(QWidget *context);

    // The parts, for tests: the rows of the fixed list, the custom field and its button.
    const std::vector<QPushButton *> &appRows() const { return m_rows; }
    QLineEdit *customField() const { return m_custom; }
    QPushButton *useButton() const { return m_use; }

signals:
    void picked(const PickedAppTarget &app);

private:
    void useCustomAddress();

    std::vector<QPushButton *> m_rows;
    QLineEdit *m_custom = nullptr;
    QPushButton *m_use = nullptr;
};

} // namespace kivoru
