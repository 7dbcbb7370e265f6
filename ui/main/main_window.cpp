#include "main_window.h"

#include "capsule.h"
#include "string_table.h"

namespace kw {

namespace {
constexpr int kTitleText = 1001;
}

MainWindow::MainWindow(Capsule &capsule, const Language &lang, QWidget *parent)
    : QMainWindow(parent), m_capsule(capsule), m_lang(lang), m_messageBox(this), m_reporter(m_messageBox, lang)
{
    setObjectName(QStringLiteral("kennlinie"));
    setWindowTitle(m_lang.GetResText(kTitleText));
    resize(727, 590);
}

int MainWindow::ShowMessageByCode(int code, const QString &text, const QString &detail)
{
    return m_reporter.ShowMessageByCode(code, text, detail);
}

} // namespace kw
