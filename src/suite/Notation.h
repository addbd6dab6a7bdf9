// DiReduzade.Notation, the suite's notation dialog: a long text shown read-only in a
// dialog of its own, which the user reads, scrolls, copies from and closes.
#pragma once

#include "com/Com.h"

#include <QString>

namespace suite {

class INotation : public com::Object
{
public:
    // The most characters of Text the dialog shows; 0 for all of it.
    virtual qint32 MaxBuf() const = 0;
    virtual void SetMaxBuf(qint32 maxBuf) = 0;
    virtual QString Text() const = 0;
    virtual void SetText(const QString& text) = 0;
    // Shows Text under the caption, modally, until the user closes the dialog.
    virtual void ShowDialog(const QString& caption) = 0;
};

class Notation : public INotation
{
public:
    static constexpr auto ProgId = u"DiReduzade.Notation";

    qint32 MaxBuf() const override { return m_maxBuf; }
    void SetMaxBuf(qint32 maxBuf) override { m_maxBuf = maxBuf; }
    QString Text() const override { return m_text; }
    void SetText(const QString& text) override { m_text = text; }
    void ShowDialog(const QString& caption) override;

private:
    qint32 m_maxBuf = 0;
    QString m_text;
};

} // namespace suite
