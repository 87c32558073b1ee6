#pragma once

// The board creation screen at "/create": a picker of the ways to create a board (with AI, from
// a photo, from scratch, from a template, or, in a patient's workspace, copies of own boards),
// and the detail view of the chosen way sliding in over it. One state serves every way for the
// whole visit, so a name, grid, colour or reading-line choice made in one way is there in the
// next. Leaving goes home, or back to the patient's workspace; a new board opens in the editor.

#include "platform/provider_container.h"
#include "presentation/board_create/board_create_state.h"
#include "presentation/board_create/scratch_create_view.h"
#include "presentation/navigation/route_arguments.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QToolButton;
class QVariantAnimation;
class QVBoxLayout;

namespace kivoru {

class BackIntercept;
class FadeScaleEffect;

// One card of the picker: its icon in a tinted circle, the title and the description. A press
// shrinks it to 0.96 over 100 ms; the release grows it back and runs its action (clicked).
class CreateTypeCard : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double kPressedScale = 0.96;
    static constexpr std::chrono::milliseconds kPress{100};

    CreateTypeCard(CreateCard kind, QWidget *parent = nullptr);

    CreateCard kind() const { return m_kind; }
    double scale() const;
    QString title() const;
    QString description() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void pressTo(double target);
    QColor accent() const;

    CreateCard m_kind;
    QVariantAnimation *m_press;
    double m_scale = 1.0;
};

struct BoardCreateScreenHooks {
    // Replaces the current location (default: the screen's router).
    std::function<void(QWidget *screen, const QString &location)> go;
};

class BoardCreateScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kEntrance{250};
    static constexpr std::chrono::milliseconds kSlide{300};
    static constexpr double kEntranceScale = 0.92;

    BoardCreateScreen(ProviderContainer &container, BoardCreateScreenArguments arguments,
                      BoardCreateScreenHooks hooks = {}, QWidget *parent = nullptr);
    ~BoardCreateScreen() override;

    const BoardCreateScreenArguments &arguments() const { return m_arguments; }
    const BoardCreateState &state() const { return m_state; }

    // Shows the detail view of `type`, sliding it in.
    void selectType(CreateType type);
    // Slides back to the picker; the visit's values stay.
    void goBackToPicker();
    // Fades the page out and leaves (home, or the patient's workspace).
    void goHome();
    bool isWorkspace() const { return m_arguments.workspace.has_value(); }
    std::optional<QString> workspaceEmail() const;
    // Requests the push of the new board without waiting and opens it in the editor.
    void afterCreateNavigate(const QString &boardId);
    // In a patient's workspace: copies chosen own boards to the patient, then returns there.
    QCoro::Task<> copyFromMyBoards();
    // Stores the board of the scratch way and opens it; a failure keeps the screen as it was and
    // shows the failed-save toast. True when stored.
    QCoro::Task<bool> createFromScratch();

    // The picker's cards, in order.
    std::vector<CreateTypeCard *> cards() const;
    CreatePickerLayout pickerLayout() const { return m_layout; }
    QWidget *picker() const { return m_picker; }
    // The detail view while one is shown, else null.
    QWidget *detail() const { return m_detail; }
    ScratchCreateView *scratchView() const { return m_scratch; }
    QToolButton *backButton() const { return m_back; }
    QLabel *titleLabel() const { return m_title; }
    BackIntercept *backGuard() const { return m_guard; }
    // 0 while the picker shows, 1 while the detail view does, between while sliding.
    double slideProgress() const;
    // The entrance's share: 1 once the page has come in, 0 when it has faded out.
    double entranceShown() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    class SlideStage;

    void back();
    void buildPicker();
    void placeCards();
    void buildDetail();
    void dropDetail();
    // The frame of a detail view: its header (icon, title) over a centred column of at most 700.
    QWidget *detailLayout(QWidget *content, const QString &icon, const QColor &accent, const QString &title);
    void onCard(CreateCard card);
    void restyle();
    void go(const QString &location);

    ProviderContainer &m_container;
    BoardCreateScreenArguments m_arguments;
    BoardCreateScreenHooks m_hooks;
    BoardCreateState m_state;
    BackIntercept *m_guard = nullptr;
    QWidget *m_page = nullptr;
    FadeScaleEffect *m_entrance = nullptr;
    QToolButton *m_back = nullptr;
    QLabel *m_title = nullptr;
    SlideStage *m_stage = nullptr;
    QWidget *m_picker = nullptr;
    QLabel *m_heading = nullptr;
    QLabel *m_subheading = nullptr;
    QWidget *m_cardBox = nullptr;
    std::vector<CreateTypeCard *> m_cards;
    CreatePickerLayout m_layout = CreatePickerLayout::column;
    QPointer<QWidget> m_detail;
    QPointer<ScratchCreateView> m_scratch;
    QVariantAnimation *m_slide = nullptr;
    bool m_leaving = false;
    bool m_creating = false;
};

} // namespace kivoru
