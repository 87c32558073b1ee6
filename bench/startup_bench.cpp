// Start-up of a returning user: the time from starting the program to the first frame of the
// home page, with an up-to-date store that holds words and a signed-in session. Each
// measurement starts this program again as a child, which runs the application and reports
// the moment the home page has been painted; the time from before the start to that moment is
// the measurement.
#include "app/app_entry.h"
#include "data/database/app_database.h"
#include "data/database/database_connection.h"
#include "data/providers/session_providers.h"
#include "desktop/ini_file_preferences.h"
#include "platform/plugin_registry.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "presentation/navigation/app_router.h"

#include "../tests/support/fake_auth_service.h"
#include "../tests/support/in_memory_secure_storage.h"
#include "median_reporter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

using namespace kivoru;

constexpr const char *childFlag = "--startup-child";
// A child that never reaches the home page gives up after this long.
constexpr int childGiveUpMs = 30000;

std::int64_t monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// Waits for the first paint of the home page, then writes the time of the finished frame and
// closes the window.
class HomeFrameProbe : public QObject {
public:
    explicit HomeFrameProbe(QWidget &window) : m_window(window) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType() &&
            isHomePage(static_cast<QWidget *>(watched))) {
            m_seen = true;
            // The frame is finished once this paint and the flush that follows it are done.
            QTimer::singleShot(0, this, [this] {
                std::printf("%lld\n", static_cast<long long>(monotonicNs()));
                std::fflush(stdout);
                m_window.close();
            });
        }
        return false;
    }

private:
    static bool isHomePage(const QWidget *widget)
    {
        try {
            Router &router = appRouter();
            if (router.location() != u"/home")
                return false;
            const QWidget *page = router.currentPage();
            for (const QWidget *w = widget; w; w = w->parentWidget())
                if (w == page)
                    return true;
        } catch (const std::logic_error &) {
            // The router is made when the tree is mounted.
        }
        return false;
    }

    QWidget &m_window;
    bool m_seen = false;
};

// The program as the host starts it, with a session already signed in.
int runChild(int argc, char **argv)
{
    QApplication::setApplicationName(QStringLiteral("Kivoru"));
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(true);

    PluginRegistry plugins;
    plugins.add(PluginKind::secureStorage, QStringLiteral("InMemorySecureStorage"),
                [] { SecureStorage::setInstance(std::make_shared<test::InMemorySecureStorage>()); });
    plugins.add(PluginKind::preferences, QStringLiteral("IniFilePreferences"), [] {
        Preferences::setInstance(std::make_shared<IniFilePreferences>(qEnvironmentVariable("KIVORU_DATA_DIR") +
                                                                      QStringLiteral("/preferences.ini")));
    });

    auto auth = std::make_shared<test::FakeAuthService>();
    auth->signIn(QStringLiteral("bench@example.com"));

    QWidget window;
    window.resize(1280, 800);
    window.show();
    HomeFrameProbe probe(window);
    QTimer::singleShot(childGiveUpMs, &window, &QWidget::close);
    return runApp(window, plugins, {authServiceProvider.overrideWithValue(std::shared_ptr<AuthService>(auth))});
}

// An up-to-date store with one word, as a returning user has it.
void prepareStore(const QString &dataDir)
{
    AppDatabase db(DatabaseConnection::atPath(dataDir + QLatin1Char('/') + QLatin1String(userDatabaseFileName)));
    db.execute(QStringLiteral("INSERT INTO word_entries (id, word_hebrew, category, image_path, created_at, "
                              "updated_at) VALUES ('w1', 'שלום', 'social', '', 1700000000, 1700000000)"))
        .waitForFinished();
    db.close();
}

struct Launch {
    std::optional<double> seconds;
    QString failure;
};

Launch launchChild(const QString &program, const QString &dataDir)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KIVORU_DATA_DIR"), dataDir);
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setStandardErrorFile(QProcess::nullDevice());
    const std::int64_t started = monotonicNs();
    child.start(program, {QString::fromLatin1(childFlag)});
    if (!child.waitForFinished(childGiveUpMs + 10000))
        return {std::nullopt, QStringLiteral("the child did not finish")};
    bool ok = false;
    const std::int64_t framed = child.readAllStandardOutput().trimmed().toLongLong(&ok);
    if (!ok)
        return {std::nullopt, QStringLiteral("the child never painted the home page")};
    return {double(framed - started) / 1e9, {}};
}

QString g_program;
QString g_dataDir;

void BM_StartToHomeFrame(benchmark::State &state)
{
    for (auto _ : state) {
        const Launch launch = launchChild(g_program, g_dataDir);
        if (!launch.seconds) {
            state.SkipWithError(launch.failure.toStdString().c_str());
            break;
        }
        state.SetIterationTime(*launch.seconds);
    }
}
BENCHMARK(BM_StartToHomeFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(11);

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && std::strcmp(argv[1], childFlag) == 0)
        return runChild(argc, argv);

    QCoreApplication app(argc, argv);
    QTemporaryDir dataDir;
    g_program = QCoreApplication::applicationFilePath();
    g_dataDir = dataDir.path();
    prepareStore(g_dataDir);
    // One start before measuring: the first one of a store records the first launch and the
    // one-time clean-ups, which a returning user has behind them.
    const Launch warmUp = launchChild(g_program, g_dataDir);
    if (!warmUp.seconds) {
        std::fprintf(stderr, "start-up bench: %s\n", qPrintable(warmUp.failure));
        return 1;
    }

    MedianReporter reporter;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto median = reporter.medians.find("BM_StartToHomeFrame");
    if (median != reporter.medians.end())
        std::printf("start to the first frame of the home page, median: %.1f ms\n", median->second);
    return 0;
}
