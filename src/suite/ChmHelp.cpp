// The help window: a read-only text view titled by the topic. There is no compiled help
// file here, so a topic shows its number and whatever the caller passed with it.
#include "suite/ChmHelp.h"

#include "suite/SuiteText.h"

#include <QTextBrowser>

using namespace Qt::StringLiterals;

namespace suite {

namespace {

QString TopicTitle(qint32 helpNumber)
{
    return LangText(u"帮助主题%1"_s).arg(helpNumber);
}

QString TopicText(qint32 helpNumber, const QString& text1, qint32 number2, const QString& text2)
{
    QStringList lines{TopicTitle(helpNumber)};
    if (!text1.isEmpty())
        lines << text1;
    if (number2 != 0)
        lines << QString::number(number2);
    if (!text2.isEmpty())
        lines << text2;
    return lines.join(u'\n');
}

} // namespace

ChmHelp::~ChmHelp()
{
    // The window may outlive this object's caller; let the event loop, if any, remove it.
    if (m_window)
        m_window->deleteLater();
}

void ChmHelp::ShowHELP(qint32 helpNumber, qint16 reserved, const QString& text1, qint32 number2, const QString& text2,
                       qint32 kind)
{
    if (!m_window) {
        m_window = new QTextBrowser;
        m_window->setObjectName(u"ChmHelpWindow"_s);
        m_window->setAttribute(Qt::WA_DeleteOnClose);
        m_window->resize(420, 300);
    }
    m_window->setWindowTitle(TopicTitle(helpNumber));
    m_window->setPlainText(TopicText(helpNumber, text1, number2, text2));
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

} // namespace suite
