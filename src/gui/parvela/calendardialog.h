// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// CalendarDialog: the calendar's fonts and colours chosen on a sample month. A
// click on a part of the sample (title, weekday row, a day, today) picks its
// font and colour, a click on the colour box the shadow colour; OK stores the
// five styles in "Parvela.ini", Cancel and Esc store nothing.

#include "core/wallpaper/calendar.h"

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QLabel>
#include <QList>
#include <QString>

#include <array>
#include <optional>

class QFrame;
class QPushButton;

// The two pickers the dialog opens, so that tests can answer in their place.
// The real ones are Qt's font dialog and its colour dialog. A text's style is
// picked with the font dialog followed by the colour dialog (Qt's font dialog
// has no colour of its own); the shadow with the colour dialog alone.
class CalendarPickers
{
public:
    virtual ~CalendarPickers() = default;

    // Starts from `font` (face, point size, italic, bold, underline; strikeout
    // is returned too, unused); nothing when the user cancelled or no picker
    // could be shown.
    virtual std::optional<QFont> pickFont(QWidget* parent, const QFont& font) = 0;
    // Starts from `initial`, with `customColours` (16) as the custom colours;
    // none given leaves the custom colours as they are.
    virtual std::optional<QColor> pickColour(QWidget* parent, const QColor& initial,
                                             const QList<QColor>& customColours) = 0;

    // Qt's own dialogs.
    static CalendarPickers& system();
};

// The 16 custom colours of the shadow picker: the desktop's colours for
// scroll bars, desktop, captions, menus, windows, frames, texts, borders,
// workspace, selection and buttons, in that order.
QList<QColor> calendarCustomColours(const QPalette& palette);

// A text of the sample: it keeps its whole style (so that what is saved is
// what was chosen, a face that only has a stand-in here included) and says
// when it is clicked.
class CalendarSampleLabel : public QLabel
{
    Q_OBJECT
public:
    explicit CalendarSampleLabel(QWidget* parent);

    const CalendarStyle& style() const { return m_style; }
    void setStyle(const CalendarStyle& style);

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CalendarStyle m_style;
    bool m_pressed = false;
};

class CalendarDialog : public QDialog
{
    Q_OBJECT
public:
    // `styles` are the ones in use (the sample starts from them); OK writes to
    // the settings file at `settingsPath`. Captions come from section
    // "Calendario" of `languageFile` when it exists. Placed 144 twips right of
    // and below `owner`'s top-left corner. `pickers` null: Qt's dialogs.
    CalendarDialog(const CalendarStyles& styles, const QString& settingsPath,
                   const QString& languageFile, QWidget* owner = nullptr,
                   CalendarPickers* pickers = nullptr);

    // The styles on the sample: what OK saves.
    CalendarStyles sampleStyles() const;

    // The font picker, then the colour picker, for one part of the sample (a
    // click on that part). A cancelled font changes nothing; a cancelled
    // colour keeps the font just chosen and the colour as it was.
    void pickPartStyle(CalendarPart part);
    // The colour picker for the shadow (a click on the colour box).
    void pickShadowColour();
    // The built-in look on the sample; nothing is saved.
    void resetSampleStyles();

    // The five styles onto the sample.
    void setSampleStyles(const CalendarStyles& styles);

    // Saves the sample's styles, then closes.
    void confirm();

    // Sample cells: the first day of the sample January is cell 6, its today cell 11.
    static constexpr int FirstDayCell = 6;
    static constexpr int TodayCell = 11;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    void readTexts(const QString& languageFile);
    void placeBeside(const QWidget* owner);
    void setSampleTexts();
    void applyStyle(CalendarPart part, const CalendarStyle& style);
    void applyShadowColour(const QColor& colour);
    CalendarSampleLabel* sourceLabel(CalendarPart part) const;
    QList<CalendarSampleLabel*> textLabels(CalendarPart part) const;
    QList<QLabel*> shadowLabels(CalendarPart part) const;
    QList<QLabel*> allShadowLabels() const;
    QColor shadowColour() const;

    QString m_settingsPath;
    CalendarPickers* m_pickers;

    QLabel* m_samplePicture = nullptr;
    CalendarSampleLabel* m_titleLabel = nullptr;
    QLabel* m_titleShadow = nullptr;
    std::array<CalendarSampleLabel*, 7> m_weekdayLabels{};
    std::array<QLabel*, 7> m_weekdayShadows{};
    std::array<CalendarSampleLabel*, 42> m_dayLabels{};
    std::array<QLabel*, 42> m_dayShadows{};
    QFrame* m_shadowColourBox = nullptr;
    QLabel* m_shadowCaption = nullptr;
    CalendarSampleLabel* m_scratchLabel = nullptr;
    QPushButton* m_resetButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_okButton = nullptr;
};
