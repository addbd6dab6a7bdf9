// V9Odurerura.DispBuilder, the suite's displayer: it gathers lines of values, each value
// followed by a "|", and shows them as a table in a window of its own, captioned with
// Caption and headed by the "|"-separated Titles.
#pragma once

#include "com/Com.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace suite {

class IDispBuilder : public com::Object
{
public:
    // The number of columns; 0 takes as many as Titles names.
    virtual qint32 Cols() const = 0;
    virtual void SetCols(qint32 cols) = 0;
    virtual QString Caption() const = 0;
    virtual void SetCaption(const QString& caption) = 0;
    virtual QString Titles() const = 0;
    virtual void SetTitles(const QString& titles) = 0;
    // One row: its values in column order, each followed by "|". A line with more values
    // than columns keeps the rest, bars and all, in the last column.
    virtual void Add(const QString& line) = 0;
    // Opens the window on the lines added so far: modal 1 returns when the user has closed
    // it, 0 at once, leaving the window open. The display style is the suite's; the table
    // is the one style here.
    virtual void Show(qint32 modal, qint32 style) = 0;
};

class DispBuilder : public IDispBuilder
{
public:
    static constexpr auto ProgId = u"V9Odurerura.DispBuilder";

    qint32 Cols() const override { return m_cols; }
    void SetCols(qint32 cols) override { m_cols = cols; }
    QString Caption() const override { return m_caption; }
    void SetCaption(const QString& caption) override { m_caption = caption; }
    QString Titles() const override { return m_titles; }
    void SetTitles(const QString& titles) override { m_titles = titles; }
    void Add(const QString& line) override { m_lines << line; }
    void Show(qint32 modal, qint32 style) override;

    // The values of one line (or the titles) in a table of that many columns.
    static QStringList SplitLine(const QString& line, int columns);
    // The window of the last Show(0, ...), while it is open.
    QDialog* window() const { return m_window; }

private:
    static QStringList SplitValues(const QString& text);
    QDialog* NewWindow(QWidget* parent) const;

    qint32 m_cols = 0;
    QString m_caption;
    QString m_titles;
    QStringList m_lines;
    QPointer<QDialog> m_window;
};

} // namespace suite
