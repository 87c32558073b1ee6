/*
 * Draws a plain coloured strip with two outlined buttons and turns their clicks into signals,
 * leaving the action to whoever is connected. setInputs() supplies the colour and decides whether
 * the preview button shows; the texts are looked up again there and on a language change.
 */
#include "presentation/board_edit/interim_edit_toolbar.h"

#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/dialog_controls.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

namespace kivoru {

InterimEditToolbar::InterimEditToolbar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("interimEditToolbar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(8);
    m_preview = variantButton(ButtonVariant::outlined, this);
    m_preview->setObjectName(QStringLiteral("boardEditPreview"));
    m_settings = variantButton(ButtonVariant::outlined, this);
    m_settings->setObjectName(QStringLiteral("boardEditSettings"));
    row->addWidget(m_preview);
    // The stretch stays in the row when the preview button is hidden, so the settings button keeps
    // its place at the far end.
    row->addStretch(1);
    row->addWidget(m_settings);
    m_preview->hide();
    connect(m_settings, &QPushButton::clicked, this, &InterimEditToolbar::boardSettingsRequested);
    connect(m_preview, &QPushButton::clicked, this, &InterimEditToolbar::previewRequested);
    retranslate();
}

void InterimEditToolbar::setInputs(Argb background, bool preview)
{
    m_background = background;
    m_preview->setVisible(preview);
    // Made before the screen joins its localisation scope: the texts follow at every render.
    retranslate();
    update();
}

void InterimEditToolbar::retranslate()
{
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    m_settings->setText(texts.homeMenuBoardSettings());
    m_preview->setText(texts.boardEditPreview());
}

void InterimEditToolbar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The fill covers the whole widget, margins and the gap between the buttons included; the
    // buttons paint themselves on top as child widgets.
    painter.fillRect(rect(), toQColor(m_background));
}

void InterimEditToolbar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

} // namespace kivoru
