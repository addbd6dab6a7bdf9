// Q9CHMResTool.ClsCHMHelp, the suite's help: ShowHELP opens a help topic by its number in a
// small window of its own beside the caller's (not modal), bringing the same window forward
// with the new topic on later calls.
#pragma once

#include "com/Com.h"

#include <QPointer>
#include <QTextBrowser>

namespace suite {

class IChmHelp : public com::Object
{
public:
    // Shows topic helpNumber. The texts and second number are shown with it when given;
    // reserved is 0 and kind is how the caller wants the topic opened.
    virtual void ShowHELP(qint32 helpNumber, qint16 reserved, const QString& text1, qint32 number2, const QString& text2,
                          qint32 kind) = 0;
};

class ChmHelp : public IChmHelp
{
public:
    static constexpr auto ProgId = u"Q9CHMResTool.ClsCHMHelp";

    ~ChmHelp() override;

    void ShowHELP(qint32 helpNumber, qint16 reserved, const QString& text1, qint32 number2, const QString& text2,
                  qint32 kind) override;

    // The topic window, while it is open.
    QTextBrowser* window() const { return m_window; }

private:
    QPointer<QTextBrowser> m_window;
};

} // namespace suite
