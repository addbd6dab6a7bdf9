#include "suite/Notation.h"

#include "suite/SuiteWindow.h"

#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>

using namespace Qt::StringLiterals;

namespace suite {

void Notation::ShowDialog(const QString& caption)
{
    // Over the window the user works in.
    QDialog dialog(QApplication::activeWindow());
    dialog.setObjectName(u"NotationDialog"_s);
    dialog.setWindowTitle(caption);
    auto* note = new QPlainTextEdit(m_maxBuf > 0 ? m_text.left(m_maxBuf) : m_text, &dialog);
    note->setObjectName(u"txtNote"_s);
    note->setAccessibleName(caption);
    note->setReadOnly(true);
    // Long lines wrap at the window's width, so there is nothing to scroll sideways.
    note->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LayOutWithCloseButton(dialog, note);
    dialog.resize(560, 380);
    dialog.exec();
}

} // namespace suite
