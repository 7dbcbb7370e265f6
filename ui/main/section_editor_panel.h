#pragma once

#include <QStringList>
#include <QWidget>

#include <array>
#include <utility>

class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QTimer;

namespace kw {

class LedButton;
class NumEdit;
class ProfileBinding;

/// The section editor: the section selector (`ComboAbschnitt`) with its previous and next buttons,
/// and per phase (I-PHASE, U-PHASE) the section's limit (`num1`) and the three status LEDs
/// (`LEDButton`) stepping off, blinking, on. All blinking LEDs blink in step (`BlinkTimer`, 400 ms).
class SectionEditorPanel : public QWidget
{
    Q_OBJECT

public:
    SectionEditorPanel(ProfileBinding &binding, int spacing, QWidget *parent = nullptr);

    /// Fills the selector and shows section 1.
    void start();
    /// Shows a section limit or LED code of the current section; false when id is none of them.
    bool showProperty(int id);
    /// Shows section (1..7), as the selector does.
    void showSection(int section);

    QList<std::pair<QLineEdit *, QStringList>> captionTexts() const { return m_captionTexts; }

signals:
    /// CurrentSection changed; the binding holds the new one.
    void sectionSelected();

private:
    QHBoxLayout *createNavigation();
    /// The limit and the LEDs of phase 0 (I-PHASE) or 1 (U-PHASE).
    QGroupBox *createPhase(int phase, int spacing);
    void select(int position);
    void step(int delta);
    void limitChanged(int i, double value);
    void showStatusLeds(int mappedId);
    void ledClicked(int j);
    void blink();
    /// Position of LED button j's digit in its row (0 = units).
    static int ledDigit(int j) { return j <= 3 ? j - 1 : j - 4; }

    ProfileBinding &m_binding;
    QComboBox *m_selector = nullptr;
    QPushButton *m_previous = nullptr;
    QPushButton *m_next = nullptr;
    std::array<NumEdit *, 3> m_limits{};
    std::array<LedButton *, 7> m_leds{};
    QTimer *m_blinkTimer = nullptr;
    bool m_blinkPhase = false; ///< BlinkPhase: what every blinking LED shows now
    QList<std::pair<QLineEdit *, QStringList>> m_captionTexts;
};

} // namespace kw
