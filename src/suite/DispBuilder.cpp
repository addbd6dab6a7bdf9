// The displayer's window: the lines in a read-only grid, one row each, the titles as the
// column captions, sized to its contents within the screen.
#include "suite/DispBuilder.h"

#include "suite/SuiteWindow.h"
#include "ui/Grid.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTableWidget>
#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace suite {

namespace {

// The widest a column grows to show its values, in pixels; longer values are cut.
constexpr int MaxColumnWidth = 360;

} // namespace

// The values of a text, each followed by "|" (the last one's bar may be left out).
QStringList DispBuilder::SplitValues(const QString& text)
{
    QStringList values = text.split(u'|');
    if (text.endsWith(u'|'))
        values.removeLast();
    return values;
}

QStringList DispBuilder::SplitLine(const QString& line, int columns)
{
    if (columns < 1)
        return {};
    QStringList values = SplitValues(line);
    if (values.size() > columns)
        values = values.mid(0, columns - 1) << values.mid(columns - 1).join(u'|');
    while (values.size() < columns)
        values << QString();
    return values;
}

QDialog* DispBuilder::NewWindow(QWidget* parent) const
{
    const int columns = m_cols > 0 ? m_cols : int(std::max<qsizetype>(1, SplitValues(m_titles).size()));
    const QStringList titles = SplitLine(m_titles, columns);

    auto* window = new QDialog(parent);
    window->setObjectName(u"DispBuilderWindow"_s);
    window->setWindowTitle(m_caption);
    auto* grid = new ui::Grid(window);
    grid->setObjectName(u"grdLines"_s);
    grid->SetRedraw(false);
    // Each value stays in its own column, even beside an empty one.
    grid->SetCellOverflow(false);
    grid->SetMaxCols(columns);
    grid->SetMaxRows(int(m_lines.size()));
    for (int c = 1; c <= columns; ++c)
        grid->SetText(c, 0, titles[c - 1]);
    for (int r = 1; r <= m_lines.size(); ++r) {
        const QStringList values = SplitLine(m_lines[r - 1], columns);
        for (int c = 1; c <= columns; ++c)
            grid->SetText(c, r, values[c - 1]);
    }
    QTableWidget* table = grid->view();
    // The table has no label; a screen reader names it by the window.
    table->setAccessibleName(m_caption);
    table->setWordWrap(false);
    table->resizeColumnsToContents();
    int width = table->verticalHeader()->sizeHint().width() + 2 * table->frameWidth();
    for (int c = 0; c < columns; ++c) {
        table->setColumnWidth(c, std::min(table->columnWidth(c), MaxColumnWidth));
        width += table->columnWidth(c);
    }
    grid->SetRedraw(true);
    LayOutWithCloseButton(*window, grid);

    const QSize screen = QGuiApplication::primaryScreen()->availableSize();
    const int rowsHeight = table->horizontalHeader()->sizeHint().height()
                           + table->verticalHeader()->defaultSectionSize() * int(std::min<qsizetype>(m_lines.size(), 20));
    window->resize(std::clamp(width + 40, 420, screen.width() * 9 / 10),
                   std::clamp(rowsHeight + 90, 260, screen.height() * 8 / 10));
    return window;
}

void DispBuilder::Show(qint32 modal, qint32 style)
{
    if (modal == 1) {
        // Over the window the user works in.
        const std::unique_ptr<QDialog> window(NewWindow(QApplication::activeWindow()));
        window->exec();
        return;
    }
    QDialog* window = NewWindow(nullptr);
    // The window outlives its builder and goes when the user closes it.
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_window = window;
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace suite
