#pragma once

// The sections of the home body as HomeScreenModel lists them: search results while the query
// has two or more characters, then "my boards", the built-in pack's boards, templates and
// special boards. Each section opens and closes with its header (remembered across runs) and
// shows its boards as a collection: folder cards among board cards, the open folder's members in
// a band after its row. Taps go back to the model as calls or out as signals.

#include "domain/board_entity.h"
#include "presentation/home/home_screen_model.h"

#include <QPointer>
#include <QWidget>

#include <exception>
#include <map>
#include <optional>
#include <set>
#include <vector>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace kivoru {

class BoardCard;
class BoardCollectionView;
class CollectionCreateButton;
class HomeRemoteSections;
class BoardFolderCard;
class FadeScaleEffect;
class SectionBody;
class SectionChevron;
class TilePictureSource;

// A section header: its title, the help bubble, the chevron and, at the end of the row, the
// section's actions; a click on the row asks to open or close the section.
class HomeSectionHeader : public QWidget {
    Q_OBJECT
public:
    // A help bubble follows the title when `help` is not empty.
    HomeSectionHeader(const QString &title, const QString &help, bool expanded, QWidget *parent = nullptr,
                      QWidget *action = nullptr);
    bool isExpanded() const;
    // Turns the chevron.
    void setExpanded(bool expanded);
    SectionChevron *chevron() const { return m_chevron; }

signals:
    void toggleRequested();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    SectionChevron *m_chevron;
};

class HomeBoardSections : public QWidget {
    Q_OBJECT
public:
    HomeBoardSections(HomeScreenModel &model, TilePictureSource *pictures, QWidget *parent = nullptr);
    ~HomeBoardSections() override;

    // The card of a board or a folder now on screen, or null.
    BoardCard *cardFor(const QString &boardId) const;
    BoardFolderCard *folderCardFor(const QString &folderId) const;
    // Rebuilds at once (changes otherwise rebuild on the next turn of the event loop). A
    // section whose boards and state are unchanged keeps its widgets.
    void rebuildNow();

signals:
    void boardTapped(const QString &boardId, QPoint globalPos);
    void boardMenuRequested(const QString &boardId, QPoint globalPos);
    // The "Multi-select" pill of a section header was pressed.
    void multiSelectToggled();

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void scheduleRebuild();
    QString titleOf(HomeSection::Kind kind) const;
    QString helpOf(HomeSection::Kind kind) const;
    // The header's create group while unlocked ("Create folder", "New board"), and while
    // locked (a faint "New board" that explains the lock).
    QWidget *buildCreateButton(const HomeSection &section);
    QWidget *buildInlineCreateButton(const HomeSection &section);
    // An empty section of a locked home, or one that creates nothing: the mascot, a title and,
    // where the section creates, "Create a new board".
    QWidget *buildEmptyUserState(const HomeSection &section);
    QWidget *buildSection(const HomeSection &section);
    // What the section shows below its header while open; null while closed.
    QWidget *buildBody(const HomeSection &section);
    QPushButton *buildMultiSelectPill();
    // The error view of a list that failed; its first showing is written to the diagnostic log.
    // The search's place without results: a ring while the first result loads, else "No
    // boards found".
    QWidget *buildEmptySearch(bool loading);
    QWidget *buildLoadError(const QString &sectionId, const std::exception_ptr &failure);
    // The section's boards as a collection with folders; search results keep their open
    // folder to themselves and offer their folders' moves among all own boards and templates.
    QWidget *buildCollection(const HomeSection &section);
    BoardCard *makeCard(const BoardEntityPtr &board, bool templates, bool reorderable);

    // What a section's widget was built from: while a new build's section and state equal
    // these, its widget stays as it is.
    struct SectionLook {
        HomeSection section;
        bool selectionMode = false;
        bool locked = true;
        bool developerMode = false;
        QString language;
        bool operator==(const SectionLook &other) const;
        bool sameExceptBoards(const SectionLook &other) const;
        // Equal but for being open, and what follows from it: the boards and the multi-select
        // pill.
        bool sameExceptExpansion(const SectionLook &other) const;
    };
    struct BuiltSection {
        SectionLook look;
        QPointer<QWidget> widget;
        // The parts that change in place when the section opens or closes.
        QPointer<HomeSectionHeader> header;
        QPointer<QHBoxLayout> actions;
        QPointer<QPushButton> multiSelect;
        QPointer<FadeScaleEffect> createFade;
        QPointer<SectionBody> body;
        // The section's collection, which keeps its cards and its open folder itself.
        QPointer<BoardCollectionView> collection;
        QPointer<CollectionCreateButton> createButton;
    };
    SectionLook lookOf(const HomeSection &section) const;
    // Opens or closes a built section in place: the chevron turns, the create group fades, the
    // body fades in or out; the multi-select pill comes or goes.
    void applyExpansion(BuiltSection &built, SectionLook look);

    HomeScreenModel &m_model;
    ProviderContainer &m_container;
    QPointer<TilePictureSource> m_pictures;
    QVBoxLayout *m_layout;
    QVBoxLayout *m_sectionsLayout = nullptr;
    HomeRemoteSections *m_remote = nullptr;
    // The sections on screen, in order.
    std::vector<BuiltSection> m_built;
    // The section being built: where its cards are recorded.
    BuiltSection *m_building = nullptr;
    bool m_rebuildPending = false;
    // The sections whose failure is already in the diagnostic log, until their list recovers.
    std::set<QString> m_reportedFailures;
    // The language of the texts of the last build.
    QString m_builtLanguage;
};

} // namespace kivoru
