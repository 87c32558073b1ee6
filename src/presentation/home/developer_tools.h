#pragma once

// Developer mode of the home screen: five quick taps on the title and the build's password
// switch it on, and it offers export of all boards, a refresh of the built-in boards, the
// diagnostic log and a full reset of the user's store.
//
// The password is the build setting KIVORU_DEV_MODE_PASSWORD (a CMake cache variable, empty by
// default). With none set, developer mode cannot be entered. It is never logged.

#include "platform/provider_container.h"
#include "presentation/home/board_share.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

namespace kivoru {

class AppDatabase;

// The developer password of this build; empty when none was set.
QString developerModePassword();
// Exact, case-sensitive, untrimmed; never true for an empty password.
bool developerPasswordMatches(const QString &typed, const QString &password);

// Counts title taps: a run ends when 2 s pass without a tap; the fifth tap of a run answers
// true and starts a new run.
class DevTapCounter {
public:
    static constexpr qint64 kRunGapMs = 2000;
    static constexpr int kTapsNeeded = 5;
    // Milliseconds of a monotonic clock.
    using Clock = std::function<qint64()>;

    explicit DevTapCounter(Clock clock = {});
    bool tap();
    int count() const { return m_count; }

private:
    Clock m_clock;
    int m_count = 0;
    qint64 m_lastTap = 0;
};

// Removes one file; false when it could not.
using FileRemover = std::function<bool(const QString &path)>;

struct DatabaseResetResult {
    QStringList removed;
    QStringList failed;
    bool ok() const { return failed.isEmpty(); }
};

// Closes the store (queued work finishes first; later work fails with DatabaseClosedError, so
// nothing is written into a removed file), then removes "kivoru.sqlite", "kivoru.sqlite-wal"
// and "kivoru.sqlite-shm" in `directory`, each when it exists. Media and preferences stay.
DatabaseResetResult resetDatabaseFiles(AppDatabase &database, const QString &directory, const FileRemover &remove = {});

class DeveloperTools : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString password = developerModePassword();
        DevTapCounter::Clock clock;
        SaveFileDialog saveDialog = qtSaveFileDialog();
        // Removes the store's files; QFile::remove when empty.
        FileRemover removeFile;
        // The folder of the store; appDataDirectory() when empty.
        QString dataDirectory;
    };

    // `home` is the home screen: dialogs and messages open over it, and the reset leaves it.
    DeveloperTools(ProviderContainer &container, QWidget *home, Options options);
    DeveloperTools(ProviderContainer &container, QWidget *home) : DeveloperTools(container, home, Options()) {}

    bool developerMode() const;
    // One tap on the title; the fifth quick one switches developer mode off, or asks for the
    // password (only when the build has one).
    void onTitleTapped();
    // The password dialog; the right password switches developer mode on.
    void promptPassword();
    QCoro::Task<> exportAllBoards();
    // Seeds the keyboard board again when it is incomplete and refreshes the built-in boards.
    void seedBuiltinBoards();
    // The diagnostic log dialog.
    void showLog();
    // Asks, then performReset.
    void resetDatabase();
    // Closes the store, removes its files, makes the container open a new store and goes to
    // "/", whose start-up runs on the new store. A failed removal is shown as an error. True
    // when every file went.
    bool performReset();

    // The header's developer buttons ("exportAll", "builtinBoards", "log", "resetDatabase"),
    // shown only while developer mode is on.
    QWidget *createHeaderButtons(QWidget *parent);

Q_SIGNALS:
    void developerModeChanged(bool on);

private:
    AppLanguage language() const;
    void setDeveloperMode(bool on);

    ProviderContainer &m_container;
    QPointer<QWidget> m_home;
    Options m_options;
    DevTapCounter m_taps;
    bool m_prompting = false;
    std::vector<ProviderSubscription> m_subscriptions;
};

} // namespace kivoru
