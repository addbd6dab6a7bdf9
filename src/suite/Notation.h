// DiReduzade.Notation, the suite's long-text dialog: a modal window that shows a text too
// long for a message box, for the user to read, select and copy, and close.
#pragma once

#include "com/Com.h"

#include <QDialog>
#include <QPointer>
#include <QString>

namespace suite {

class INotation : public com::Object
{
public:
    // The most characters shown; 0 for no limit.
    virtual void setMaxBuf(qint32 maxBuf) = 0;
    virtual void setText(const QString& text) = 0;
    // Shows the text modally under the title until the user closes it.
    virtual void ShowDialog(const QString& title) = 0;
};

class Notation : public INotation
{
public:
    static constexpr auto ProgId = u"DiReduzade.Notation";

    void setMaxBuf(qint32 maxBuf) override { m_maxBuf = maxBuf; }
    void setText(const QString& text) override { m_text = text; }
    void ShowDialog(const QString& title) override;

    // The dialog while it is shown.
    QDialog* window() const { return m_window; }

private:
    qint32 m_maxBuf = 0;
    QString m_text;
    QPointer<QDialog> m_window;
};

} // namespace suite
