/*
 * Edits one section at a time and keeps its widgets in step with the values held by the binding.
 * The buttons, showSection() and the user all move the selector, whose index change runs select():
 * it stores the section in the binding and emits sectionSelected(). The limits and LEDs are not
 * refilled there; showProperty() does that, one id per call. An edit runs the other way:
 * limitChanged() or ledClicked() writes to the binding, then shows the same id again from it. The
 * map holds the row ids of section 1, so sectionBase() is added to reach the current section and
 * subtracted to come back.
 */
#include "section_editor_panel.h"

#include "editor_layout.h"
#include "led_button.h"
#include "num_edit.h"
#include "profile_binding.h"
#include "property_values.h"
#include "string_table.h"
#include "value_helpers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace kw {

namespace {
constexpr int kBlinkIntervalMs = 400;
// Marks an LED as blinking. showStatusLeds() sets or clears the tag and blink() looks for it, so
// no separate list of blinking LEDs is kept.
constexpr QLatin1StringView kBlinkTag("blink");
} // namespace

SectionEditorPanel::SectionEditorPanel(ProfileBinding &binding, int spacing, QWidget *parent)
    : QWidget(parent), m_binding(binding)
{
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(spacing * 2);
    layout->setVerticalSpacing(spacing);

    layout->addLayout(createNavigation(), 0, 0, 1, 2);
    for (int phase = 0; phase < 2; ++phase)
        layout->addWidget(createPhase(phase, spacing), 1, phase);

    // The timer runs from here on, but its timeout is connected only in start(), so blink() is not
    // called before that.
    m_blinkTimer = new QTimer(this);
    m_blinkTimer->setObjectName(QStringLiteral("BlinkTimer"));
    m_blinkTimer->setInterval(kBlinkIntervalMs);
    m_blinkTimer->start();
}

QHBoxLayout *SectionEditorPanel::createNavigation()
{
    const Language &lang = m_binding.lang;
    auto *nav = new QHBoxLayout;
    m_previous = new QPushButton(lang.GetResText(1201));
    m_previous->setObjectName(QStringLiteral("AbschnZurueck"));
    m_selector = new QComboBox;
    m_selector->setObjectName(QStringLiteral("ComboAbschnitt"));
    m_next = new QPushButton(lang.GetResText(1203));
    m_next->setObjectName(QStringLiteral("AbschnVor"));
    // The element type is spelled out because the braces mix QPushButton and QComboBox pointers,
    // from which no single type can be deduced.
    for (QWidget *w : std::initializer_list<QWidget *>{m_previous, m_selector, m_next})
        setHelpContext(w, kHelpSections);
    nav->addStretch(1);
    nav->addWidget(m_previous);
    nav->addWidget(m_selector);
    nav->addWidget(m_next);
    nav->addStretch(1);
    return nav;
}

// The range, step, unit and captions come from the property row of section 1 and serve for each
// section, as the panel has just one editor per phase. Both rows must be in the table, since the
// result of FindProperty is dereferenced directly.
QGroupBox *SectionEditorPanel::createPhase(int phase, int spacing)
{
    // Phase 0 is the I-PHASE with the current limit, phase 1 the U-PHASE with the voltage limit.
    const PropertyInfo &p = *FindProperty(SectionBaseId(1) + (phase == 0 ? kSecMaxCurrent : kSecMaxVoltage));
    auto *frame = new QGroupBox(phase == 0 ? QStringLiteral("I-PHASE") : QStringLiteral("U-PHASE"));
    frame->setObjectName(indexedName("Frame1", phase));
    auto *grid = new QGridLayout(frame);
    grid->setHorizontalSpacing(spacing * 2);
    grid->setVerticalSpacing(spacing);
    QLineEdit *caption = makeCaptionBox(QLatin1String(p.captionName), m_binding.lang.GetResText(p.captionText), p.helpTopic);
    m_captionTexts.append({caption, {caption->text()}});
    auto *limit = new NumEdit;
    limit->setObjectName(indexedName("num1", p.editor));
    limit->setLocale(LocaleOf(m_binding.lang));
    limit->setDisplayDecimals(p.decimals);
    limit->setSingleStep(p.step);
    limit->setRange(p.minimum, p.maximum);
    limit->setUnit(QString::fromUtf8(p.unit));
    limit->setFixedWidth(twipsToPixels(this, 1100));
    setHelpContext(limit, p.helpTopic);
    // The row's editor number must be 1 or 2: start() and showProperty() use just these two slots,
    // and slot 0 stays null.
    m_limits[p.editor] = limit;
    auto *head = new QLabel(QStringLiteral("Status"));
    head->setObjectName(indexedName("StatusHead", phase));
    head->setAlignment(Qt::AlignCenter);
    setHelpContext(head, kHelpStatusHeads);
    grid->addWidget(caption, 0, 0);
    grid->addWidget(limit, 0, 1);
    grid->addWidget(head, 0, 2);

    // Left to right: the hundreds (green), tens and units digit of the phase's LED code.
    auto *leds = new QHBoxLayout;
    leds->setSpacing(spacing * 2);
    for (int k = 3; k >= 1; --k) {
        // Phase 0 gives buttons 3, 2, 1 and phase 1 gives 6, 5, 4; slot 0 is unused. ledDigit()
        // turns the number back into a digit position: button 6 has digit 2, the hundreds.
        const int j = k + 3 * phase;
        auto *led = new LedButton;
        led->setObjectName(indexedName("LEDButton", j));
        led->setOnColor(k == 3 ? QColor(0x20, 0xc0, 0x20) : QColor(0xff, 0xd0, 0x00));
        setHelpContext(led, kHelpStatusHeads);
        m_leds[j] = led;
        leds->addWidget(led);
    }
    grid->addLayout(leds, 1, 2, Qt::AlignCenter);
    grid->setColumnStretch(0, 1);
    return frame;
}

// To be called once, after the receivers of sectionSelected() are connected, because it emits the
// signal for section 1. A second call would add the items again and double the connections.
void SectionEditorPanel::start()
{
    for (int n = 1; n <= kSectionCount; ++n)
        m_selector->addItem(m_binding.lang.GetResText(1202) + QLatin1Char(' ') + QString::number(n));
    // Connected after the items are in: a combo box moves to index 0 when it gets its first item,
    // and select() would already run then.
    connect(m_selector, &QComboBox::currentIndexChanged, this, &SectionEditorPanel::select);
    connect(m_previous, &QPushButton::clicked, this, [this] { step(-1); });
    connect(m_next, &QPushButton::clicked, this, [this] { step(1); });
    for (int i = 1; i <= 2; ++i)
        connect(m_limits[i], &NumEdit::changed, this, [this, i](double value, double) { limitChanged(i, value); });
    for (int j = 1; j <= 6; ++j)
        connect(m_leds[j], &LedButton::clicked, this, [this, j] { ledClicked(j); });
    connect(m_blinkTimer, &QTimer::timeout, this, &SectionEditorPanel::blink);
    // The index is already 0 by now, so this emits no change; the direct call to select() is what
    // sets the section and the button states.
    m_selector->setCurrentIndex(0);
    select(0);
}

// An id of another section is refused even if it is a limit or LED row, so a change there does not
// overwrite what is on screen.
bool SectionEditorPanel::showProperty(int id)
{
    if (SectionOfId(id) != m_binding.currentSection)
        return false;
    // GuiParMap names the section rows by their ids in section 1.
    const int mapped = id - m_binding.sectionBase();
    const GuiParMap &map = m_binding.map;
    for (int i : {1, 2}) {
        if (mapped == map.SectionLimitPar[i]) {
            // Held until the return so that setValue() runs while the binding is filling.
            // limitChanged() gives up when fillingGui is set, which keeps a value that is merely
            // shown from being written back as an edit.
            const auto filling = m_binding.filling();
            m_limits[i]->setValue(m_binding.GetGuiValFromCapsule(id));
            return true;
        }
    }
    // The search skips slot 0 because the LEDs are numbered from 1. One row holds the digits of
    // several LEDs, so the row id is passed on rather than an LED number.
    if (std::find(map.StatusLedPar.begin() + 1, map.StatusLedPar.end(), mapped) != map.StatusLedPar.end()) {
        showStatusLeds(mapped);
        return true;
    }
    return false;
}

void SectionEditorPanel::select(int position)
{
    // Set before the signal goes out, because receivers read the new section from the binding.
    m_binding.currentSection = LimitVal(position + 1, 1, kSectionCount);
    m_previous->setEnabled(m_binding.currentSection != 1);
    m_next->setEnabled(m_binding.currentSection != kSectionCount);
    emit sectionSelected();
}

// Moves only the selector; select() follows from its signal. Asking for the section already shown
// changes no index, so nothing is emitted.
void SectionEditorPanel::showSection(int section)
{
    m_selector->setCurrentIndex(LimitVal(section, 1, kSectionCount) - 1);
}

// Steps past either end are dropped; the selector does not wrap round.
void SectionEditorPanel::step(int delta)
{
    const int section = m_binding.currentSection + delta;
    if (section < 1 || section > kSectionCount)
        return;
    m_selector->setCurrentIndex(section - 1);
}

void SectionEditorPanel::limitChanged(int i, double value)
{
    if (m_binding.fillingGui)
        return;
    const int id = m_binding.map.SectionLimitPar[i] + m_binding.sectionBase();
    m_binding.PutGuiValToCapsule(id, value);
    // Reading the id back makes the editor show the stored value rather than the typed one.
    showProperty(id);
}

// Each decimal digit of the row's value is one LED: 0 is off, 2 is steadily on, anything else
// blinks. With 120 in the row of phase 0, LED 3 blinks, LED 2 is on and LED 1 is off.
void SectionEditorPanel::showStatusLeds(int mappedId)
{
    const int v = m_binding.wholeValue(mappedId + m_binding.sectionBase());
    for (int j = 1; j <= 6; ++j) {
        if (m_binding.map.StatusLedPar[j] != mappedId)
            continue;
        const int digit = GetDecDigit(v, ledDigit(j));
        // A blinking LED is lit here whatever the blink phase is; the next timer tick brings it
        // into step with the others.
        m_leds[j]->setOn(digit != 0);
        m_leds[j]->setTag(digit != 0 && digit != 2 ? QString(kBlinkTag) : QString());
    }
}

void SectionEditorPanel::ledClicked(int j)
{
    const int id = m_binding.map.StatusLedPar[j] + m_binding.sectionBase();
    std::int32_t v = m_binding.wholeValue(id);
    const int digit = GetDecDigit(v, ledDigit(j));
    // off -> blinking -> on -> off; a blink code above 2 from a file steps on up to 9 and then off,
    // so a click never carries into the neighbouring LED's digit.
    const int next = (digit == 2 || digit == 9) ? 0 : digit + 1;
    // Only this LED's digit is replaced, then the whole row is stored. With 120, a click on LED 3
    // gives 220 and a click on LED 2 gives 100.
    SetDecDigit(v, std::uint8_t(next), ledDigit(j));
    m_binding.PutGuiValToCapsule(id, v);
    showProperty(id);
}

void SectionEditorPanel::blink()
{
    // The phase flips even while nothing blinks, so an LED that starts later joins the common
    // rhythm at the next tick.
    m_blinkPhase = !m_blinkPhase;
    for (int j = 1; j <= 6; ++j) {
        if (m_leds[j]->tag() == kBlinkTag)
            m_leds[j]->setOn(m_blinkPhase);
    }
}

} // namespace kw
