// A board renamed on the home with 200 boards in its sections (160 own boards, 40 templates, both
// sections open): from the start of the write to the moment the renamed card has painted its new
// name (the write on the store's worker, the boards' watch, the model's new sections, the own
// section handing its collection the new list, the card taking its new board, and the card
// painted), against a raw UPDATE of the name followed by the SELECT of the own boards, both
// awaited on the interface thread in the same run. The renamed board gets a new card; a rename
// that builds any section again, or any other card, stops the benchmark with an error.

#include "data/database/unit_of_work.h"
#include "data/models/board_mapper.h"
#include "data/providers/database_providers.h"
#include "data/providers/repository_providers.h"
#include "presentation/home/board_card.h"
#include "presentation/home/home_board_sections.h"
#include "presentation/home/home_providers.h"
#include "presentation/home/home_screen_model.h"
#include "presentation/home/section_expand_notifier.h"

#include "event_loop_wait.h"
#include "median_reporter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace kivoru;
using Clock = std::chrono::steady_clock;

constexpr int kRenameOwnBoards = 160;
constexpr int kRenameTemplates = 40;
// The renamed board: in the middle of the own section.
const QString kRenamedId = QStringLiteral("own-080");

QString renameBoardId(bool templates, int index)
{
    return QStringLiteral("%1-%2")
        .arg(templates ? QStringLiteral("template") : QStringLiteral("own"))
        .arg(index, 3, 10, QLatin1Char('0'));
}

struct RenameBenchHome {
    QTemporaryDir dir;
    std::shared_ptr<AppDatabase> db;
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<HomeScreenModel> model;
    QWidget window;
    HomeBoardSections *sections = nullptr;
    QImage image;
    int renames = 0;

    RenameBenchHome()
    {
        db = std::make_shared<AppDatabase>(DatabaseConnection::atPath(dir.filePath(QStringLiteral("kivoru.sqlite"))));
        awaitFuture(unitOfWork(*db, [](UnitOfWork &work) {
            for (int templates = 0; templates < 2; ++templates) {
                const int count = templates ? kRenameTemplates : kRenameOwnBoards;
                for (int i = 0; i < count; ++i) {
                    const DateTime created = DateTime::fromSecondsSinceEpoch(1'714'546'800 + i);
                    BoardEntity board{.id = renameBoardId(templates != 0, i),
                                      .name = QStringLiteral("Board %1").arg(i),
                                      .createdAt = created,
                                      .updatedAt = created};
                    board.isTemplate = templates != 0;
                    board.sortOrder = count - i;
                    work.boards.insert(BoardEntityMapper::toCompanion(board));
                }
            }
        }));
        std::shared_ptr<AppDatabase> shared = db;
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            databaseProvider.overrideWith([shared](Ref &) { return shared; }),
            activeAccountIdProvider.overrideWithValue(std::optional<QString>()),
        });
        // Unlocked, with the templates open as well.
        container->read(homeLockProvider.notifier())->setState(false);
        const auto expand = container->read(sectionExpandProvider.notifier());
        if (!expand->isExpanded(SectionExpandNotifier::kTemplateBoards))
            expand->toggle(SectionExpandNotifier::kTemplateBoards);
        model = std::make_unique<HomeScreenModel>(*container);
        window.resize(1200, 800);
        auto *area = new QScrollArea(&window);
        area->setGeometry(window.rect());
        area->setWidgetResizable(true);
        sections = new HomeBoardSections(*model, nullptr);
        area->setWidget(sections);
        window.show();
        waitFor([this] { return cardOf(kRenamedId) && cardOf(renameBoardId(true, kRenameTemplates - 1)); });
        image = QImage(QSize(400, 400), QImage::Format_ARGB32_Premultiplied);
    }

    BoardCard *cardOf(const QString &id) const
    {
        BoardCard *card = sections->cardFor(id);
        return card && card->isVisible() ? card : nullptr;
    }

    // The sections' boxes and every card, to tell whether a rename built any of them again.
    std::vector<QPointer<QWidget>> builtWidgets() const
    {
        std::vector<QPointer<QWidget>> widgets;
        for (QWidget *widget : sections->findChildren<QWidget *>())
            // Widgets already hidden wait for their deletion.
            if (widget->isVisible() &&
                (widget->objectName().startsWith(QStringLiteral("home-section-")) || qobject_cast<BoardCard *>(widget)))
                widgets.emplace_back(widget);
        return widgets;
    }
};

// Made on first use and let go of before the application ends.
std::unique_ptr<RenameBenchHome> &renameHomeHolder()
{
    static std::unique_ptr<RenameBenchHome> home;
    return home;
}

RenameBenchHome &renameHome()
{
    std::unique_ptr<RenameBenchHome> &home = renameHomeHolder();
    if (!home)
        home = std::make_unique<RenameBenchHome>();
    return *home;
}

void awaitRenameTask(QCoro::Task<> task)
{
    bool done = false;
    auto runner = [](QCoro::Task<> inner, bool &finished) -> QCoro::Task<> {
        co_await inner;
        finished = true;
    }(std::move(task), done);
    waitFor([&done] { return done; });
}

void homeRename(benchmark::State &state)
{
    RenameBenchHome &home = renameHome();
    const std::shared_ptr<BoardRepository> repository = home.container->read(boardRepositoryProvider);
    for (auto _ : state) {
        state.PauseTiming();
        BoardCard *shown = home.cardOf(kRenamedId);
        const BoardEntityPtr board = shown ? shown->board() : nullptr;
        if (!board) {
            state.SkipWithError("the renamed board's card is not shown");
            return;
        }
        std::vector<QPointer<QWidget>> before = home.builtWidgets();
        std::erase_if(before, [shown](const QPointer<QWidget> &widget) { return widget == shown; });
        const QString name = QStringLiteral("Renamed %1").arg(++home.renames);
        state.ResumeTiming();

        QCoro::Task<> write = repository->updateBoard(board->copyWith({.name = name}));
        // The card of a changed board is made anew from it; the others stay as they are.
        BoardCard *card = nullptr;
        waitFor([&] {
            card = home.cardOf(kRenamedId);
            return card && card->board()->name == name;
        });
        QPainter painter(&home.image);
        card->render(&painter);
        painter.end();

        state.PauseTiming();
        awaitRenameTask(std::move(write));
        for (const QPointer<QWidget> &widget : before)
            if (!widget) {
                state.SkipWithError("the rename built a section or another card again");
                return;
            }
        state.ResumeTiming();
    }
}

void rawUpdateAndSelect(benchmark::State &state)
{
    RenameBenchHome &home = renameHome();
    std::size_t rows = 0;
    for (auto _ : state) {
        const QString name = QStringLiteral("Raw %1").arg(++home.renames);
        awaitFuture(home.db->run([name](DatabaseSession &session) {
            session.execute(QStringLiteral("UPDATE boards SET name = ?, updated_at = ? WHERE id = ?"),
                            {name, DateTime::now().secondsSinceEpoch(), kRenamedId});
        }));
        const sqlite::ResultSet found = awaitFuture(home.db->read([](DatabaseSession &session) {
            return session.select(QStringLiteral("SELECT * FROM boards WHERE deleted_at IS NULL AND is_template = 0 "
                                                 "ORDER BY sort_order DESC"),
                                  {});
        }));
        rows += found.size();
    }
    benchmark::DoNotOptimize(rows);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerMillisecondBenchmark("home_rename_to_card", homeRename);
    registerMillisecondBenchmark("raw_update_and_select", rawUpdateAndSelect);
    MedianReporter reporter;
    runInterleavedBenchmarks(argc, argv, reporter);
    printMedianRatio(reporter, "home_rename_to_card", "raw_update_and_select", "rename to card / raw update + select");
    renameHomeHolder().reset();
    return 0;
}
