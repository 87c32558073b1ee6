#pragma once

// The last section of the board settings for boards whose content may be edited: it rewrites
// the words of every tile and the board's name in a language the carer picks (Hebrew, Arabic or
// English). The run shows a progress dialog that cannot be dismissed; the words, their vowel
// marks and the name are then stored with one "aiBulkEdit" entry, all or nothing, and a toast
// reports the outcome. A failure stores nothing; the section is enabled again after every run.

#include "domain/board_entity.h"
#include "domain/enums.h"
#include "platform/provider_container.h"

#include <QString>
#include <QWidget>

#include <optional>

class QComboBox;
class QPushButton;

namespace kivoru {

class LanguageRebuild;
class SettingsHeading;

class TranslateBoardSection : public QWidget {
    Q_OBJECT
public:
    TranslateBoardSection(ProviderContainer &container, QString boardId, QWidget *parent = nullptr);

    // The board as the settings form has it; used when the board's stream has none.
    void showBoard(const BoardEntity &board);

    // The picked language, else the application language.
    AppLanguage targetLanguage() const;
    bool isTranslating() const { return m_translating; }

    // Runs one translation (the button's action); does nothing while one runs.
    void translate();

    SettingsHeading *heading() const { return m_heading; }
    QComboBox *languageList() const { return m_list; }
    QPushButton *translateButton() const { return m_button; }

private:
    void build();
    void showState();
    // Ends a run: enables the section again and reports the outcome in a toast.
    void finish(bool failed, int untranslated);

    ProviderContainer &m_container;
    QString m_boardId;
    std::optional<BoardEntity> m_board;
    // The picked language; none follows the application language.
    std::optional<AppLanguage> m_targetLanguage;
    bool m_translating = false;
    LanguageRebuild *m_language = nullptr;
    SettingsHeading *m_heading = nullptr;
    QComboBox *m_list = nullptr;
    QPushButton *m_button = nullptr;
    ProviderSubscription m_languageSub;
    ProviderSubscription m_boardSub;
    ProviderSubscription m_tilesSub;
};

} // namespace kivoru
